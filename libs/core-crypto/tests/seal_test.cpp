/*
 * Pins down the sealed format, a 12-byte nonce, the ciphertext and a 16-byte tag, and the errors
 * given when opening fails. The one-shot functions are tested by round trip, by length and by
 * damage, then against published vectors and plain OpenSSL calls, so a mistake made alike in
 * sealing and opening would still show. The Sealer is held to the same results, with one object
 * reused across successes and refusals. Hashing, key generation and the error texts are checked
 * alongside.
 */
#include "core-crypto/seal.h"
#include "core-text/ascii.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <set>
#include <string>

namespace vtn {
namespace {

Bytes bytes_of(std::size_t n, std::uint8_t fill = 0x5a) { return Bytes(n, fill); }

// The fixed 28 bytes are the 12-byte nonce plus the 16-byte tag. Lengths 15, 16 and 17 sit around
// the AES block size to show that no padding is added.
TEST(Seal, RoundTripsAndIsAlways28BytesLonger) {
  const Key32 key = random_key();
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 1024u, 100000u}) {
    const Bytes plain = bytes_of(n);
    const Bytes sealed = seal(key, plain);
    ASSERT_EQ(sealed.size(), n + 28) << n;
    auto opened = open_sealed(key, sealed);
    ASSERT_TRUE(opened.has_value()) << n;
    EXPECT_EQ(*opened, plain) << n;
  }
}

// The difference comes from a fresh nonce. It travels in front of the ciphertext, so opening
// either value needs nothing but the key.
TEST(Seal, SameInputTwiceGivesDifferentBytesBothOpening) {
  const Key32 key = random_key();
  const Bytes a = seal(key, as_bytes("hello"));
  const Bytes b = seal(key, as_bytes("hello"));
  EXPECT_NE(a, b);
  EXPECT_EQ(to_string(*open_sealed(key, a)), "hello");
  EXPECT_EQ(to_string(*open_sealed(key, b)), "hello");
}

// The boundary is the nonce: below 12 bytes there is no whole one to read, which gives Malformed,
// while 12 to 27 bytes hold a nonce but cannot also hold a full tag, and give the same Open as a
// failed tag check.
TEST(OpenSealed, ShortInputsByLength) {
  const Key32 key = random_key();
  struct Case {
    std::size_t len;
    CryptoError want;
  };
  for (const Case& c : {Case{0, CryptoError::Malformed}, Case{1, CryptoError::Malformed},
                        Case{11, CryptoError::Malformed}, Case{12, CryptoError::Open}, Case{27, CryptoError::Open}}) {
    auto r = open_sealed(key, bytes_of(c.len));
    ASSERT_FALSE(r.has_value()) << c.len;
    EXPECT_EQ(r.error(), c.want) << c.len;
  }
  // The smallest real sealed value (empty plaintext) is 28 bytes and opens.
  auto r = open_sealed(key, seal(key, {}));
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->empty());
}

TEST(OpenSealed, EverySingleBitFlipIsRejected) {
  const Key32 key = random_key();
  const Bytes sealed = seal(key, as_bytes("secret value"));
  // The 12 bytes of text seal to 40, so 320 flips are tried, covering the nonce, the ciphertext
  // and the tag.
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes bad = sealed;
      bad[i] ^= static_cast<std::uint8_t>(1u << bit);
      auto r = open_sealed(key, bad);
      ASSERT_FALSE(r.has_value()) << "byte " << i << " bit " << bit;
      EXPECT_EQ(r.error(), CryptoError::Open);
    }
  }
}

TEST(OpenSealed, WrongKeyIsOpen) {
  const Bytes sealed = seal(random_key(), as_bytes("x"));
  auto r = open_sealed(random_key(), sealed);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), CryptoError::Open);
}

TEST(CryptoErrorText, MessagesAndDebugNames) {
  EXPECT_EQ(message(CryptoError::Open), "decryption failed (wrong key or tampered data)");
  EXPECT_EQ(message(CryptoError::Malformed), "sealed value is malformed");
  EXPECT_EQ(debug_name(CryptoError::Open), "Open");
  EXPECT_EQ(debug_name(CryptoError::Malformed), "Malformed");
  // The numbers are fixed as well as the names, so reordering the enum fails here.
  EXPECT_EQ(static_cast<int>(CryptoError::Open), 0);
  EXPECT_EQ(static_cast<int>(CryptoError::Malformed), 1);
}

