/*
 * Builds a throwaway set of user folders and runs the host program in it as a child process, so
 * tests can talk to it over real pipes. A test prepares the sandbox first, writing the key file,
 * session flag or store it wants, then hands the result of env() to a HostProcess. From there
 * bytes go out through send, and replies come back through read_exact, which serves both
 * read_frame and read_rest from one shared buffer. Closing the input and waiting for the exit come
 * last, and the destructor does both when the test has not.
 */
#include "host_sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core-crypto/seal.h"
#include "native-host/frame.h"

#ifndef VTN_HOST_PROGRAM
#error "VTN_HOST_PROGRAM must name the built orvanta-host"
#endif

namespace vtn::host::testing {

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: a failed open leaves the stream in a failed state, and the write
  // then does nothing.
  if (!f) throw std::runtime_error("cannot write " + path);
}

// Nothing means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void make_dirs(const std::string& path) { std::filesystem::create_directories(path); }

// The order of the names is unspecified, so callers must sort before comparing lists. A missing
// folder throws.
std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
  return names;
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The key exists only in memory at first; a test that needs it on disk calls write_vault_key.
HostSandbox::HostSandbox() : key_(random_key()) {
  make_dirs(home() + "/.config");
  make_dirs(data_dir());
  make_dirs(tmp());
}

void HostSandbox::write_vault_key() const {
  // The raw key bytes are written, with an explicit size because a random key may contain zero
  // bytes.
  write_file(data_dir() + "/vault.key", std::string_view(reinterpret_cast<const char*>(key_.data()), key_.size()));
}

void HostSandbox::write_session_flag(std::string_view text) const { write_file(data_dir() + "/app-session.flag", text); }

void HostSandbox::mark_unlocked() const { write_session_flag(std::to_string(unix_now())); }

Store HostSandbox::open_store() const { return open_store_with(key_); }

// A key other than the sandbox's own can be passed here; a refused open becomes an exception
// carrying the store's error text.
Store HostSandbox::open_store_with(const Key32& key) const {
  auto s = Store::open_store(vault_path(), key);
  if (!s) throw std::runtime_error("open store: " + s.error().debug());
  return std::move(*s);
}

std::vector<std::string> HostSandbox::env(const std::optional<std::string>& session_bus) const {
  // This list is the child's whole environment, so a variable the host needs must be added here.
  // The fallback bus path names a socket the constructor does not create.
  return {
      "HOME=" + home(),
      "VTN_DATA_DIR=" + data_dir(),
      "TMPDIR=" + tmp(),
      "XDG_DATA_HOME=" + home() + "/.local/share",
      "XDG_CONFIG_HOME=" + config(),
      "DBUS_SESSION_BUS_ADDRESS=" + session_bus.value_or("unix:path=" + root_.path() + "/no-bus"),
      "PATH=/usr/bin:/bin",
  };
}

HostProcess::HostProcess(const std::vector<std::string>& env, const std::vector<std::string>& args) {
  std::vector<std::string> argv_s{VTN_HOST_PROGRAM};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  start(argv_s, env);
}

HostProcess::HostProcess(const std::string& program, const std::vector<std::string>& env) { start({program}, env); }

