/*
 * Keeps recent reload times in a sliding window: by default, crashes at 0, 1 and 2 s reload, 3 s
 * gives up, 30 s reloads again.
 */
#include "crash_reload.h"

namespace vtn::frame {

CrashReloadPolicy::Decision CrashReloadPolicy::on_crash(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= window_) reloads_.pop_front();
  if (reloads_.size() < max_reloads_) {
    reloads_.push_back(now);
    gave_up_ = false;
    return Decision::reload;
  }
  if (gave_up_) return Decision::stay_down;
  gave_up_ = true;
  return Decision::give_up;
}

}  // namespace vtn::frame
