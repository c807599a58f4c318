#include "pacer.h"

#include <gtest/gtest.h>

namespace vtn::frame {
namespace {

using namespace std::chrono_literals;
constexpr std::size_t kMiB = 1024 * 1024;

PacerOptions options() {
  PacerOptions o;
  o.start_bytes_per_second = 100.0 * kMiB;
  o.min_bytes_per_second = 10.0 * kMiB;
  o.max_bytes_per_second = 200.0 * kMiB;
  o.step_bytes_per_second = 20.0 * kMiB;
  o.slow_down = 0.5;
  o.burst_bytes = kMiB;
  o.window_bytes = 4 * kMiB;
  o.allowance_bytes = 16 * kMiB;
  return o;
}

// Sends one window and reports the resident size at its end; returns the pace after it.
double after_window(Pacer& pacer, std::size_t resident) {
  bool look = false;
  for (std::size_t sent = 0; sent < 4 * kMiB; sent += 8192) look = pacer.sent(8192);
  EXPECT_TRUE(look);
  pacer.resized(resident);
  return pacer.bytes_per_second() / kMiB;
}

TEST(Pacer, RisesWithinTheAllowanceFallsWhileGrowingPastItAndHoldsOtherwise) {
  const auto start = Pacer::Clock::time_point{};
  Pacer pacer(options(), start, 500 * kMiB);
  struct Step {
    std::size_t resident_mib;
    double pace_mib;
  } const steps[] = {
      {500, 120}, {510, 140}, {516, 160},             // within 16 MiB of the start: up by the step
      {530, 80},                                      // past the allowance and growing: down
      {540, 40},  {545, 20},  {560, 10},  {570, 10},  // never under the least pace
      {570, 10},                                      // past it but no longer growing: held
      {565, 10},  {515, 30},  {400, 50},              // back within it: up again
      {400, 70},  {400, 90},  {400, 110}, {400, 130}, {400, 150}, {400, 170}, {400, 190}, {400, 200}, {400, 200},
  };
  for (const Step& s : steps)
    EXPECT_DOUBLE_EQ(after_window(pacer, s.resident_mib * kMiB), s.pace_mib) << s.resident_mib;
}

TEST(Pacer, LetsABurstGoAtOnceThenWaitsForThePace) {
  const auto start = Pacer::Clock::time_point{} + 1s;
  Pacer pacer(options(), start, 0);
  // A full bucket: up to the burst goes now.
  EXPECT_EQ(pacer.wait_for(8192, start), Pacer::Clock::duration::zero());
  pacer.sent(kMiB);
  // Empty: 8 KiB at 100 MiB/s takes 78 µs.
  const auto wait = pacer.wait_for(8192, start);
  EXPECT_GT(wait, 70us);
  EXPECT_LT(wait, 90us);
  EXPECT_EQ(pacer.wait_for(8192, start + wait + 1us), Pacer::Clock::duration::zero());
  // More than a burst at once waits for a full bucket, not forever.
  EXPECT_LT(pacer.wait_for(64 * kMiB, start), 11ms);
  // The bucket never holds more than a burst, however long it was idle.
  EXPECT_EQ(pacer.wait_for(kMiB, start + 1h), Pacer::Clock::duration::zero());
  pacer.sent(kMiB);
  EXPECT_GT(pacer.wait_for(8192, start + 1h), Pacer::Clock::duration::zero());
}

}  // namespace
}  // namespace vtn::frame
