// Sealed values: AES-256-GCM under the 32-byte vault key.
// Layout: 12-byte random nonce, ciphertext (as long as the plaintext), 16-byte tag; no associated data.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"

namespace vtn {

enum class CryptoError : std::uint8_t {
  Open = 0,       // wrong key, changed bytes, or too short to hold a tag
  Malformed = 1,  // shorter than a nonce (11 bytes or fewer)
};

// "decryption failed (wrong key or tampered data)" / "sealed value is malformed"
std::string_view message(CryptoError e);
// "Open" / "Malformed"
std::string_view debug_name(CryptoError e);

inline constexpr std::size_t kNonceLen = 12;
inline constexpr std::size_t kTagLen = 16;
inline constexpr std::size_t kSealOverhead = kNonceLen + kTagLen;

// Never fails: a failing random source or cipher set-up aborts the program.
Bytes seal(const Key32& key, ByteView plaintext);
std::expected<Bytes, CryptoError> open_sealed(const Key32& key, ByteView sealed);

// 32 bytes from the OS random source.
Key32 random_key();
// Fills `out` from the OS random source; aborts when the source fails.
void fill_random(std::span<std::uint8_t> out);

// Lower-case hex of the SHA-256 digest: always 64 characters.
std::string sha256_hex(ByteView data);

// Ends the program with `what` on stderr; for failures of the random source and the cipher.
[[noreturn]] void crypto_fatal(std::string_view what);

}  // namespace vtn
