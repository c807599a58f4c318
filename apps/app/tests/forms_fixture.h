// A vault in a private temporary folder with an AppState over it, for the form, signing, backup
// and catalog command tests.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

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

  // Runs SQL on a connection of its own, as another program would (a trigger that makes a write fail).
  void exec_sql(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "") << " in: " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Every row of the six tables the commands write, as text: a snapshot to compare before and after.
  std::string rows() const {
    std::string out;
    sqlite3* db = nullptr;
    if (sqlite3_open(db_path().c_str(), &db) != SQLITE_OK) return "cannot open";
    for (const char* table : {"profiles", "data_points", "form_instances", "form_versions", "form_blobs",
                              "history_events", "signatures"}) {
      const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
      sqlite3_exec(
          db, sql.c_str(),
          [](void* text, int n, char** values, char**) {
            auto& t = *static_cast<std::string*>(text);
            for (int i = 0; i < n; ++i) t.append(values[i] != nullptr ? values[i] : "NULL").append("|");
            t.append("\n");
            return 0;
          },
          &out, nullptr);
      out.append(table).append(" end\n");
    }
    sqlite3_close(db);
    return out;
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
