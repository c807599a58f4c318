#include "platform/scoped_temp_dir.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/folders.h"

namespace vtn::platform {

ScopedTempDir::ScopedTempDir() {
  auto made = LinuxFolders().make_private_temp_dir();
  if (!made) {
    std::fprintf(stderr, "ScopedTempDir: %s\n", made.error().c_str());
    std::abort();
  }
  path_ = *made;
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; give the owner rights back so removal can go through.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vtn::platform
