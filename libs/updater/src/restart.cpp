/*
 * Restarts the program by replacing the process image with the file now at its path, using the
 * same arguments. Both come from /proc/self, so nothing has to be saved at startup. On success
 * restart_program does not return and no destructors run; a return therefore carries an error.
 */
#include "updater/restart.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core-result/pass_on.h"
#include "restart_args.h"

namespace vtn::updater {
namespace detail {

// "app\0\0-v\0" gives "app", "" and "-v". One final NUL is dropped first, or it would add an empty
// argument at the end.
std::vector<std::string> split_cmdline(std::string_view raw) {
  std::vector<std::string> args;
  if (raw.ends_with('\0')) raw.remove_suffix(1);
  if (raw.empty()) return args;
  while (true) {
    const std::size_t nul = raw.find('\0');
    args.emplace_back(raw.substr(0, nul));
    if (nul == std::string_view::npos) return args;
    raw.remove_prefix(nul + 1);
  }
}

// After an install has renamed a new file over the running one, the link reads "/opt/app/prog
// (deleted)"; the shortened path names the new program.
std::string program_path_from_link(std::string_view link_target) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (link_target.ends_with(kDeleted)) link_target.remove_suffix(kDeleted.size());
  return std::string(link_target);
}

}  // namespace detail

namespace {

UpdateError restart_failed(std::string_view why) {
  return {UpdateErrc::RestartFailed, "the program could not be restarted: " + std::string(why)};
}

}  // namespace

std::expected<std::filesystem::path, UpdateError> running_program_path() {
  std::string link(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", link.data(), link.size());
  // readlink cuts a long target without an error, so a completely filled buffer may hold a partial
  // path and counts as failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
    return std::unexpected(restart_failed("its path could not be read"));
  }
  link.resize(static_cast<std::size_t>(n));
  return std::filesystem::path(detail::program_path_from_link(link));
}

std::expected<void, UpdateError> restart_program() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  std::vector<std::string> args = detail::split_cmdline(raw);
  if (args.empty()) return std::unexpected(restart_failed("its arguments could not be read"));
  const auto path = running_program_path();
  if (!path) return pass_on(path);
  const std::string program = path->string();

  // These pointers lead into the strings of `args`, which must stay unchanged until execv; the
  // list has to end with a null pointer.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // Tested before the descriptors are marked, so this failure leaves them as they were.
  if (::access(program.c_str(), X_OK) != 0) return std::unexpected(restart_failed(std::strerror(errno)));

  // The new run starts with standard input, output and error only. Kernels without close_range leave
  // the rest to the descriptors' own close-on-exec flags.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(program.c_str(), argv.data());
  return std::unexpected(restart_failed(std::strerror(errno)));
}

}  // namespace vtn::updater
