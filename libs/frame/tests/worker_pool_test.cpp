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

TEST(WorkerPool, RunsEveryTaskOnItsOwnThreads) {
  std::set<std::thread::id> seen;
  std::mutex m;
  std::atomic<int> done = 0;
  {
    WorkerPool pool(3);
    std::latch all(100);
    for (int i = 0; i < 100; ++i) {
      pool.submit([&] {
        {
          std::lock_guard lock(m);
          seen.insert(std::this_thread::get_id());
        }
        ++done;
        all.count_down();
      });
    }
    all.wait();
  }
  EXPECT_EQ(done.load(), 100);
  EXPECT_FALSE(seen.contains(std::this_thread::get_id()));
  EXPECT_LE(seen.size(), 3u);
}

TEST(WorkerPool, TasksRunConcurrently) {
  WorkerPool pool(2);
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

TEST(WorkerPool, ShutdownWaitsForRunningTasksAndDropsQueuedOnes) {
  std::atomic<bool> finished = false;
  std::promise<void> started;
  std::promise<void> release;
  std::promise<void> queued_dropped;
  WorkerPool pool(1);
  pool.submit([&, wait = release.get_future().share()] {
    started.set_value();
    wait.wait();
    finished = true;
  });
  started.get_future().wait();
  // Whatever a task holds is released when the task is destroyed; this one tells when that happens.
  std::shared_ptr<void> marker(nullptr, [&](void*) { queued_dropped.set_value(); });
  pool.submit([m = std::move(marker)] { FAIL() << "a queued task ran after shutdown"; });

  std::thread stopper([&] { pool.shutdown(); });
  queued_dropped.get_future().wait();  // dropped while the first task is still running
  EXPECT_FALSE(finished.load());
  release.set_value();
  stopper.join();
  EXPECT_TRUE(finished.load());

  auto late_marker = std::make_shared<int>(0);
  std::weak_ptr<int> late = late_marker;
  pool.submit([m = std::move(late_marker)] { FAIL() << "ran after shutdown"; });
  EXPECT_TRUE(late.expired());
}

TEST(WorkerPool, AFailingTaskDoesNotStopTheThread) {
  WorkerPool pool(1);
  pool.submit([] { throw std::runtime_error("boom"); });
  std::promise<void> ran;
  pool.submit([&] { ran.set_value(); });
  ran.get_future().wait();
}

}  // namespace
}  // namespace vtn::frame
