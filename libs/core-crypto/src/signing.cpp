/*
 * Makes Ed25519 keys from 32-byte seeds, lays a statement out as bytes and signs them through
 * OpenSSL. A generated key is a random seed run through the same path as a given one. Only the
 * seed and public key are stored, so signing rebuilds the OpenSSL key from the seed each time. An
 * OpenSSL failure on the way ends the program.
 */
#include "core-crypto/signing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "core-crypto/seal.h"

namespace vtn {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Pkey private_pkey(const Key32& seed) {
  Pkey k(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
  if (!k) crypto_fatal("Ed25519 key");
  return k;
}

}  // namespace

void secure_wipe(void* p, std::size_t n) { OPENSSL_cleanse(p, n); }

// The arrays are copied, so the seed in other must be wiped by hand; other keeps its public key
// but can no longer sign for it.
SignerKey::SignerKey(SignerKey&& other) noexcept : seed_(other.seed_), public_(other.public_) {
  secure_wipe(other.seed_.data(), other.seed_.size());
}

SignerKey& SignerKey::operator=(SignerKey&& other) noexcept {
  // Without this test a self-move would wipe the live seed.
  if (this != &other) {
    seed_ = other.seed_;
    public_ = other.public_;
    secure_wipe(other.seed_.data(), other.seed_.size());
  }
  return *this;
}

SignerKey::~SignerKey() { secure_wipe(seed_.data(), seed_.size()); }

SignerKey signing_key_from_seed(const Key32& seed) {
  SignerKey key;
  key.seed_ = seed;
  // OpenSSL derives the public key by RFC 8032 and cleanses its expanded secret when the key is freed.
  Pkey pk = private_pkey(seed);
  // Goes in as the buffer size and comes back as the length written.
  std::size_t len = key.public_.size();
  if (EVP_PKEY_get_raw_public_key(pk.get(), key.public_.data(), &len) != 1 || len != key.public_.size())
    crypto_fatal("Ed25519 public key");
  return key;
}

SignerKey generate_signing_key() {
  Key32 seed = random_key();
  SignerKey key = signing_key_from_seed(seed);
  secure_wipe(seed.data(), seed.size());
  return key;
}

Key32 signing_key_seed(const SignerKey& key) { return key.seed(); }

Bytes signing_payload(const SigningStatement& s) {
  Bytes out;
  out.reserve(s.doc_hash.size() + 1 + 32 + 8 + 16 * s.claims.size());
  out.insert(out.end(), s.doc_hash.begin(), s.doc_hash.end());
  out.push_back(0);
  out.insert(out.end(), s.signer_public_key.begin(), s.signer_public_key.end());
  // Highest byte first: 258 becomes six 00 bytes, then 01 02.
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(s.signed_at >> shift));
  // The closing 0x00 keeps {"ab", "c"} (61 62 00 63 00) apart from {"a", "bc"} (61 00 62 63 00).
  for (const auto& c : s.claims) {
    out.insert(out.end(), c.begin(), c.end());
    out.push_back(0);
  }
  return out;
}

Signature64 sign_payload(const SigningStatement& statement, const SignerKey& key) {
  const Bytes payload = signing_payload(statement);
  Pkey pk = private_pkey(key.seed());
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Signature64 sig{};
  std::size_t len = sig.size();
  // Ed25519 does its own hashing, so the digest stays null and the payload goes in by one call.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pk.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig.data(), &len, payload.data(), payload.size()) != 1 || len != sig.size())
    crypto_fatal("Ed25519 sign");
  return sig;
}

}  // namespace vtn
