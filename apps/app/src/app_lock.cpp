/*
 * Keeps the app's lock state in three places that must agree: the passphrase record on disk, the
 * unlocked flag in memory and the session flag file. set_passphrase and unlock both end in
 * open_session, which raises the flag and writes the file under one hold of the mutex; lock_app
 * undoes both the same way. Commands ask require_unlocked, which reads only the flag in memory.
 * The heartbeat loop keeps refreshing the file's time while the session is open.
 */
#include "app_lock.h"

#include <condition_variable>
#include <mutex>

#include "app-shared/clock.h"
#include "app-shared/session_flag.h"
#include "core-crypto/bytes.h"
#include "core-crypto/hex.h"
#include "core-crypto/seal.h"
#include "core-result/pass_on.h"
#include "core-text/utf8.h"
#include "platform/files.h"

namespace vtn {

namespace {

std::filesystem::path lock_path(const std::filesystem::path& data_dir) { return data_dir / kLockFileName; }
std::filesystem::path flag_path(const std::filesystem::path& data_dir) { return data_dir / kSessionFlagFile; }

// Anything at the path, even what cannot be checked, counts as present.
bool something_at(const std::filesystem::path& p) { return platform::LinuxFiles().exists(p); }

void open_session(const AppState& state) {
  platform::LinuxFiles files;
  std::lock_guard guard(state.unlocked->mutex);
  state.unlocked->value = true;
  write_session_flag(files, state.data_dir, now_unix_secs());
}

}  // namespace

nlohmann::ordered_json to_json(const LockStatus& s) {
  nlohmann::ordered_json j;
  j["has_passphrase"] = s.has_passphrase;
  j["unlocked"] = s.unlocked;
  return j;
}

LockStatus lock_status(AppState& state) {
  LockStatus s;
  s.has_passphrase = something_at(lock_path(state.data_dir));
  std::lock_guard guard(state.unlocked->mutex);
  s.unlocked = state.unlocked->value;
  return s;
}

std::expected<void, std::string> set_passphrase(AppState& state, const std::string& passphrase) {
  // The length is counted in bytes after trimming, so five letters padded with spaces are refused
  // as five bytes.
  const std::string_view trimmed = trim_white_space(passphrase);
  if (trimmed.size() < kMinPassphraseBytes) return std::unexpected("Passphrase must be at least 6 characters.");
  const auto path = lock_path(state.data_dir);
  if (something_at(path)) return std::unexpected("A passphrase is already set; use unlock.");

  LockFile record;
  // The hash is taken over the salt in the hex form that is stored, so verify_passphrase can pass
  // the record's salt on unchanged.
  record.salt = hex_encode_32(random_key());
  record.hash = hash_passphrase(record.salt, trimmed, kLockIterations);
  record.iters = kLockIterations;
  const std::string text = lock_file_json(record);
  // Mode 0600 leaves the record to its owner alone. The session opens only after this write
  // succeeds, so a failure leaves the app locked.
  if (auto written = platform::LinuxFiles().write_file_atomic(path, as_bytes(text), 0600); !written) {
    return std::unexpected(std::move(written.error().message));
  }
  open_session(state);
  return {};
}

std::expected<void, std::string> verify_passphrase(const std::filesystem::path& data_dir, std::string_view passphrase) {
  const auto bytes = platform::LinuxFiles().read_file(lock_path(data_dir));
  // Any failure to read the record, not just a missing file, gives this answer.
  if (!bytes) return std::unexpected("No passphrase set.");
  auto record = parse_lock_file(to_string(*bytes));
  if (!record) return pass_on(record);
  // The iteration count comes from the record, not from kLockIterations, so existing records still
  // verify after that constant changes.
  const std::string computed = hash_passphrase(record->salt, trim_white_space(passphrase), record->iters);
  if (!hashes_equal(computed, record->hash)) return std::unexpected("Incorrect passphrase.");
  return {};
}

std::expected<void, std::string> unlock(AppState& state, const std::string& passphrase) {
  // The slow hashing runs before the flag's mutex is taken, so other commands are not held up by
  // it.
  if (auto ok = verify_passphrase(state.data_dir, passphrase); !ok) return ok;
  open_session(state);
  return {};
}

void lock_app(AppState& state) {
  platform::LinuxFiles files;
  std::lock_guard guard(state.unlocked->mutex);
  state.unlocked->value = false;
  clear_session_flag(files, state.data_dir);
}

std::expected<void, std::string> require_unlocked(const AppState& state) {
  std::lock_guard guard(state.unlocked->mutex);
  if (!state.unlocked->value) return std::unexpected(std::string(kLockedText));
  return {};
}

void heartbeat_pass(const std::filesystem::path& data_dir, UnlockedFlag& flag) {
  platform::LinuxFiles files;
  std::lock_guard guard(flag.mutex);
  // Both conditions are checked under the mutex, so a pass cannot slip between the two halves of
  // lock_app. A missing file is left missing.
  if (flag.value && files.exists(flag_path(data_dir))) write_session_flag(files, data_dir, now_unix_secs());
}

void session_heartbeat(std::filesystem::path data_dir, std::shared_ptr<UnlockedFlag> flag, HeartbeatOptions options) {
  std::mutex sleep_mutex;
  std::condition_variable_any wake;
  for (;;) {
    {
      std::unique_lock sleeping(sleep_mutex);
      // The predicate is always false, so a spurious wake-up does not shorten the period; only the
      // timeout or a stop request ends the wait.
      wake.wait_for(sleeping, options.stop, options.period, [] { return false; });
    }
    // Checked after the wait, so a stop during the sleep returns without another pass.
    if (options.stop.stop_requested()) return;
    heartbeat_pass(data_dir, *flag);
    if (options.after_pass) options.after_pass();
  }
}

}  // namespace vtn
