#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <set>
#include <stdexcept>

namespace vtn::frame {
namespace {

TEST(WorkerPool, RunsTasksOffTheCallerAndReusesIdleThreads) {
  std::set<std::thread::id> seen;
  WorkerPool pool;
  // One after another: each finds the thread of the one before idle again.
  for (int i = 0; i < 20; ++i) {
    std::promise<std::thread::id> ran;
    pool.submit([&] { ran.set_value(std::this_thread::get_id()); });
    seen.insert(ran.get_future().get());
    while (pool.idle_count() != pool.thread_count()) std::this_thread::yield();
  }
  EXPECT_FALSE(seen.contains(std::this_thread::get_id()));
  EXPECT_EQ(seen.size(), 1u);
}

// More stalled tasks than any fixed number of threads would hold: a later task still runs at once.
TEST(WorkerPool, NoTaskWaitsForAnother) {
  constexpr int kStalled = 64;
  WorkerPool pool;
  std::latch started(kStalled);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < kStalled; ++i) {
    pool.submit([&started, released] {
      started.count_down();
      released.wait();
    });
  }
  started.wait();  // every stalled task is running, none finished

  std::promise<void> quick;
  auto quick_done = quick.get_future();
  pool.submit([&] { quick.set_value(); });
  const auto waited = quick_done.wait_for(std::chrono::seconds(20));
  release.set_value();
  EXPECT_EQ(waited, std::future_status::ready) << "a task waited for stalled ones";
  EXPECT_GE(pool.thread_count(), std::size_t{kStalled + 1});
}

TEST(WorkerPool, IdleThreadsEnd) {
  WorkerPool pool(std::chrono::milliseconds(1));
  std::promise<void> ran;
  pool.submit([&] { ran.set_value(); });
  ran.get_future().wait();
  for (int i = 0; i < 2000 && pool.thread_count() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(pool.thread_count(), 0u);
  // And a task after that starts a thread again.
  std::promise<void> again;
  pool.submit([&] { again.set_value(); });
  EXPECT_EQ(again.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST(WorkerPool, TasksRunConcurrently) {
  WorkerPool pool;
  std::latch both(2);
  std::promise<void> first_done;
  std::promise<void> second_done;
  // Each task waits for the other to start: with one thread this would never finish.
  pool.submit([&] {
    both.arrive_and_wait();
    first_done.set_value();
  });
  pool.submit([&] {
    both.arrive_and_wait();
    second_done.set_value();
  });
  first_done.get_future().wait();
  second_done.get_future().wait();
}

TEST(WorkerPool, ShutdownWaitsForRunningTasksAndDropsLaterOnes) {
  std::atomic<bool> finished = false;
  std::atomic<bool> stopped = false;
  std::promise<void> started;
  std::promise<void> release;
  WorkerPool pool;
  pool.submit([&, wait = release.get_future().share()] {
    started.set_value();
    wait.wait();
    finished = true;
  });
  started.get_future().wait();

  std::thread stopper([&] {
    pool.shutdown();
    stopped = true;
  });
  // Probes until one is dropped at once: shutdown has begun. A probe that ran marks itself first.
  for (;;) {
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto holder = std::make_shared<int>(0);
    std::weak_ptr<int> held = holder;
    pool.submit([ran, h = std::move(holder)] { *ran = true; });
    if (held.expired() && !ran->load()) break;
  }
  EXPECT_FALSE(finished.load());
  EXPECT_FALSE(stopped.load()) << "shutdown returned while a task was running";
  release.set_value();
  stopper.join();
  EXPECT_TRUE(finished.load());
  EXPECT_EQ(pool.thread_count(), 0u);
}

TEST(WorkerPool, AFailingTaskDoesNotStopTheThread) {
  WorkerPool pool;
  pool.submit([] { throw std::runtime_error("boom"); });
  std::promise<void> ran;
  pool.submit([&] { ran.set_value(); });
  ran.get_future().wait();
}

}  // namespace
}  // namespace vtn::frame