void HostProcess::start(const std::vector<std::string>& argv_s_in, const std::vector<std::string>& env) {
  ::signal(SIGPIPE, SIG_IGN);  // the host may end before all our bytes are written
  int to_host[2];
  int from_host[2];
  // Close-on-exec keeps the child from holding the write end of its own stdin, which would stop
  // close_input from ever giving it end of input. The dup2 copies do not carry the flag.
  if (::pipe2(to_host, O_CLOEXEC) != 0 || ::pipe2(from_host, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // execve takes mutable, null-terminated pointer arrays. The pointers point into these local
  // strings, so the strings must not change afterwards. Both arrays are built before the fork,
  // which leaves the child nothing to allocate.
  std::vector<std::string> argv_s = argv_s_in;
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = env;
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  // A failed execve shows up as exit code 127 from wait_exit. _exit skips the exit handlers and
  // stdio buffers copied from the test process.
  if (pid_ == 0) {
    ::dup2(to_host[0], STDIN_FILENO);
    ::dup2(from_host[1], STDOUT_FILENO);
    ::signal(SIGPIPE, SIG_DFL);  // an ignored signal would be inherited and hide the host's own handling
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(to_host[0]);
  ::close(from_host[1]);
  in_ = to_host[1];
  out_ = from_host[0];
}

HostProcess::~HostProcess() {
  // End of input comes first so that the host can finish by itself; after five seconds it is
  // killed and reaped, leaving no zombie.
  close_input();
  if (out_ >= 0) ::close(out_);
  if (!exited_ && pid_ > 0) {
    if (wait_exit(std::chrono::seconds(5)) == -1) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
}

bool HostProcess::send(std::string_view bytes) {
  // A pipe may accept only part of the bytes, so the rest is retried. The write blocks without a
  // timeout while the pipe is full.
  while (!bytes.empty()) {
    const ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored in start, a closed reader appears here as a failed write and not as the
    // death of the test process.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool HostProcess::send_frame(std::string_view body) { return send(frame(body)); }

void HostProcess::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

void HostProcess::close_output() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

// Fills exactly n bytes or returns false. Bytes already taken are not put back, so after a timeout
// inside a frame the stream no longer stands at a frame boundary.
bool HostProcess::read_exact(char* out, std::size_t n, std::chrono::steady_clock::time_point deadline) {
  if (out_ < 0) return false;
  while (n > 0) {
    // Buffered bytes are served before the deadline is looked at, so data already received is
    // never refused as late.
    if (pending_pos_ < pending_.size()) {
      const std::size_t take = std::min(n, pending_.size() - pending_pos_);
      std::memcpy(out, pending_.data() + pending_pos_, take);
      pending_pos_ += take;
      out += take;
      n -= take;
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{out_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // The buffer is used up at this point and can be overwritten. If 20 bytes arrive and the
    // current frame needs 12, the other 8 wait here for the next call.
    pending_.resize(64 * 1024);
    pending_pos_ = 0;
    const ssize_t got = ::read(out_, pending_.data(), pending_.size());
    if (got < 0 && errno == EINTR) {
      // Without this the enlarged buffer would be taken for received data on the next pass.
      pending_.clear();
      continue;
    }
    if (got <= 0) {
      pending_.clear();
      return false;
    }
    pending_.resize(static_cast<std::size_t>(got));
  }
  return true;
}

std::optional<std::string> HostProcess::read_frame(std::chrono::milliseconds timeout) {
  // One deadline covers both header and body, so a slow header leaves less time for the body.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  unsigned char head[4];
  if (!read_exact(reinterpret_cast<char*>(head), 4, deadline)) return std::nullopt;
  // The top byte is widened before the shift because 0x80 or more shifted by 24 does not fit in an
  // int. Bytes 03 02 01 00 give 3 + 512 + 65536 = 66051.
  const std::size_t len = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::size_t>(head[3]) << 24);
  std::string body(len, '\0');
  if (!read_exact(body.data(), len, deadline)) return std::nullopt;
  return body;
}

// End of output and timeout look the same to the caller: both return what has arrived so far.
std::string HostProcess::read_rest(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string all;
  char c;
  while (read_exact(&c, 1, deadline)) all.push_back(c);
  return all;
}

int HostProcess::wait_exit(std::chrono::milliseconds timeout) {
  // The status can be collected only once, and the pid may belong to another process afterwards,
  // so later calls return -1.
  if (exited_) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exited_ = true;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A host ended by SIGKILL, signal 9, gives 137.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    // Checked after waitpid, so even a zero timeout looks at the process once.
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string frame(std::string_view body) { return encode_frame(body); }

}  // namespace vtn::host::testing
