// Getting work onto the window thread, the only thread that touches GTK and WebKit.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace vtn::frame {

class MainThread {
 public:
  MainThread() : id_(std::this_thread::get_id()) {}

  void bind_to_current_thread() { id_ = std::this_thread::get_id(); }
  bool is_current() const { return std::this_thread::get_id() == id_.load(); }

  // Queues fn on the default main context; it runs when the window thread's loop turns.
  void post(std::move_only_function<void()> fn) const;

  // Runs fn at once on the window thread, else queues it.
  void run_or_post(std::move_only_function<void()> fn) const {
    if (is_current()) {
      fn();
    } else {
      post(std::move(fn));
    }
  }

 private:
  std::atomic<std::thread::id> id_;
};

}  // namespace vtn::frame
