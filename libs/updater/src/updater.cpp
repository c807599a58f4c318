/*
 * Runs an update in three steps that share one State: check stores an offer in `pending`, download
 * fetches and verifies it into `kept`, and install takes `kept` and puts it in place. The public
 * operations go through BusyGuard, so a call made while another runs gets a Busy error instead of
 * waiting. The mutex covers the handover of results and is not held during network or disk work.
 * create validates the settings before a State exists.
 */
#include "updater/updater.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "core-result/pass_on.h"
#include "http_get.h"
#include "updater/install.h"
#include "updater/minisign.h"

namespace vtn::updater {
namespace {

UpdateError invalid(std::string_view what) {
  return {UpdateErrc::InvalidSetting, "updater setting: " + std::string(what)};
}

UpdateError busy() { return {UpdateErrc::Busy, "an update is already in progress"}; }

// One operation at a time: the banner's buttons can be pressed again while a download runs.
class BusyGuard {
 public:
  // exchange returns the earlier value: false means this guard took the flag. If it was already
  // true, held_ stays false and the destructor leaves the flag to the guard that set it.
  explicit BusyGuard(std::atomic<bool>& busy) : busy_(busy), held_(!busy.exchange(true)) {}
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  ~BusyGuard() {
    if (held_) busy_.store(false);
  }
  bool held() const { return held_; }

 private:
  std::atomic<bool>& busy_;
  bool held_;
};

// Keeps the bytes together with the update they came from, so install uses the signature that
// belongs to them.
struct Kept {
  Update update;
  Bytes program;  // verified against the key
};

}  // namespace

// Lives behind a pointer because an atomic and a mutex cannot be moved, while an Updater can.
// settings, current and key are filled in by create and only read afterwards, so they need no
// lock.
struct Updater::State {
  UpdaterSettings settings;
  Version current;
  MinisignPublicKey key;
  std::atomic<bool> busy{false};

  std::mutex mutex;               // guards the two below; held only to read or swap them
  std::optional<Update> pending;  // what the last check offered
  std::optional<Kept> kept;       // a verified download of `pending`

