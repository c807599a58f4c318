/*
 * Feeds CrashReloadPolicy made-up crash times and checks the decision for each one. The time is an
 * argument of on_crash, so nothing sleeps and the result does not depend on the machine's speed. A
 * policy remembers earlier crashes, so each case starts with a new one and gives its times in
 * order.
 */
#include "crash_reload.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vtn::frame {
namespace {

using namespace std::chrono_literals;
using Decision = CrashReloadPolicy::Decision;

const char* name_of(Decision d) {
  switch (d) {
    case Decision::reload: return "reload";
    case Decision::give_up: return "give_up";
    case Decision::stay_down: return "stay_down";
  }
  return "?";
}

TEST(CrashReloadPolicy, ReloadsUnlessTooManyReloadsFellWithinTheWindow) {
  struct Case {
    std::string what;
    std::vector<int> crash_seconds;  // when each web process ended, from an arbitrary start
    std::vector<Decision> want;
  };
  const auto R = Decision::reload;
  const auto G = Decision::give_up;
  const auto S = Decision::stay_down;
  // Only reloads count, and one exactly 30 s old no longer does. In {0, 1, 2, 3, 30, 30} the crash
  // at 3 finds three reloads and gives up; at 30 only those at 1 and 2 remain, so it reloads; the
  // second crash at 30 finds 1, 2 and 30 and gives up again.
  const Case cases[] = {
      {"the first crash reloads", {0}, {R}},
      {"spaced crashes all reload", {0, 40, 80, 120, 160, 200}, {R, R, R, R, R, R}},
      {"three within the window reload, the fourth gives up", {0, 1, 2, 3}, {R, R, R, G}},
      {"giving up is said once per burst", {0, 1, 2, 3, 4, 5}, {R, R, R, G, S, S}},
      {"once the oldest reload leaves the window, another is allowed", {0, 1, 2, 3, 30, 30}, {R, R, R, G, R, G}},
      {"just inside the window still counts", {0, 10, 20, 29}, {R, R, R, G}},
      {"a burst long past allows a full set again", {0, 1, 2, 3, 100, 101, 102, 103}, {R, R, R, G, R, R, R, G}},
      {"a steady crash every 10 s never gets past the limit for long", {0, 10, 20, 30, 40, 50, 60},
       {R, R, R, R, R, R, R}},
      {"every 9 s: the fourth is within 30 s of the first", {0, 9, 18, 27, 36, 45}, {R, R, R, G, R, R}},
  };
  for (const auto& c : cases) {
    CrashReloadPolicy policy;  // three reloads within 30 s
    const auto start = CrashReloadPolicy::Clock::time_point{} + 1000s;
    ASSERT_EQ(c.crash_seconds.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      const Decision got = policy.on_crash(start + std::chrono::seconds(c.crash_seconds[i]));
      EXPECT_EQ(got, c.want[i]) << c.what << ": crash " << i << " at " << c.crash_seconds[i] << " s gave "
                                << name_of(got) << ", want " << name_of(c.want[i]);
    }
  }
}

TEST(CrashReloadPolicy, HonoursItsOwnLimitAndWindow) {
  CrashReloadPolicy policy{1, 5s};
  const auto t = CrashReloadPolicy::Clock::time_point{} + 1000s;
  EXPECT_EQ(policy.on_crash(t), Decision::reload);
  EXPECT_EQ(policy.on_crash(t + 4s), Decision::give_up);
  EXPECT_EQ(policy.on_crash(t + 4500ms), Decision::stay_down);
  // The only reload, at t, is now exactly 5 s old and has left the window.
  EXPECT_EQ(policy.on_crash(t + 5s), Decision::reload);

  // With a limit of zero even the first crash gives up.
  CrashReloadPolicy never{0, 5s};
  EXPECT_EQ(never.on_crash(t), Decision::give_up);
}

}  // namespace
}  // namespace vtn::frame
