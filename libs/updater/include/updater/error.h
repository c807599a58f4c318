// The updater's error: a kind to branch on and a sentence for the person reading the banner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vtn::updater {

enum class UpdateErrc : std::uint8_t {
  InvalidSetting,     // endpoint, current version, platform or program path unusable
  InsecureAddress,    // not https (nor loopback http under the test switch)
  Network,            // no connection, TLS failure, deadline passed, redirect loop
  HttpStatus,         // the server answered outside 200-299
  TooLarge,           // announced or received more than the cap
  MalformedManifest,  // not the manifest we expect (JSON, types, version text)
  NoPlatformEntry,    // a newer version without an entry for our platform
  BadPublicKey,       // the configured key is not a minisign public key
  BadSignature,       // the signature is not a minisign signature
  KeyMismatch,        // signed by another key (key ids differ)
  VerificationFailed, // the file or the trusted comment does not verify
  NotAProgram,        // verified, but not an ELF program
  NothingPending,     // download or install before there is something to act on
  Busy,               // another update operation is running
  InstallFailed,      // writing or renaming the new program failed
  RestartFailed,      // exec failed
};

struct UpdateError {
  UpdateErrc code;
  std::string message;  // shown as is after "Update failed: "; never holds a secret
};

// "InvalidSetting", "KeyMismatch", ...
std::string_view debug_name(UpdateErrc code);

}  // namespace vtn::updater
