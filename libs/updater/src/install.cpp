/*
 * Verifies an artifact against its signature, then swaps it in for the installed program by way of
 * a temporary file and a rename. The signature and ELF checks run before the disk is touched, so a
 * refused artifact leaves nothing behind. The new bytes are written, synced and closed beside the
 * target first; a failure in those steps leaves the old program in place, and TempFile removes the
 * partial copy.
 */
#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "core-result/pass_on.h"

namespace vtn::updater {
namespace {

namespace fs = std::filesystem;

// Takes the error number by value, so errno is read at the call, before building the text can
// change it.
UpdateError install_failed(std::string_view step, int err) {
  return {UpdateErrc::InstallFailed,
          "the update could not be installed: " + std::string(step) + " (" + std::strerror(err) + ")"};
}

bool is_elf(ByteView b) { return b.size() >= 4 && b[0] == 0x7f && b[1] == 'E' && b[2] == 'L' && b[3] == 'F'; }

// Closes the descriptor and removes the temporary file unless the rename took it.
class TempFile {
 public:
  TempFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Forgets the descriptor whatever ::close returned, so the destructor cannot close a number that
  // may since belong to another file. The result goes back to the caller because a delayed write
  // error can surface here.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void committed() { committed_ = true; }

 private:
  int fd_;
  std::string path_;
  bool committed_ = false;
};

// A write may take fewer bytes than asked, so each round resumes at `done`. An interrupted call is
// retried, and a return of 0 counts as failure so the loop cannot spin.
bool write_all(int fd, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::expected<void, UpdateError> install_program(const fs::path& program, ByteView artifact,
                                                 const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (auto verified = verify_minisign(key, signature, artifact); !verified) return pass_on(verified);
  if (!is_elf(artifact)) {
    return std::unexpected(UpdateError{UpdateErrc::NotAProgram, "the update is not a Linux program"});
  }

  // The file that is replaced is the installed program itself, even when it is reached through a link.
  std::error_code ec;
  const fs::path target = fs::canonical(program, ec);
  if (ec) return std::unexpected(install_failed("the installed program was not found", ec.value()));
  if (!fs::is_regular_file(target, ec)) {
    return std::unexpected(install_failed("the installed program is not a file", ec ? ec.value() : EINVAL));
  }
  const fs::path folder = target.parent_path();

  // For /opt/app/prog this gives /opt/app/.prog.update-XXXXXX. The same folder keeps both names on
  // one file system, which rename needs.
  std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(install_failed("cannot create a file beside the program", errno));
  TempFile temp(fd, pattern);

  // mkostemp creates the file for its owner alone and not executable; fchmod sets 0755 regardless
  // of the umask.
  if (::fchmod(temp.fd(), 0755) != 0) return std::unexpected(install_failed("cannot set the file mode", errno));
  if (!write_all(temp.fd(), artifact)) return std::unexpected(install_failed("cannot write the new program", errno));
  // Synced before the rename, so that a crash cannot leave the program's name on a half-written
  // file.
  if (::fsync(temp.fd()) != 0) return std::unexpected(install_failed("cannot sync the new program", errno));
  if (temp.close() != 0) return std::unexpected(install_failed("cannot close the new program", errno));
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    return std::unexpected(install_failed("cannot replace the installed program", errno));
  }
  temp.committed();

  // The rename is durable only once the folder's entry is on disk; the new program is in place either way.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace vtn::updater
