/*
 * Creates a file under the first name of a numbered series that nothing holds yet, and tells how
 * long a file name in a folder may be.
 */
#include "platform/exclusive_create.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vtn::platform {

// With max_names 3 it tries name_for(0), name_for(1) and name_for(2), then gives up; without a
// limit it goes on until a name is free or open fails for another reason.
std::expected<CreatedFile, std::string> create_first_free(const std::filesystem::path& folder,
                                                          const std::function<std::string(unsigned)>& name_for,
                                                          mode_t mode, std::optional<unsigned> max_names) {
  // O_EXCL fails with EEXIST on anything at the name, links included, so a taken name is only ever skipped.
  for (unsigned n = 0; !max_names || n < *max_names; ++n) {
    std::filesystem::path path = folder / name_for(n);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() >= 0) return CreatedFile{std::move(fd), std::move(path)};
    // Saved at once, because building the message may change errno.
    const int err = errno;
    if (err != EEXIST) return std::unexpected("cannot create " + path.string() + ": " + std::strerror(err));
  }
  return std::unexpected("no free name for " + name_for(0) + " in " + folder.string());
}

std::size_t max_file_name_bytes(const std::filesystem::path& folder) {
  constexpr std::size_t kUsual = 255;
  // pathconf gives -1 both on failure and when there is no fixed limit.
  const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : kUsual;
}

}  // namespace vtn::platform
