// Whether the page is loaded again after its web process ended. A page that brings its web process down
// every time it loads would otherwise reload for ever, so only a few reloads are allowed within a short
// stretch of time; past that the window stays as it is until time has moved on.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace vtn::frame {

class CrashReloadPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Decision {
    reload,     // load the page again
    give_up,    // the first refusal of a burst: say so once
    stay_down,  // refused again within the same burst: nothing more to say
  };

  explicit CrashReloadPolicy(std::size_t max_reloads = 3, Clock::duration window = std::chrono::seconds(30))
      : max_reloads_(max_reloads), window_(window) {}

  // Called once per ended web process, with the time it ended.
  Decision on_crash(Clock::time_point now);

  std::size_t max_reloads() const { return max_reloads_; }
  Clock::duration window() const { return window_; }

 private:
  std::size_t max_reloads_;
  Clock::duration window_;
  std::deque<Clock::time_point> reloads_;  // the reloads still within the window, oldest first
  bool gave_up_ = false;
};

}  // namespace vtn::frame
