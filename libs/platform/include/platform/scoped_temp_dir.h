// A private temporary folder that is removed, with everything in it, at the end of its scope. For tests.
#pragma once

#include <filesystem>

namespace vtn::platform {

class ScopedTempDir {
 public:
  // Made under $TMPDIR or /tmp with mode 0700; a failure ends the program, as no test can go on without it.
  ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

}  // namespace vtn::platform
