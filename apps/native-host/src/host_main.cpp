#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "native-host/host.h"
#include "native-host/session_flag.h"
#include "platform_bridge.h"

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

}  // namespace

int host_main() {
  // A browser that goes away closes our stdout; the write then fails and the loop ends instead of a signal.
  //::signal(SIGPIPE, SIG_IGN);

  const std::string data_dir = platform::data_dir();
  OpenedVault vault = open_shared_vault(data_dir, vault_key_or_run_key(platform::stored_vault_key(data_dir)));
  const AutofillPlaces places{platform::user_config_dir(), platform::temp_parent()};
  const HostIo io{
      [](char* buf, std::size_t len) { return read_fd(STDIN_FILENO, buf, len); },
      [](std::string_view frame) { return write_fd(STDOUT_FILENO, frame); },
      [&data_dir] { return app_session_active(data_dir, platform::now_unix_secs()); },
  };
  serve(vault, io, places);
  return 0;
}

}  // namespace vtn::host
