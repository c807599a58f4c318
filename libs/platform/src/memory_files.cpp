/*
 * Imitates a file system with one map of files, one of folders, and two sets of paths that must
 * fail. The put, file and fail_ methods let a test arrange and inspect this state, and the
 * overridden methods consult it, mostly checking the failure sets first. Paths are compared
 * element by element as spelled, so "a/./b" and "a/b" are different files.
 */
#include "platform/memory_files.h"

namespace vtn::platform {
namespace fs = std::filesystem;

namespace {
FileError not_found(std::string_view what, const fs::path& path) {
  return {FileErrorKind::NotFound, std::string(what) + " " + path.string() + ": No such file or directory"};
}
FileError other(std::string_view what, const fs::path& path, std::string_view why) {
  return {FileErrorKind::Other, std::string(what) + " " + path.string() + ": " + std::string(why)};
}
}  // namespace

void MemoryFiles::put(const fs::path& path, std::span<const std::uint8_t> data, mode_t mode) {
  files_[path] = File{{data.begin(), data.end()}, mode};
}

std::optional<MemoryFiles::File> MemoryFiles::file(const fs::path& path) const {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void MemoryFiles::fail_reads_of(const fs::path& path) { failing_reads_.insert(path); }
void MemoryFiles::fail_writes_to(const fs::path& path) { failing_writes_.insert(path); }

std::expected<std::vector<std::uint8_t>, FileError> MemoryFiles::read_file(const fs::path& path) {
  // Comes before the lookups, so a path marked as failing gives kind Other even when no file was
  // ever put there.
  if (failing_reads_.contains(path)) return std::unexpected(other("cannot read", path, "Input/output error"));
  if (dirs_.contains(path)) return std::unexpected(other("cannot read", path, "not a regular file"));
  auto it = files_.find(path);
  if (it == files_.end()) return std::unexpected(not_found("cannot read", path));
  return it->second.data;
}

bool MemoryFiles::exists(const fs::path& path) {
  // A path whose reads fail counts as present, in line with LinuxFiles::exists, which says no only
  // when the path is known to be missing.
  return files_.contains(path) || dirs_.contains(path) || failing_reads_.contains(path);
}

// Replaces both content and mode of an earlier file. Parent folders are not looked up, so a test
// need not create them first.
std::expected<void, FileError> MemoryFiles::write_file_atomic(const fs::path& path, std::span<const std::uint8_t> data,
                                                              mode_t mode) {
  if (failing_writes_.contains(path)) return std::unexpected(other("cannot write", path, "Read-only file system"));
  if (dirs_.contains(path)) return std::unexpected(other("cannot write", path, "Is a directory"));
  files_[path] = File{{data.begin(), data.end()}, mode};
  return {};
}

std::expected<void, FileError> MemoryFiles::remove_file(const fs::path& path) {
  if (failing_writes_.contains(path)) return std::unexpected(other("cannot remove", path, "Read-only file system"));
  if (files_.erase(path) == 0) return std::unexpected(not_found("cannot remove", path));
  return {};
}

// Walks the path from its root: "/a/b" records "/", "/a" and "/a/b". An error part-way leaves the
// folders recorded before it in place.
std::expected<void, FileError> MemoryFiles::create_directories(const fs::path& path, mode_t mode) {
  if (path.empty()) return std::unexpected(FileError{FileErrorKind::Other, "cannot create a folder: empty path"});
  fs::path prefix;
  for (const fs::path& part : path) {
    // A trailing separator yields an empty last part.
    if (part.empty()) continue;
    prefix /= part;
    if (files_.contains(prefix))
      return std::unexpected(other("cannot create", path, prefix.string() + " is not a folder"));
    // An existing folder keeps its mode, and passes even when writes to it are set to fail, since
    // nothing has to be made.
    if (dirs_.contains(prefix)) continue;
    if (failing_writes_.contains(prefix)) return std::unexpected(other("cannot create", prefix, "Permission denied"));
    dirs_[prefix] = mode;
  }
  return {};
}

}  // namespace vtn::platform
