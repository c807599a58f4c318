#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "app-shared/clock.h"
#include "app-shared/data_dir.h"
#include "app-shared/keys.h"
#include "native-host/host.h"
#include "native-host/session_flag.h"
#include "platform/credential_store.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace vtn::host {
namespace {

std::ptrdiff_t read_fd(int fd, char* buf, std::size_t len) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, len);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// Unbuffered, so each reply is out before the next frame is read.
bool write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<Key32> stored_vault_key(platform::Files& files, const std::filesystem::path& data_dir) {
  platform::SecretServiceStore credentials;
  return read_vault_key(credentials, files, data_dir);
}

}  // namespace

int host_main() {
  // A browser that goes away closes our stdout; the write then fails and the loop ends instead of a signal.
  ::signal(SIGPIPE, SIG_IGN);

  const platform::LinuxFolders folders;
  platform::LinuxFiles files;
  const std::filesystem::path data_dir = host_data_dir(platform::env_var(kDataDirVariable), folders);
  OpenedVault vault = open_shared_vault(data_dir.string(), vault_key_or_run_key(stored_vault_key(files, data_dir)));

  const auto config = folders.config_dir();
  const AutofillPlaces places{
      config ? std::optional<std::string>(config->string()) : std::nullopt,
      [&folders]() -> std::optional<std::string> {
        auto dir = folders.make_private_temp_dir();
        return dir ? std::optional<std::string>(dir->string()) : std::nullopt;
      },
  };
  SessionFlag session(files, data_dir);
  const HostIo io{
      [](char* buf, std::size_t len) { return read_fd(STDIN_FILENO, buf, len); },
      [](std::string_view frame) { return write_fd(STDOUT_FILENO, frame); },
      [&session] { return session.active(now_unix_secs()); },
  };
  serve(vault, io, places);
  return 0;
}

}  // namespace vtn::host
