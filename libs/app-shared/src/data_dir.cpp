/*
 * Locates and creates the data directory; the host's lookup wraps the common one and replaces its
 * error with a relative path.
 */
#include "app-shared/data_dir.h"

namespace vtn {
namespace fs = std::filesystem;

std::expected<fs::path, std::string> resolve_data_dir(const std::optional<std::string>& vtn_data_dir,
                                                      const platform::Folders& folders) {
  // Presence alone decides: an empty value gives an empty path, and the folder lookup is not
  // consulted.
  if (vtn_data_dir) return fs::path(*vtn_data_dir);
  return folders.app_data_dir();
}

fs::path host_data_dir(const std::optional<std::string>& vtn_data_dir, const platform::Folders& folders) {
  if (auto dir = resolve_data_dir(vtn_data_dir, folders)) return *dir;
  return fs::path(".") / platform::kAppIdentifier;
}

std::expected<void, std::string> create_data_dir(platform::Files& files, const fs::path& data_dir) {
  if (auto made = files.create_directories(data_dir, 0700); !made) return std::unexpected(made.error().message);
  return {};
}

}  // namespace vtn
