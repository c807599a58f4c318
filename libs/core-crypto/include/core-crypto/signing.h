// Ed25519 signing keys (RFC 8032) and the statement that one signature covers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core-crypto/bytes.h"

namespace vtn {

using Signature64 = std::array<std::uint8_t, 64>;

// An Ed25519 key pair held in memory; the seed is wiped when the object goes away.
class SignerKey {
 public:
  SignerKey(const SignerKey&) = delete;
  SignerKey& operator=(const SignerKey&) = delete;
  SignerKey(SignerKey&& other) noexcept;
  SignerKey& operator=(SignerKey&& other) noexcept;
  ~SignerKey();

  const Key32& public_key() const { return public_; }
  const Key32& seed() const { return seed_; }

 private:
  friend SignerKey signing_key_from_seed(const Key32& seed);
  SignerKey() = default;
  Key32 seed_{};
  Key32 public_{};
};

SignerKey generate_signing_key();
Key32 signing_key_seed(const SignerKey& key);
SignerKey signing_key_from_seed(const Key32& seed);

struct SigningStatement {
  std::string doc_hash;
  Key32 signer_public_key{};
  std::uint64_t signed_at = 0;
  std::vector<std::string> claims;
};

// doc_hash bytes, 0x00, the 32-byte public key, signed_at as 8 big-endian bytes, each claim followed by 0x00.
Bytes signing_payload(const SigningStatement& statement);
// Plain Ed25519 over signing_payload(statement); deterministic.
Signature64 sign_payload(const SigningStatement& statement, const SignerKey& key);

// Overwrites memory so the compiler cannot drop the stores.
void secure_wipe(void* p, std::size_t n);

}  // namespace vtn
