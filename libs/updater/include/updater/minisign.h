// minisign public keys and signatures, checked with OpenSSL.
//
// Public key (42 bytes, base64 on the key line): "Ed", key id (8 bytes), Ed25519 key (32 bytes).
// Signature file (.minisig), four lines:
//   untrusted comment: <text>
//   base64("Ed" or "ED", key id, 64-byte signature)   ED: signs BLAKE2b-512 of the file; Ed: the file itself
//   trusted comment: <text>
//   base64(64-byte global signature over the signature bytes followed by the trusted comment text)
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"
#include "updater/error.h"

namespace vtn::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED"
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Accepts, surrounding white space aside:
//   - base64 of a public-key file (comment line and key line): the form of the UPDATER_PUBLIC_KEY setting;
//   - the key line alone (what `minisign -P` takes);
//   - the public-key file's text itself.
// Errors are BadPublicKey.
std::expected<MinisignPublicKey, UpdateError> parse_public_key(std::string_view text);

// The text of a .minisig file. Errors are BadSignature.
std::expected<MinisignSignature, UpdateError> parse_signature_file(std::string_view text);

// The manifest's `signature` field: base64 of the .minisig file's text. Errors are BadSignature.
std::expected<MinisignSignature, UpdateError> parse_manifest_signature(std::string_view base64_text);

// KeyMismatch when the key ids differ; VerificationFailed when the file signature or the global
// signature (over the trusted comment) does not verify.
std::expected<void, UpdateError> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                 ByteView file);

// As minisign prints it: the little-endian id as a number in upper-case hex, without leading zeros.
std::string key_id_text(const KeyId& id);

}  // namespace vtn::updater
