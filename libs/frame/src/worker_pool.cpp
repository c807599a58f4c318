#include "worker_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vtn::frame {

WorkerPool::WorkerPool(std::size_t threads) {
  threads_.reserve(std::max<std::size_t>(threads, 1));
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::submit(std::move_only_function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(task));
      wake_.notify_one();
      return;
    }
  }
  // Dropped outside the lock: destroying a task may answer a call, which must not re-enter the pool's lock.
  task = nullptr;
}

void WorkerPool::shutdown() {
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  dropped.clear();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
}

void WorkerPool::work() {
  for (;;) {
    std::move_only_function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task's exception must not end the thread (or the process): the task's responders answer as they unwind.
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[frame] a worker task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "[frame] a worker task failed\n");
    }
  }
}

}  // namespace vtn::frame
