// Sealed values: AES-256-GCM under the 32-byte vault key.
// Layout: 12-byte random nonce, ciphertext (as long as the plaintext), 16-byte tag; no associated data.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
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

// seal and open_sealed for one key, with the cipher set up once for the key rather than once per value.
// Gives the same bytes and errors as they do. Not for two threads at once.
class Sealer {
 public:
  explicit Sealer(const Key32& key);
  Sealer(Sealer&&) noexcept;
  Sealer& operator=(Sealer&&) noexcept;
  ~Sealer();

  Bytes seal(ByteView plaintext) const;
  std::expected<Bytes, CryptoError> open(ByteView sealed) const;
  // The same bytes as open, held in a string.
  std::expected<std::string, CryptoError> open_string(ByteView sealed) const;

 private:
  struct Contexts;
  std::unique_ptr<Contexts> ctx_;
};

// 32 bytes from the OS random source.
Key32 random_key();
// Fills `out` from the OS random source; aborts when the source fails.
void fill_random(std::span<std::uint8_t> out);

// Lower-case hex of the SHA-256 digest: always 64 characters.
std::string sha256_hex(ByteView data);

// Ends the program with `what` on stderr; for failures of the random source and the cipher.
[[noreturn]] void crypto_fatal(std::string_view what);

}  // namespace vtn
