#include "worker_pool.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace vtn::frame {

WorkerPool::WorkerPool(std::chrono::milliseconds idle_timeout) : idle_timeout_(idle_timeout) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::submit(std::move_only_function<void()> task) {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(task));
      if (queue_.size() <= idle_) {
        wake_.notify_one();
      } else {
        try {
          const std::uint64_t id = next_id_++;
          threads_.emplace(id, std::thread([this, id] { work(id); }));
        } catch (const std::system_error& e) {
          // The task stays queued for the next thread that comes free.
          std::fprintf(stderr, "[frame] no new worker thread: %s\n", e.what());
        }
      }
      ended.swap(ended_);
    }
  }
  // Dropped outside the lock: destroying a task may answer a call, which must not re-enter the pool's lock.
  task = nullptr;
  for (auto& t : ended) t.join();
}

void WorkerPool::shutdown() {
  std::deque<std::move_only_function<void()>> dropped;
  std::vector<std::thread> all;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    // From here on no thread touches threads_ or ended_ (work() checks stopping_ first).
    for (auto& [id, t] : threads_) all.push_back(std::move(t));
    threads_.clear();
    for (auto& t : ended_) all.push_back(std::move(t));
    ended_.clear();
  }
  wake_.notify_all();
  dropped.clear();
  for (auto& t : all) {
    if (t.joinable()) t.join();
  }
}

std::size_t WorkerPool::thread_count() {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

std::size_t WorkerPool::idle_count() {
  std::lock_guard lock(mutex_);
  return idle_;
}

void WorkerPool::work(std::uint64_t id) {
  for (;;) {
    std::move_only_function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      const bool woken = wake_.wait_for(lock, idle_timeout_, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      if (!woken) {
        // Idle too long: leave, to be joined by whoever next holds the lock with work to do.
        if (auto it = threads_.find(id); it != threads_.end()) {
          ended_.push_back(std::move(it->second));
          threads_.erase(it);
        }
        return;
      }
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
