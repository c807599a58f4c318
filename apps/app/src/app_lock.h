// The app lock: the passphrase record, unlocking and locking, the guard every vault command
// passes, and the session flag that tells the companion host the app is open.
//
// `unlocked` is the only truth for the commands; app-session.flag mirrors it for the host. Every
// change of the flag and every write or removal of the file happens under the flag's mutex, so no
// heartbeat can bring the file back after lock_app. Nothing here takes the store's mutex.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <string_view>

#include "app_state.h"
#include "lock_record.h"

namespace vtn {

inline constexpr std::string_view kLockedText = "locked \u2014 unlock the app first";
inline constexpr std::string_view kLockFileName = "app-lock.json";
inline constexpr std::size_t kMinPassphraseBytes = 6;

struct LockStatus {
  bool has_passphrase = false;
  bool unlocked = false;
  bool operator==(const LockStatus&) const = default;
};
// {"has_passphrase","unlocked"}
nlohmann::ordered_json to_json(const LockStatus& s);

// Passphrases are trimmed of Unicode white space at both ends; inner spaces count.

LockStatus lock_status(AppState& state);
// Only once: refuses when app-lock.json exists. Unlocks on success.
std::expected<void, std::string> set_passphrase(AppState& state, const std::string& passphrase);
std::expected<void, std::string> unlock(AppState& state, const std::string& passphrase);
void lock_app(AppState& state);

// "No passphrase set." / the record's parse error / "Incorrect passphrase."
std::expected<void, std::string> verify_passphrase(const std::filesystem::path& data_dir, std::string_view passphrase);
// kLockedText while locked.
std::expected<void, std::string> require_unlocked(const AppState& state);

// One refresh: while unlocked and the flag file exists, rewrite it with the current time.
void heartbeat_pass(const std::filesystem::path& data_dir, UnlockedFlag& flag);

struct HeartbeatOptions {
  std::chrono::milliseconds period = std::chrono::seconds(30);
  // The program never stops its heartbeat; tests do.
  std::stop_token stop;
  // Called after each pass (tests count passes with it).
  std::function<void()> after_pass;
};

// Sleeps a period, then runs heartbeat_pass, until `options.stop` is requested.
void session_heartbeat(std::filesystem::path data_dir, std::shared_ptr<UnlockedFlag> flag,
                       HeartbeatOptions options = {});

}  // namespace vtn
