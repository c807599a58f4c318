/*
 * Returns the answers a test has set for the user's folders, and makes real temporary folders
 * under temp_root.
 */
#include "platform/memory_folders.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace vtn::platform {

std::expected<std::filesystem::path, std::string> MemoryFolders::user_dir(UserDir which) const {
  switch (which) {
    case UserDir::Desktop: return desktop;
    case UserDir::Documents: return documents;
    case UserDir::Download: return download;
  }
  // Reached only by a value outside the three enumerators.
  return std::unexpected(std::string("no such user folder"));
}

std::expected<std::filesystem::path, std::string> MemoryFolders::make_private_temp_dir() const {
  // The root must already exist, because mkdtemp makes only the last folder of the path.
  if (!temp_root) return std::unexpected(std::string("no temporary folder"));
  std::string name = (*temp_root / "vtn-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) return std::unexpected(std::generic_category().message(errno));
  return std::filesystem::path(name);
}

}  // namespace vtn::platform
