/*
 * A token bucket whose refill rate is tuned by feedback. The caller asks wait_for for the delay,
 * reports what went to sent, and once that returns true calls resized, which adjusts the rate and
 * opens the next window.
 */
#include "pacer.h"

#include <algorithm>

namespace vtn::frame {

Pacer::Pacer(PacerOptions options, Clock::time_point now, std::size_t resident_bytes)
    : options_(options),
      rate_(options.start_bytes_per_second),
      tokens_(static_cast<double>(options.burst_bytes)),
      last_(now),
      start_resident_(resident_bytes),
      window_resident_(resident_bytes) {}

void Pacer::refill(Clock::time_point now) {
  if (now <= last_) return;
  const double seconds = std::chrono::duration<double>(now - last_).count();
  tokens_ = std::min(static_cast<double>(options_.burst_bytes), tokens_ + seconds * rate_);
  last_ = now;
}

Pacer::Clock::duration Pacer::wait_for(std::size_t bytes, Clock::time_point now) {
  refill(now);
  // A request larger than the burst goes once the bucket is full.
  const double need = std::min(static_cast<double>(bytes), static_cast<double>(options_.burst_bytes));
  if (tokens_ >= need) return Clock::duration::zero();
  // The cast rounds down, so one extra tick keeps the caller from waking just short of the tokens.
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>((need - tokens_) / rate_)) +
         Clock::duration(1);
}

bool Pacer::sent(std::size_t bytes) {
  // The balance may go negative: 3 MiB from a full 1 MiB bucket leaves -2 MiB, which later waits
  // pay off.
  tokens_ -= static_cast<double>(bytes);
  window_sent_ += bytes;
  return window_sent_ >= options_.window_bytes;
}

void Pacer::resized(std::size_t resident_bytes) {
  const bool over = resident_bytes > start_resident_ + options_.allowance_bytes;
  const bool grew = resident_bytes > window_resident_;
  // Above the allowance but no longer growing, the rate stays as it is.
  if (over && grew) {
    rate_ = std::max(options_.min_bytes_per_second, rate_ * options_.slow_down);
  } else if (!over) {
    rate_ = std::min(options_.max_bytes_per_second, rate_ + options_.step_bytes_per_second);
  }
  window_resident_ = resident_bytes;
  window_sent_ = 0;
}

}  // namespace vtn::frame
