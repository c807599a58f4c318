/*
 * Reads minisign public keys and signatures, and verifies a file's bytes with OpenSSL's Ed25519.
 * The parsers check lengths and algorithm letters and copy the parts into fixed-size arrays, so
 * verify_minisign works on complete values and no result points into the input text. Verification
 * compares key ids, then checks two signatures: one over the file or its digest, and one over that
 * signature joined with the trusted comment.
 */
#include "updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core-crypto/base64.h"

namespace vtn::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// The trailing space belongs to the prefix here, since the signed comment begins after it; the
// untrusted prefix has none because its text is never used.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Two algorithm letters, an eight-byte key id, then the key or signature itself: 42 and 74 bytes.
constexpr std::size_t kPublicKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

UpdateError bad_key(std::string_view detail) {
  return {UpdateErrc::BadPublicKey, "the updater's public key is unusable: " + std::string(detail)};
}

UpdateError bad_signature(std::string_view detail) {
  return {UpdateErrc::BadSignature, "the update's signature is malformed: " + std::string(detail)};
}

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Lines split at "\n", each without a trailing "\r".
std::vector<std::string_view> split_lines(std::string_view text) {
  // "a\r\nb\n" gives "a" and "b": the last newline adds no empty line, while an empty line in the
  // middle is kept. The views point into `text`, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// Returns nothing both for a wrong length and for wrong letters, which lets parse_public_key use
// it as a probe; callers that need the reason test the size themselves.
std::optional<MinisignPublicKey> key_from_bytes(ByteView b) {
  if (b.size() != kPublicKeyBytes || b[0] != 'E' || b[1] != 'd') return std::nullopt;
  MinisignPublicKey key;
  std::copy_n(b.begin() + 2, 8, key.key_id.begin());
  std::copy_n(b.begin() + 10, 32, key.key.begin());
  return key;
}

std::expected<MinisignPublicKey, UpdateError> key_from_line(std::string_view line) {
  const auto bytes = base64_decode(trim(line));
  if (!bytes) return std::unexpected(bad_key("the key line is not base64 text"));
  if (bytes->size() != kPublicKeyBytes) {
    return std::unexpected(bad_key("the key is " + std::to_string(bytes->size()) + " bytes, not 42"));
  }
  auto key = key_from_bytes(*bytes);
  if (!key) return std::unexpected(bad_key("not an Ed25519 minisign key"));
  return *key;
}

// A public-key file: an untrusted comment line, then the key line.
std::expected<MinisignPublicKey, UpdateError> key_from_file_text(std::string_view text) {
  const auto lines = split_lines(text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected(bad_key("not a minisign public-key file"));
  }
  // Blank lines after the key are accepted, but other text is refused rather than ignored.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (!trim(lines[i]).empty()) return std::unexpected(bad_key("text after the key line"));
  }
  return key_from_line(lines[1]);
}

struct EvpMdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// False covers a failed setup as well as a signature that does not match, so callers treat both as
// not verified.
bool ed25519_verify(const std::array<std::uint8_t, 32>& key, ByteView message,
                    const std::array<std::uint8_t, 64>& signature) {
  const std::unique_ptr<EVP_PKEY, EvpPkeyFree> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  const std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) return false;
  // No digest is named because Ed25519 does its own hashing. For the same reason the whole message
  // goes to one EVP_DigestVerify call instead of being fed in pieces.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Compared with 1 because errors may be reported as negative values, which a plain truth test
  // would take for success.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

std::optional<std::array<std::uint8_t, 64>> blake2b512(ByteView data) {
  std::array<std::uint8_t, 64> digest{};
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &len, EVP_blake2b512(), nullptr) != 1 || len != 64) {
    return std::nullopt;
  }
  return digest;
}

UpdateError not_verified(std::string_view what) {
  return {UpdateErrc::VerificationFailed, "the update's signature does not verify: " + std::string(what)};
}

}  // namespace

// Accepts three forms: the text of a public-key file, its bare key line, or base64 of the whole
// file. The plain file is recognised first by its comment prefix, as it is not base64; the other
// two both decode, and the decoded bytes tell them apart.
std::expected<MinisignPublicKey, UpdateError> parse_public_key(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::unexpected(bad_key("it is empty"));
  if (text.starts_with(kUntrustedPrefix)) return key_from_file_text(text);
  const auto bytes = base64_decode(text);
  if (!bytes) return std::unexpected(bad_key("it is not base64 text"));
  if (auto key = key_from_bytes(*bytes)) return *key;  // the key line itself
  const std::string decoded = to_string(*bytes);
  if (decoded.starts_with(kUntrustedPrefix)) return key_from_file_text(decoded);
  // Reached with 42 bytes only when the letters are not "Ed", so the error can name the algorithm
  // instead of the length.
  if (bytes->size() == kPublicKeyBytes) return std::unexpected(bad_key("not an Ed25519 minisign key"));
  return std::unexpected(bad_key("it is neither a key line (42 bytes) nor a public-key file"));
}

