// A vault in a private temporary folder with an AppState over it, for the form, signing, backup
// and catalog command tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app_state.h"
#include "app_test_env.h"
#include "core-crypto/seal.h"
#include "core-store/store.h"

namespace vtn::testing {

inline Key32 key_of(std::uint8_t fill) {
  Key32 k{};
  k.fill(fill);
  return k;
}

// vault.db in its own folder, opened with `vault_key`; unlocked unless told otherwise.
class TestVault {
 public:
  explicit TestVault(const Key32& vault_key = key_of(0x11), const Key32& sign_seed = key_of(0x22),
                     bool unlocked = true) {
    auto store = Store::open_store(db_path().string(), vault_key);
    if (!store) std::abort();
    state_ = std::make_unique<AppState>(dir_.path(), std::move(*store), sign_seed);
    set_unlocked(unlocked);
  }

  AppState& state() { return *state_; }
  Store& store() { return state_->store; }
  std::filesystem::path db_path() const { return dir_.path() / "vault.db"; }

  void set_unlocked(bool value) {
    std::scoped_lock lock(state_->unlocked->mutex);
    state_->unlocked->value = value;
  }

  void add_profile(const std::string& id, std::initializer_list<DataPoint> points = {}) {
    ASSERT_TRUE(store().upsert_profile(Profile{id, id + " name"}));
    for (const auto& dp : points) ASSERT_TRUE(store().upsert_data_point(id, dp));
  }

  // A second connection to the same file under another key: every sealed value fails to open.
  Store reopen_with_key(const Key32& key) const {
    auto store = Store::open_store(db_path().string(), key);
    if (!store) std::abort();
    return std::move(*store);
  }

 private:
  TempDir dir_;
  std::unique_ptr<AppState> state_;
};

inline constexpr const char* kLockedMessage = "locked \u2014 unlock the app first";

}  // namespace vtn::testing
