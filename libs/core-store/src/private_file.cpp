/*
 * A single exclusive open both tests for the file and creates it.
 */
#include "private_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace vtn::sql {

void create_private_if_missing(const std::string& path) {
  if (path.empty() || path == ":memory:" || path.starts_with("file:")) return;
  // O_EXCL leaves an existing file's mode unchanged.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace vtn::sql
