/*
 * Turns a system-clock time into whole Unix seconds, testing the raw tick count for a negative
 * time before sub-second ticks are cut off.
 */
#include "app-shared/clock.h"

namespace vtn {

std::int64_t unix_secs(std::chrono::system_clock::time_point t) {
  const auto since = t.time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::int64_t now_unix_secs() { return unix_secs(std::chrono::system_clock::now()); }

}  // namespace vtn