TEST(Sha256Hex, PublishedVectorsAndForm) {
  EXPECT_EQ(sha256_hex(as_bytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // A digest whose first byte is below 16 keeps its leading zero digit.
  EXPECT_EQ(sha256_hex(as_bytes("39")), "0b918943df0962bc7a1824c0555a389347b4febdc7cf9d1254406d80ce44e3f9");
  for (int i = 0; i < 64; ++i) {
    const std::string h = sha256_hex(as_bytes(std::to_string(i)));
    ASSERT_EQ(h.size(), 64u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(RandomKey, ThirtyTwoFreshBytesEachCall) {
  std::set<Key32> seen;
  // A set drops duplicates, so 100 entries mean that no key came up twice.
  for (int i = 0; i < 100; ++i) seen.insert(random_key());
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace vtn

namespace vtn {
namespace {

Bytes from_hex(std::string_view h) { return hex_decode(h).value(); }

// The layout against an outside definition, not only a round trip through our own code: the
// AES-256-GCM test cases 13 and 14 of McGrew and Viega's GCM paper (zero key, zero nonce,
// no associated data), laid out as nonce || ciphertext || tag.
TEST(OpenSealed, PublishedGcmVectorsInTheSealedLayout) {
  const Key32 zero{};
  const Bytes nonce(12, 0);
  // No ciphertext follows the nonce in this case: the 16 bytes added are all tag, 28 in total.
  Bytes tc13 = nonce;
  for (auto b : from_hex("530f8afbc74536b9a963b4f1c4cb738b")) tc13.push_back(b);
  auto r13 = open_sealed(zero, tc13);
  ASSERT_TRUE(r13.has_value());
  EXPECT_TRUE(r13->empty());

  Bytes tc14 = nonce;
  // These 32 bytes split into 16 of ciphertext and 16 of tag, so 16 bytes of plaintext come back.
  for (auto b : from_hex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919")) tc14.push_back(b);
  auto r14 = open_sealed(zero, tc14);
  ASSERT_TRUE(r14.has_value());
  EXPECT_EQ(*r14, Bytes(16, 0));
}

// What `seal` writes opens with plain EVP calls: nonce first, tag last, no associated data.
TEST(Seal, OpensWithPlainEvpAndNoAssociatedData) {
  const Key32 key = random_key();
  const ByteView text = as_bytes("a value of the vault");
  const Bytes plain(text.begin(), text.end());
  const Bytes sealed = seal(key, plain);
  EVP_CIPHER_CTX* d = EVP_CIPHER_CTX_new();
  Bytes out(plain.size());
  int len = 0, fin = 0;
  Bytes tag(sealed.end() - 16, sealed.end());
  // OpenSSL's default nonce length for GCM is 12 bytes, so no length call is needed and the start
  // of the sealed value serves directly as the nonce.
  ASSERT_EQ(EVP_DecryptInit_ex(d, EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()), 1);
  ASSERT_EQ(EVP_DecryptUpdate(d, out.data(), &len, sealed.data() + 12, static_cast<int>(plain.size())), 1);
  // The tag has to be set before the final call, which is where it is compared; until then the
  // decrypted bytes are unverified.
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(d, EVP_CTRL_GCM_SET_TAG, 16, tag.data()), 1);
  const int ok = EVP_DecryptFinal_ex(d, out.data() + len, &fin);
  EVP_CIPHER_CTX_free(d);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(out, plain);
}

}  // namespace
}  // namespace vtn

namespace vtn {
namespace {

// A Sealer keeps its cipher set up between values; it must agree with seal/open_sealed both ways.
TEST(Sealer, AgreesWithSealAndOpenSealedBothWays) {
  const Key32 key = random_key();
  const Sealer sealer(key);
  for (std::size_t n : {0u, 1u, 16u, 17u, 1024u, 100000u}) {
    // The fill is n modulo 256: 17 gives 17, 1024 gives 0 and 100000 gives 160.
    const Bytes plain = bytes_of(n, static_cast<std::uint8_t>(n));
    const Bytes by_sealer = sealer.seal(plain);
    ASSERT_EQ(by_sealer.size(), n + kSealOverhead) << n;
    // An expected equals a plain value only when it holds one, so a refused open fails the
    // comparison without a separate check.
    EXPECT_EQ(open_sealed(key, by_sealer), plain) << n;
    EXPECT_EQ(sealer.open(seal(key, plain)), plain) << n;
    EXPECT_EQ(sealer.open_string(seal(key, plain)), to_string(plain)) << n;
  }
  // A fresh nonce every time, as with seal.
  EXPECT_NE(sealer.seal(as_bytes("same")), sealer.seal(as_bytes("same")));
}

// A value that does not open must leave the context fit for the next one.
TEST(Sealer, RefusalsMatchOpenSealedAndDoNotSpoilTheNextOpen) {
  const Key32 key = random_key();
  const Sealer sealer(key);
  const Bytes good = seal(key, as_bytes("next value"));
  Bytes flipped = seal(key, as_bytes("a tampered value"));
  // Index 14 is the third ciphertext byte, since the nonce fills 0 to 11. The flip in the last
  // byte further down hits the tag instead.
  flipped[14] ^= 0x01;
  Bytes bad_tag = seal(key, as_bytes("another"));
  bad_tag.back() ^= 0x80;
  const std::vector<Bytes> refused{flipped, bad_tag, seal(random_key(), as_bytes("other key")), bytes_of(5),
                                   bytes_of(11), bytes_of(12), bytes_of(27)};
  for (std::size_t i = 0; i < refused.size(); ++i) {
    auto r = sealer.open(refused[i]);
    ASSERT_FALSE(r.has_value()) << i;
    EXPECT_EQ(r.error(), open_sealed(key, refused[i]).error()) << i;
    EXPECT_EQ(sealer.open_string(refused[i]).error(), r.error()) << i;
    auto next = sealer.open(good);
    ASSERT_TRUE(next.has_value()) << i;
    EXPECT_EQ(to_string(*next), "next value") << i;
  }
}

}  // namespace
}  // namespace vtn
