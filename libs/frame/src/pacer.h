// Paces a sender whose receiver never says how far behind it is. WebKit takes a scheme's body as fast as it
// is given and queues what the page has not taken yet in this process, so the queue shows only as this
// process growing. The pace rises while the process stays within its allowance over where it started, and
// falls while it grows beyond it. Pure: the caller gives the clock and the resident size.
#pragma once

#include <chrono>
#include <cstddef>

namespace vtn::frame {

struct PacerOptions {
  double start_bytes_per_second = 128.0 * 1024 * 1024;
  double min_bytes_per_second = 16.0 * 1024 * 1024;
  double max_bytes_per_second = 4096.0 * 1024 * 1024;
  double step_bytes_per_second = 32.0 * 1024 * 1024;  // added after each window that stayed within the allowance
  double slow_down = 0.7;                             // the pace is multiplied by it after a window that grew past it
  std::size_t burst_bytes = 1024 * 1024;              // what may go at once
  std::size_t window_bytes = 4 * 1024 * 1024;         // sent between two looks at the resident size
  std::size_t allowance_bytes = 16 * 1024 * 1024;     // growth over the starting size that is not a queue
};

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  Pacer(PacerOptions options, Clock::time_point now, std::size_t resident_bytes);

  // How long to wait before `bytes` may go; zero when they may go now.
  Clock::duration wait_for(std::size_t bytes, Clock::time_point now);
  // `bytes` went. Returns true when the resident size should be looked at now (given to resized).
  bool sent(std::size_t bytes);
  // The resident size at the end of a window.
  void resized(std::size_t resident_bytes);

  double bytes_per_second() const { return rate_; }

 private:
  void refill(Clock::time_point now);

  PacerOptions options_;
  double rate_;
  double tokens_;
  Clock::time_point last_;
  std::size_t start_resident_;
  std::size_t window_resident_;
  std::size_t window_sent_ = 0;
};

}  // namespace vtn::frame