// Expects an untrusted comment, the signature, a trusted comment and the global signature, in that
// order. Empty lines at the end are dropped before the count; one in between makes it fail.
std::expected<MinisignSignature, UpdateError> parse_signature_file(std::string_view text) {
  auto lines = split_lines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 4) return std::unexpected(bad_signature("a signature file has four lines"));
  if (!lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected(bad_signature("the first line is not an untrusted comment"));
  }
  if (!lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected(bad_signature("the third line is not a trusted comment"));
  }

  const auto sig = base64_decode(lines[1]);
  if (!sig) return std::unexpected(bad_signature("the signature line is not base64 text"));
  if (sig->size() != kSignatureBytes) {
    return std::unexpected(bad_signature("the signature is " + std::to_string(sig->size()) + " bytes, not 74"));
  }
  MinisignSignature out;
  // Only the case of the second letter differs: "ED" signs a BLAKE2b-512 digest of the file, "Ed"
  // the file itself. verify_minisign picks its message by this flag.
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D') {
    out.prehashed = true;
  } else if ((*sig)[0] == 'E' && (*sig)[1] == 'd') {
    out.prehashed = false;
  } else {
    return std::unexpected(bad_signature("unknown signature algorithm"));
  }
  std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
  std::copy_n(sig->begin() + 10, 64, out.signature.begin());
  // Kept without trimming, because the global signature covers these exact bytes and a lost space
  // would make it fail.
  out.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));

  const auto global = base64_decode(lines[3]);
  if (!global) return std::unexpected(bad_signature("the global signature is not base64 text"));
  if (global->size() != 64) {
    return std::unexpected(bad_signature("the global signature is " + std::to_string(global->size()) +
                                         " bytes, not 64"));
  }
  std::ranges::copy(*global, out.global_signature.begin());
  return out;
}

// The manifest carries the whole four-line file as one base64 string, so the signature lines
// inside are decoded a second time by parse_signature_file.
std::expected<MinisignSignature, UpdateError> parse_manifest_signature(std::string_view base64_text) {
  const auto text = base64_decode(trim(base64_text));
  if (!text) return std::unexpected(bad_signature("it is not base64 text"));
  return parse_signature_file(to_string(*text));
}

std::expected<void, UpdateError> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                                 ByteView file) {
  // Comparing ids first gives a wrong key its own error, KeyMismatch, instead of a general
  // verification failure. A matching id proves nothing by itself; the signatures below decide.
  if (signature.key_id != key.key_id) {
    return std::unexpected(UpdateError{UpdateErrc::KeyMismatch, "the update was signed by another key (key id " +
                                                                    key_id_text(signature.key_id) + ", expected " +
                                                                    key_id_text(key.key_id) + ")"});
  }
  if (signature.prehashed) {
    const auto digest = blake2b512(file);
    if (!digest) return std::unexpected(not_verified("the file could not be hashed"));
    if (!ed25519_verify(key.key, *digest, signature.signature)) return std::unexpected(not_verified("the file"));
  } else if (!ed25519_verify(key.key, file, signature.signature)) {
    return std::unexpected(not_verified("the file"));
  }
  // The second message is the 64 signature bytes followed by the comment, so a 20-byte comment
  // makes 84 bytes. This ties the comment to this one signature: it cannot be taken from another
  // file's signature.
  Bytes global_message(signature.signature.begin(), signature.signature.end());
  const ByteView comment = as_bytes(signature.trusted_comment);
  global_message.insert(global_message.end(), comment.begin(), comment.end());
  if (!ed25519_verify(key.key, global_message, signature.global_signature)) {
    return std::unexpected(not_verified("the trusted comment"));
  }
  return {};
}

// Walks the bytes from last to first, as the id is a little-endian number, and drops leading
// zeros. Bytes 01 02 followed by six zeros print as "201"; an id of all zeros prints as "0".
std::string key_id_text(const KeyId& id) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string out;
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out.push_back(hex[*it >> 4]);
    out.push_back(hex[*it & 15]);
  }
  const std::size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

}  // namespace vtn::updater
