// The file operations both programs need, behind one interface so that the logic above
// them can run against memory in tests (MemoryFiles in platform/memory_files.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vtn::platform {

enum class FileErrorKind : std::uint8_t {
  NotFound,  // nothing exists at the path (or a parent is missing)
  Other,     // anything else: rights, a folder where a file is expected, I/O errors
};

struct FileError {
  FileErrorKind kind = FileErrorKind::Other;
  std::string message;  // names the path and the system's reason; never file content
};

class Files {
 public:
  virtual ~Files() = default;

  // The whole content of the regular file at `path`.
  virtual std::expected<std::vector<std::uint8_t>, FileError> read_file(const std::filesystem::path& path) = 0;

  // False only when the path is known not to exist; a path that cannot be checked counts as existing.
  virtual bool exists(const std::filesystem::path& path) = 0;

  // Replaces `path` whole or not at all: the bytes go to a new file in the same folder, which is
  // synced and then renamed over `path`. The file gets exactly `mode`. On failure the old file
  // (if any) is unchanged and no temporary file is left behind.
  virtual std::expected<void, FileError> write_file_atomic(const std::filesystem::path& path,
                                                           std::span<const std::uint8_t> data, mode_t mode) = 0;

  // Removes the file at `path`; NotFound when there is none.
  virtual std::expected<void, FileError> remove_file(const std::filesystem::path& path) = 0;

  // Creates `path` and its missing parents; each folder it creates gets exactly `mode`.
  // An existing folder is left as it is; a file in the way is an error.
  virtual std::expected<void, FileError> create_directories(const std::filesystem::path& path, mode_t mode) = 0;
};

// The real file system.
class LinuxFiles final : public Files {
 public:
  std::expected<std::vector<std::uint8_t>, FileError> read_file(const std::filesystem::path& path) override;
  bool exists(const std::filesystem::path& path) override;
  std::expected<void, FileError> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> data, mode_t mode) override;
  std::expected<void, FileError> remove_file(const std::filesystem::path& path) override;
  std::expected<void, FileError> create_directories(const std::filesystem::path& path, mode_t mode) override;
};

}  // namespace vtn::platform
