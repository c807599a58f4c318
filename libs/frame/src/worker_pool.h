// Threads for work off the window thread. A task starts at once, on an idle thread or on a new one:
// no task ever waits for another (a download stalled on a slow server never delays a model file, and
// a task's own time-outs count from when it was handed over). Threads idle for a while end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vtn::frame {

class WorkerPool {
 public:
  explicit WorkerPool(std::chrono::milliseconds idle_timeout = std::chrono::seconds(30));
  ~WorkerPool();  // shutdown()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // After shutdown the task is dropped at once (destroyed on the calling thread).
  void submit(std::move_only_function<void()> task);

  // Stops taking tasks, drops any not yet started, waits for the running ones. Idempotent; must not be
  // called from a task.
  void shutdown();

  // Threads alive now, busy or idle; of those, the ones waiting for a task.
  std::size_t thread_count();
  std::size_t idle_count();

 private:
  void work(std::uint64_t id);

  const std::chrono::milliseconds idle_timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::move_only_function<void()>> queue_;  // handed over, not yet taken by a thread
  std::size_t idle_ = 0;                               // threads waiting for a task
  bool stopping_ = false;
  std::uint64_t next_id_ = 0;
  std::map<std::uint64_t, std::thread> threads_;
  std::vector<std::thread> ended_;  // threads that left on their own, joined by the next submit or shutdown
};

}  // namespace vtn::frame
