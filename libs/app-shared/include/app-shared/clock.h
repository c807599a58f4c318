// Wall-clock time as the application stores it: whole Unix seconds, signed 64-bit.
#pragma once

#include <chrono>
#include <cstdint>

namespace vtn {

// Whole seconds since 1970-01-01 UTC; 0 for a time before that.
std::int64_t unix_secs(std::chrono::system_clock::time_point t);

// unix_secs of the system clock now.
std::int64_t now_unix_secs();

}  // namespace vtn
