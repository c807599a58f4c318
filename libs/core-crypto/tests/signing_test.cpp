/*
 * Checks Ed25519 signing of a statement made of a document hash, a public key, a time and claims.
 * The payload's byte layout is fixed exactly, because a verifier has to rebuild the same bytes.
 * Signatures are verified by calling OpenSSL directly, and are also compared with each other,
 * which works because Ed25519 is deterministic.
 */
#include "core-crypto/signing.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "core-crypto/hex.h"
#include "core-crypto/seal.h"

namespace vtn {
namespace {

bool openssl_verifies(const Key32& pub, ByteView msg, const Signature64& sig) {
  EVP_PKEY* pk = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub.data(), pub.size());
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so the digest argument is null and the message goes through the
  // one-shot call. Comparing with 1 turns both a mismatch and an error into false.
  const bool ok = pk && ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pk) == 1 &&
                  EVP_DigestVerify(ctx, sig.data(), sig.size(), msg.data(), msg.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pk);
  return ok;
}

SigningStatement statement(const SignerKey& key) {
  return {sha256_hex(as_bytes("{\"a\":\"1\"}")), key.public_key(), 1700000000, {"Individual"}};
}

TEST(Signing, Rfc8032FirstVector) {
  const Key32 seed = *hex_decode_32("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  const SignerKey key = signing_key_from_seed(seed);
  EXPECT_EQ(hex_encode_32(key.public_key()), "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

// The 116 bytes are 64 of hash text, a zero, 32 of public key, 8 of time, and the 10-letter claim
// with its closing zero. Without the claim, 105 remain.
TEST(Signing, PayloadLayout) {
  const SignerKey key = generate_signing_key();
  SigningStatement s = statement(key);
  // Eight different bytes, 1 to 8, make the big-endian order visible.
  s.signed_at = 0x0102030405060708ull;
  const Bytes p = signing_payload(s);
  ASSERT_EQ(p.size(), 116u);
  EXPECT_EQ(std::string(p.begin(), p.begin() + 64), s.doc_hash);
  EXPECT_EQ(p[64], 0x00);
  EXPECT_TRUE(std::equal(p.begin() + 65, p.begin() + 97, key.public_key().begin()));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[97 + static_cast<std::size_t>(i)], i + 1);
  EXPECT_EQ(std::string(p.begin() + 105, p.begin() + 115), "Individual");
  EXPECT_EQ(p[115], 0x00);

  s.signed_at = 1;
  s.claims.clear();
  const Bytes q = signing_payload(s);
  ASSERT_EQ(q.size(), 105u);
  EXPECT_EQ(Bytes(q.end() - 8, q.end()), (Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(Signing, SeedRebuildsTheSameKeyAndSignatures) {
  const SignerKey a = generate_signing_key();
  const SignerKey b = signing_key_from_seed(signing_key_seed(a));
  EXPECT_EQ(a.public_key(), b.public_key());
  EXPECT_EQ(sign_payload(statement(a), a), sign_payload(statement(a), b));
}

TEST(Signing, SignatureVerifiesWithOpenSsl) {
  const SignerKey key = generate_signing_key();
  const SigningStatement s = statement(key);
  const Signature64 sig = sign_payload(s, key);
  EXPECT_TRUE(openssl_verifies(key.public_key(), signing_payload(s), sig));
  Bytes other = signing_payload(s);
  other.back() ^= 1;
  EXPECT_FALSE(openssl_verifies(key.public_key(), other, sig));
}

TEST(Signing, AnyChangeGivesAnotherSignature) {
  const SignerKey key = generate_signing_key();
  const SigningStatement base = statement(key);
  const Signature64 sig = sign_payload(base, key);

  SigningStatement hash = base;
  // Picks a character sure to differ from the old one while staying a hex digit.
  hash.doc_hash[0] = hash.doc_hash[0] == 'a' ? 'b' : 'a';
  SigningStatement time = base;
  time.signed_at += 1;
  SigningStatement claim = base;
  claim.claims = {"Organisation"};
  for (const SigningStatement* s : {&hash, &time, &claim}) EXPECT_NE(sign_payload(*s, key), sig);

  Key32 seed = key.seed();
  // The statement still carries the old public key, so only the signing seed differs.
  seed[0] ^= 1;
  EXPECT_NE(sign_payload(base, signing_key_from_seed(seed)), sig);
}

}  // namespace
}  // namespace vtn