  std::expected<CheckResult, UpdateError> check();
  std::expected<DownloadResult, UpdateError> download(const ProgressFn& progress);
  std::expected<void, UpdateError> install();
};

// Nothing is stored until the manifest, the address and the signature's form have passed, so a
// failed check leaves the earlier offer and download usable.
std::expected<CheckResult, UpdateError> Updater::State::check() {
  auto body = detail::http_get({.url = settings.endpoint,
                                .what = "the update manifest",
                                .max_bytes = settings.limits.max_manifest_bytes,
                                .deadline = settings.limits.manifest_deadline,
                                .allow_loopback_http = settings.allow_loopback_http,
                                .on_progress = {}});
  if (!body) return pass_on(body);
  const auto manifest = parse_manifest(to_string(*body), settings.platform);
  if (!manifest) return pass_on(manifest);
  auto offered = offered_update(*manifest, current, settings.platform);
  if (!offered) return pass_on(offered);
  if (*offered) {
    // Refused now rather than after the person chose to install it.
    if (auto ok = detail::check_address((*offered)->url, settings.allow_loopback_http); !ok) {
      return pass_on(ok);
    }
    // Only the form is tested here and the result is dropped; download and install parse the text
    // again.
    if (auto sig = parse_manifest_signature((*offered)->signature); !sig) return pass_on(sig);
  }

  const std::lock_guard lock(mutex);
  // Also runs when there is no newer version: `pending` becomes empty, and a kept download is
  // dropped with it.
  pending = *offered;
  // Compares url and signature, not the version. If the same version is published again with a new
  // signature, the old download no longer matches and has to be fetched anew.
  const bool kept_is_pending = kept && pending && kept->update.url == pending->url &&
                               kept->update.signature == pending->signature;
  if (!kept_is_pending) kept.reset();
  return CheckResult{std::move(*offered)};
}

std::expected<DownloadResult, UpdateError> Updater::State::download(const ProgressFn& progress) {
  std::optional<Update> update;
  {
    // Works on a copy, so the lock is free during the transfer.
    const std::lock_guard lock(mutex);
    update = pending;
  }
  if (!update) {
    return std::unexpected(UpdateError{UpdateErrc::NothingPending, "there is no update to download — check first"});
  }
  // Parsed before the transfer, so a bad signature text costs no download.
  const auto signature = parse_manifest_signature(update->signature);
  if (!signature) return pass_on(signature);

  auto body = detail::http_get({.url = update->url,
                                .what = "the update",
                                .max_bytes = settings.limits.max_update_bytes,
                                .deadline = settings.limits.download_deadline,
                                .allow_loopback_http = settings.allow_loopback_http,
                                .on_progress = [&](std::uint64_t done, std::optional<std::uint64_t> total) {
                                  if (progress) progress(DownloadProgress{done, total});
                                }});
  if (!body) return pass_on(body);
  // Checked before anything is stored: `kept` never receives bytes that failed, and an earlier
  // download stays as it was.
  if (auto verified = verify_minisign(key, *signature, *body); !verified) return pass_on(verified);

  // Built before the next step moves the update and the body away.
  DownloadResult result{.version = update->version, .size = body->size()};
  const std::lock_guard lock(mutex);
  kept = Kept{std::move(*update), std::move(*body)};
  return result;
}

std::expected<void, UpdateError> Updater::State::install() {
  std::optional<Kept> taken;
  {
    const std::lock_guard lock(mutex);
    // exchange empties `kept` itself; a plain move would leave it holding a moved-from value that
    // still looked like a download.
    taken = std::exchange(kept, std::nullopt);
  }
  if (!taken) {
    return std::unexpected(UpdateError{UpdateErrc::NothingPending, "there is no downloaded update to install"});
  }
  const auto signature = parse_manifest_signature(taken->update.signature);
  if (!signature) return pass_on(signature);
  // install_program verifies the signature once more, so the bytes are checked again after their
  // time in memory.
  auto installed = install_program(settings.installed_program, taken->program, key, *signature);

  const std::lock_guard lock(mutex);
  if (!installed) {
    // Kept for another try: the banner offers "Update now" again.
    if (!kept) kept = std::move(taken);
    return installed;
  }
  // The offer is used up, so another download needs a new check first. `current` keeps the version
  // of the running process, so a check made before a restart still compares against that.
  pending.reset();
  return {};
}

Updater::Updater(std::unique_ptr<State> state) : state_(std::move(state)) {}
Updater::Updater(Updater&&) noexcept = default;
Updater& Updater::operator=(Updater&&) noexcept = default;
// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it.
Updater::~Updater() = default;

const UpdaterSettings& Updater::settings() const { return state_->settings; }

std::expected<Updater, UpdateError> Updater::create(UpdaterSettings settings) {
  if (auto ok = detail::check_address(settings.endpoint, settings.allow_loopback_http); !ok) {
    // An insecure address keeps its own error code; other failures are reported as an invalid
    // setting.
    return std::unexpected(ok.error().code == UpdateErrc::InsecureAddress ? ok.error()
                                                                           : invalid("the endpoint is not a URL"));
  }
  const auto current = parse_version(settings.current_version);
  if (!current) return std::unexpected(invalid("the current version is not a semantic version"));
  if (settings.platform.empty()) return std::unexpected(invalid("the platform key is empty"));
  // A relative path would depend on the working directory at the time of the install.
  if (!settings.installed_program.is_absolute()) {
    return std::unexpected(invalid("the installed program's path is not absolute"));
  }
  auto key = parse_public_key(settings.public_key);
  if (!key) return pass_on(key);

  auto state = std::make_unique<State>();
  // Moved last, after the checks above have read the fields.
  state->settings = std::move(settings);
  state->current = *current;
  state->key = *key;
  return Updater(std::move(state));
}

std::expected<CheckResult, UpdateError> Updater::check() {
  const BusyGuard guard(state_->busy);
  if (!guard.held()) return std::unexpected(busy());
  return state_->check();
}

std::expected<DownloadResult, UpdateError> Updater::download(const ProgressFn& progress) {
  const BusyGuard guard(state_->busy);
  if (!guard.held()) return std::unexpected(busy());
  return state_->download(progress);
}

std::expected<void, UpdateError> Updater::install() {
  const BusyGuard guard(state_->busy);
  if (!guard.held()) return std::unexpected(busy());
  return state_->install();
}

// One guard spans both steps, so no other operation can slip in between. It calls the State
// methods directly, since the public ones would find the flag already set and return Busy. If the
// install fails, the download may remain in `kept` for a later install call.
std::expected<void, UpdateError> Updater::download_and_install(const ProgressFn& progress) {
  const BusyGuard guard(state_->busy);
  if (!guard.held()) return std::unexpected(busy());
  if (auto downloaded = state_->download(progress); !downloaded) return pass_on(downloaded);
  return state_->install();
}

}  // namespace vtn::updater
