// Files held in memory, for tests: seed files, make chosen paths fail, inspect what was written.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/files.h"

namespace vtn::platform {

class MemoryFiles final : public Files {
 public:
  struct File {
    std::vector<std::uint8_t> data;
    mode_t mode = 0;
  };

  // Puts a file in place as if it had always been there.
  void put(const std::filesystem::path& path, std::span<const std::uint8_t> data, mode_t mode = 0644);
  // The file at `path`, if any.
  std::optional<File> file(const std::filesystem::path& path) const;
  // Every later read of `path` fails with kind Other.
  void fail_reads_of(const std::filesystem::path& path);
  // Every later write or removal of `path`, or creation of a folder at it, fails.
  void fail_writes_to(const std::filesystem::path& path);

  std::expected<std::vector<std::uint8_t>, FileError> read_file(const std::filesystem::path& path) override;
  bool exists(const std::filesystem::path& path) override;
  std::expected<void, FileError> write_file_atomic(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> data, mode_t mode) override;
  std::expected<void, FileError> remove_file(const std::filesystem::path& path) override;
  std::expected<void, FileError> create_directories(const std::filesystem::path& path, mode_t mode) override;

 private:
  std::map<std::filesystem::path, File> files_;
  std::map<std::filesystem::path, mode_t> dirs_;
  std::set<std::filesystem::path> failing_reads_;
  std::set<std::filesystem::path> failing_writes_;
};

}  // namespace vtn::platform
