// The store's lock for a command body: released as usual, or the end of the program when the body
// fails by an exception while it holds the vault.
#include <gtest/gtest.h>

#include <new>

#include "app_state.h"
#include "app_test_env.h"

namespace vtn {
namespace {

TEST(StoreLockDeathTest, ABodyThatFailsWhileHoldingTheVaultEndsTheProgram) {
  testing::TempDir dir;
  auto state = testing::make_state(dir.path());
  EXPECT_DEATH(
      {
        try {
          StoreLock lock(*state);
          throw std::bad_alloc();
        } catch (const std::bad_alloc&) {
        }
      },
      "a command failed while it held the vault");
}

TEST(StoreLock, IsReleasedOnEveryOrdinaryExit) {
  testing::TempDir dir;
  auto state = testing::make_state(dir.path());
  { StoreLock lock(*state); }
  // Taken inside a handler, after the exception was caught: an ordinary exit.
  try {
    throw 1;
  } catch (int) {
    StoreLock lock(*state);
  }
  ASSERT_TRUE(state->store_mutex.try_lock());
  state->store_mutex.unlock();
}

}  // namespace
}  // namespace vtn
