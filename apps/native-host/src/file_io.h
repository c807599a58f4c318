// Small file helpers of the host (private).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vtn::host {

// The whole file, or nothing when it cannot be read or holds more than `max_bytes`.
std::optional<std::string> read_small_file(const std::string& path, std::size_t max_bytes);

}  // namespace vtn::host
