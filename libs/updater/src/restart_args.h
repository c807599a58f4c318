// The pure parts of a restart: reading /proc/self/cmdline and /proc/self/exe's target.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vtn::updater::detail {

// NUL-separated arguments, the last one NUL-terminated; an empty argument in the middle is kept.
std::vector<std::string> split_cmdline(std::string_view raw);

// The path a link target names once " (deleted)" is taken off: the kernel adds it when the file the
// process runs was replaced or removed.
std::string program_path_from_link(std::string_view link_target);

}  // namespace vtn::updater::detail
