#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/fd.h"

namespace vtn::platform {
namespace {

namespace fs = std::filesystem;

FileError error_from_errno(int err, std::string_view what, const fs::path& path) {
  const FileErrorKind kind = (err == ENOENT || err == ENOTDIR) ? FileErrorKind::NotFound : FileErrorKind::Other;
  return {kind, std::string(what) + " " + path.string() + ": " + std::generic_category().message(err)};
}

// Makes the rename itself durable; a failure here leaves the new content in place, so it is not reported.
void sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, FileError> LinuxFiles::read_file(const fs::path& path) {
  // O_NONBLOCK: a FIFO put in a file's place must not hang the open; regular files ignore it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::unexpected(error_from_errno(errno, "cannot read", path));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(error_from_errno(errno, "cannot read", path));
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(FileError{FileErrorKind::Other, "cannot read " + path.string() + ": not a regular file"});
  }
  std::vector<std::uint8_t> out;
  std::uint8_t buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(error_from_errno(errno, "cannot read", path));
    }
    if (n == 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

bool LinuxFiles::exists(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  return !(errno == ENOENT || errno == ENOTDIR);
}

std::expected<void, FileError> LinuxFiles::write_file_atomic(const fs::path& path, std::span<const std::uint8_t> data,
                                                             mode_t mode) {
  if (!path.has_filename()) {
    return std::unexpected(FileError{FileErrorKind::Other, "cannot write " + path.string() + ": no file name"});
  }
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // A hidden name in the same folder, so the rename stays on one file system.
  std::string tmp = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  UniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(error_from_errno(errno, "cannot write", path));

  auto fail = [&](int err) {
    ::unlink(tmp.c_str());
    return std::unexpected(error_from_errno(err, "cannot write", path));
  };
  if (::fchmod(fd.get(), mode) != 0) return fail(errno);
  if (const int err = write_all(fd.get(), data); err != 0) return fail(err);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (const int err = fd.close_checked(); err != 0) return fail(err);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
  sync_folder(dir);
  return {};
}

std::expected<void, FileError> LinuxFiles::remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(error_from_errno(errno, "cannot remove", path));
  return {};
}

std::expected<void, FileError> LinuxFiles::create_directories(const fs::path& path, mode_t mode) {
  if (path.empty()) return std::unexpected(FileError{FileErrorKind::Other, "cannot create a folder: empty path"});
  fs::path prefix;
  for (const fs::path& part : path) {
    if (part.empty()) continue;  // a trailing separator
    prefix /= part;
    struct stat st {};
    if (::stat(prefix.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return std::unexpected(FileError{FileErrorKind::Other,
                                       "cannot create " + path.string() + ": " + prefix.string() + " is not a folder"});
    }
    if (errno != ENOENT) return std::unexpected(error_from_errno(errno, "cannot create", prefix));
    if (::mkdir(prefix.c_str(), mode) != 0) {
      // Another process may have made it in between; then it only has to be a folder.
      if (errno == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return std::unexpected(error_from_errno(errno, "cannot create", prefix));
    }
    // mkdir's mode passes through the umask; the folders we make get exactly `mode`.
    if (::chmod(prefix.c_str(), mode) != 0) return std::unexpected(error_from_errno(errno, "cannot create", prefix));
  }
  return {};
}

}  // namespace vtn::platform
