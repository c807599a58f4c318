// The update manifest served at the update endpoint:
//
//   {"version": "1.0.7", "notes": "...", "pub_date": "2025-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 of the .minisig file>"}}}
//
// `version` and `platforms` are required; `notes` and `pub_date` may be absent or null (read as "");
// other keys are ignored. Only our own platform's entry is read, and only it must be well formed.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "updater/error.h"
#include "updater/version.h"

namespace vtn::updater {

struct PlatformEntry {
  std::string url;        // where the new program file is
  std::string signature;  // base64 of the text of its .minisig file
};

struct Manifest {
  std::string version_text;
  Version version;
  std::string notes;
  std::string pub_date;
  std::optional<PlatformEntry> entry;  // the entry for the platform asked about, if the manifest has one
};

// What check() offers the page, and everything download and install need.
struct Update {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
};

// Pure: the manifest text as received. Errors are MalformedManifest.
std::expected<Manifest, UpdateError> parse_manifest(std::string_view json_text, std::string_view platform);

// The update on offer: nothing when the manifest's version is not newer than `current`;
// NoPlatformEntry when it is newer but has no entry for `platform`.
std::expected<std::optional<Update>, UpdateError> offered_update(const Manifest& manifest, const Version& current,
                                                                 std::string_view platform);

}  // namespace vtn::updater
