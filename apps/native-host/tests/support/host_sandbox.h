// Test support: a private folder tree that stands in for one user's machine, and the real host program
// running in it with pipes on its stdin and stdout.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-crypto/bytes.h"
#include "core-store/store.h"
#include "platform/scoped_temp_dir.h"

namespace vtn::host::testing {

// A fresh folder removed with everything in it when the object goes away.
class TempDir {
 public:
  const std::string& path() const { return path_; }

 private:
  platform::ScopedTempDir dir_;
  std::string path_ = dir_.path().string();
};

void write_file(const std::string& path, std::string_view bytes);
std::optional<std::string> read_file(const std::string& path);
void make_dirs(const std::string& path);
// Names in a folder, "." and ".." left out.
std::vector<std::string> list_dir(const std::string& path);

std::int64_t unix_now();

// The folders of one user: HOME (its .config holds browser profiles), a data directory (VTN_DATA_DIR),
// TMPDIR. The credential store is out of reach (no session bus), so `vault.key` is the stored key.
class HostSandbox {
 public:
  HostSandbox();

  std::string home() const { return root_.path() + "/home"; }
  std::string data_dir() const { return root_.path() + "/data"; }
  std::string tmp() const { return root_.path() + "/tmp"; }
  std::string config() const { return home() + "/.config"; }
  const Key32& key() const { return key_; }

  void write_vault_key() const;
  void write_session_flag(std::string_view text) const;
  void mark_unlocked() const;  // a flag holding the current time
  std::string vault_path() const { return data_dir() + "/vault.db"; }
  Store open_store() const;
  Store open_store_with(const Key32& key) const;

  // The environment of the host: nothing inherited but what is set here. With `session_bus`, the host
  // reaches the credential store on that bus; without, the bus address leads nowhere.
  std::vector<std::string> env(const std::optional<std::string>& session_bus = std::nullopt) const;

 private:
  TempDir root_;
  Key32 key_{};
};

// The real orvanta-host, started with `env`.
class HostProcess {
 public:
  explicit HostProcess(const std::vector<std::string>& env, const std::vector<std::string>& args = {});
  // Another program on the same kind of pipes (the benchmark's bare echo).
  HostProcess(const std::string& program, const std::vector<std::string>& env);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // False when the host no longer reads (it has ended).
  bool send(std::string_view bytes);
  bool send_frame(std::string_view body);
  void close_input();
  // Closes our end of the host's stdout: its next write fails.
  void close_output();
  // One reply body, or nothing when stdout ends or the timeout passes first.
  std::optional<std::string> read_frame(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Everything left on stdout until the host closes it.
  std::string read_rest(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The exit code, or 128 + signal number when a signal ended it; -1 when it did not end in time.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  bool read_exact(char* out, std::size_t n, std::chrono::steady_clock::time_point deadline);

  void start(const std::vector<std::string>& argv_s, const std::vector<std::string>& env);

  pid_t pid_ = -1;
  // Bytes read from stdout ahead of the frame in hand, so many small replies cost one read.
  std::string pending_;
  std::size_t pending_pos_ = 0;
  int in_ = -1;
  int out_ = -1;
  bool exited_ = false;
};

std::string frame(std::string_view body);

}  // namespace vtn::host::testing
