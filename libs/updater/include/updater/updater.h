// The updater: check the manifest, download and verify the new program, install it, restart.
//
//   auto updater = vtn::updater::Updater::create({
//       .endpoint = std::string(UPDATE_ENDPOINT),
//       .public_key = std::string(UPDATER_PUBLIC_KEY),
//       .current_version = "1.0.6",
//       .platform = "linux-x86_64",
//       .installed_program = *vtn::updater::running_program_path(),  // read at start-up
//   });
//   auto found = updater->check();                 // {available, version, notes, pub_date}
//   auto done = updater->download_and_install(on_progress);
//   vtn::updater::restart_program();               // returns only on failure
//
// Every operation blocks its thread (run them on a worker); one runs at a time per Updater, a second one
// meanwhile answers Busy. Nothing reaches the disk before it verifies against the public key, and a
// failure at any step leaves the installed program as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "updater/error.h"
#include "updater/manifest.h"
#include "updater/restart.h"

namespace vtn::updater {

struct Limits {
  std::uint64_t max_manifest_bytes = std::uint64_t{1} << 20;          // 1 MiB
  std::uint64_t max_update_bytes = std::uint64_t{256} << 20;          // 256 MiB
  std::chrono::milliseconds manifest_deadline = std::chrono::seconds(30);   // the whole request
  std::chrono::milliseconds download_deadline = std::chrono::minutes(20);   // the whole download
};

struct UpdaterSettings {
  std::string endpoint;         // the manifest's https address
  std::string public_key;       // a minisign public key in any form parse_public_key reads
  std::string current_version;  // the running program's semantic version
  std::string platform;         // the manifest's platform key, "linux-x86_64"
  std::filesystem::path installed_program;  // the file an update replaces
  Limits limits{};
  // Tests only: lets plain http through when the host is 127.0.0.1, ::1 or localhost. Release code
  // never sets it; https is required otherwise, for the manifest, the download and every redirect.
  bool allow_loopback_http = false;
};

struct CheckResult {
  std::optional<Update> update;  // empty: nothing newer on offer
};

struct DownloadProgress {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;  // from Content-Length, when the server sends one
};

// Called on the downloading thread after each received piece; must not block for long or throw.
using ProgressFn = std::function<void(const DownloadProgress&)>;

struct DownloadResult {
  std::string version;
  std::uint64_t size = 0;  // bytes of the verified program file, held until install()
};

class Updater {
 public:
  // Checks the settings (https endpoint, semantic current version, platform, public key, program path);
  // InvalidSetting or BadPublicKey otherwise.
  static std::expected<Updater, UpdateError> create(UpdaterSettings settings);

  Updater(Updater&&) noexcept;
  Updater& operator=(Updater&&) noexcept;
  ~Updater();

  // Fetches the manifest and remembers what it offers (or that it offers nothing) for the next calls.
  std::expected<CheckResult, UpdateError> check();

  // Downloads the update found by the last check() and verifies it; the verified bytes are kept for
  // install(). NothingPending when the last check found nothing.
  std::expected<DownloadResult, UpdateError> download(const ProgressFn& progress = {});

  // Installs what download() kept (verified again first). NothingPending without a download.
  std::expected<void, UpdateError> install();

  // download() then install().
  std::expected<void, UpdateError> download_and_install(const ProgressFn& progress = {});

  const UpdaterSettings& settings() const;

 private:
  struct State;
  explicit Updater(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vtn::updater
