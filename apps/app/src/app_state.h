// The one state object of the desktop program, lent to every command body.
// Locking rule: `unlocked`'s mutex is held only to read the flag, or to change it together with
// app-session.flag; the store's mutex serialises the one connection. No code holds both.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "app-shared/clock.h"
#include "core-crypto/bytes.h"
#include "core-store/store.h"

namespace vtn {

struct UnlockedFlag {
  std::mutex mutex;
  bool value = false;
};

struct AppState {
  AppState(std::filesystem::path dir, Store s, const Key32& sign)
      : data_dir(std::move(dir)), store(std::move(s)), sign_key(sign), unlocked(std::make_shared<UnlockedFlag>()) {}

  std::filesystem::path data_dir;
  std::mutex store_mutex;
  Store store;  // guarded by store_mutex
  Key32 sign_key;
  // Shared with the heartbeat thread.
  std::shared_ptr<UnlockedFlag> unlocked;
  // Unix seconds for what the commands store; tests stop it at a time of their own.
  std::function<std::int64_t()> clock = now_unix_secs;
};

// The store's lock for a command body. A body that fails by an exception while it holds the lock
// ends the program: nothing may go on from a store whose command broke off part-way.
class StoreLock {
 public:
  explicit StoreLock(AppState& state) : lock_(state.store_mutex) {}
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  ~StoreLock() {
    if (std::uncaught_exceptions() > exceptions_) {
      std::fputs("a command failed while it held the vault; the program ends\n", stderr);
      std::abort();
    }
  }

 private:
  std::scoped_lock<std::mutex> lock_;
  int exceptions_ = std::uncaught_exceptions();
};

}  // namespace vtn
