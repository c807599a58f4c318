// A new file under the first free name of a series, claimed by an exclusive create: whatever holds a
// name (a file, a folder, a link, even a dangling one) is skipped, never replaced or followed, even
// when another process takes names at the same time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/fd.h"

namespace vtn::platform {

struct CreatedFile {
  UniqueFd fd;  // open for writing
  std::filesystem::path path;
};

// Creates folder / name_for(0), else folder / name_for(1), and so on (at most `max_names` names when
// given), with `mode` less the umask. The folder must exist. Errors: "cannot create <path>: <reason>"
// for anything but a taken name; "no free name for <name_for(0)> in <folder>" when all are taken.
std::expected<CreatedFile, std::string> create_first_free(const std::filesystem::path& folder,
                                                          const std::function<std::string(unsigned)>& name_for,
                                                          mode_t mode,
                                                          std::optional<unsigned> max_names = std::nullopt);

// The longest file name, in bytes, that the file system holding `folder` takes (255 when it does not say).
std::size_t max_file_name_bytes(const std::filesystem::path& folder);

}  // namespace vtn::platform
