/*
 * Checks the passphrase-sealed backup file in two ways: through the library's own seal and open
 * calls, and against a second writer and reader built on plain OpenSSL calls. The offsets used
 * throughout are magic 0 to 7, iteration count 8 to 11, salt 12 to 27, nonce 28 to 39, then
 * ciphertext and a 16-byte tag. Tests of framing use one iteration to stay quick, while a few pay
 * for long derivations.
 */
#include "core-crypto/backup.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <optional>
#include <string>

namespace vtn {
namespace {

const ByteView kPass = as_bytes("correct horse battery staple");

// A cheap file for tests that only look at framing.
Bytes cheap_file(ByteView plain) { return seal_with_passphrase_iters(kPass, plain, 1); }

// Rewrites the count without sealing again, so a changed count no longer matches the tag; 5000001
// is stored as 41 4B 4C 00.
void set_iterations(Bytes& f, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) f[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
}

TEST(Backup, RoundTripWithDefaultIterations) {
  const Bytes plain(1000, 0x42);
  const Bytes file = seal_with_passphrase(kPass, plain);
  // 28 bytes of header, 12 of nonce and 16 of tag make the 56.
  ASSERT_EQ(file.size(), plain.size() + 56);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "VTNVLT01");
  // 600000 as little-endian bytes C0 27 09 00.
  EXPECT_EQ(file[8], 0xC0);
  EXPECT_EQ(file[9], 0x27);
  EXPECT_EQ(file[10], 0x09);
  EXPECT_EQ(file[11], 0x00);
  auto opened = open_with_passphrase(kPass, file);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, plain);

  // A passphrase is not checked as such: a wrong one derives another key and the tag then fails,
  // hence Open rather than Malformed.
  auto wrong = open_with_passphrase(as_bytes("another passphrase"), file);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(), CryptoError::Open);
}

TEST(Backup, EmptyPlaintextAndEmptyPassphrase) {
  // derive has a separate path for an empty passphrase, and with no plaintext the file is framing
  // and tag alone.
  const Bytes file = seal_with_passphrase_iters({}, {}, 1);
  ASSERT_EQ(file.size(), 56u);
  auto opened = open_with_passphrase({}, file);
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->empty());
}

TEST(Backup, TwoFilesOfTheSameInputDiffer) {
  const Bytes a = cheap_file(as_bytes("same"));
  const Bytes b = cheap_file(as_bytes("same"));
  EXPECT_NE(Bytes(a.begin() + 12, a.begin() + 28), Bytes(b.begin() + 12, b.begin() + 28));
  EXPECT_NE(Bytes(a.begin() + 28, a.begin() + 40), Bytes(b.begin() + 28, b.begin() + 40));
  // Differs even for equal plaintext, since both the derived key and the nonce have changed.
  EXPECT_NE(Bytes(a.begin() + 40, a.end()), Bytes(b.begin() + 40, b.end()));
}

TEST(Backup, FramingByLength) {
  const Bytes good = cheap_file({});  // 56 bytes
  struct Case {
    std::size_t len;
    CryptoError want;
  };
  // 40 bytes is header plus nonce, the least that passes the frame check; from there to 55 the tag
  // is cut short, which counts as failed authentication.
  for (const Case& c : {Case{0, CryptoError::Malformed}, Case{39, CryptoError::Malformed},
                        Case{40, CryptoError::Open}, Case{55, CryptoError::Open}}) {
    Bytes f(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(std::min(c.len, good.size())));
    f.resize(c.len, 0);
    auto r = open_with_passphrase(kPass, f);
    ASSERT_FALSE(r.has_value()) << c.len;
    EXPECT_EQ(r.error(), c.want) << c.len;
  }
  EXPECT_TRUE(open_with_passphrase(kPass, good).has_value());
}

TEST(Backup, AnyMagicByteChangedIsMalformed) {
  const Bytes good = cheap_file(as_bytes("x"));
  for (std::size_t i = 0; i < 8; ++i) {
    Bytes f = good;
    // One flipped bit is enough, and the rest of the file is intact, so a Malformed result can
    // only come from the magic check.
    f[i] ^= 0x01;
    auto r = open_with_passphrase(kPass, f);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), CryptoError::Malformed) << i;
  }
}

TEST(Backup, IterationCountRange) {
  // Outside 1..5000000 is refused before any derivation.
  for (std::uint32_t n : {0u, 5000001u, 0xFFFFFFFFu}) {
    Bytes f = cheap_file(as_bytes("x"));
    set_iterations(f, n);
    auto r = open_with_passphrase(kPass, f);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), CryptoError::Malformed) << n;
  }
  // The bounds themselves are honoured.
  for (std::uint32_t n : {1u, 5000000u}) {
    // Sealed with the count, not patched, so the tag fits and the file must open. The upper bound
    // runs ten million iterations over sealing and opening together, which makes this the slow
    // case.
    const Bytes f = seal_with_passphrase_iters(kPass, as_bytes("bounds"), n);
    auto r = open_with_passphrase(kPass, f);
    ASSERT_TRUE(r.has_value()) << n;
    EXPECT_EQ(to_string(*r), "bounds");
  }
}

TEST(Backup, AnyAuthenticatedByteChangedIsOpen) {
  const Bytes good = cheap_file(as_bytes("payload"));
  struct Case {
    const char* what;
    std::size_t offset;
  };
  // Header (iteration count, salt), nonce, ciphertext and tag are all covered.
  for (const Case& c : {Case{"iterations", 9}, Case{"salt", 12}, Case{"salt end", 27}, Case{"nonce", 28},
                        Case{"nonce end", 39}, Case{"ciphertext", 40}, Case{"last tag byte", good.size() - 1}}) {
    Bytes f = good;
    // At offset 9 the count goes from 1 to 257, still in range, so the failure comes from the tag;
    // at offset 8 it would become 0 and be Malformed.
    f[c.offset] ^= 0x01;
    auto r = open_with_passphrase(kPass, f);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), CryptoError::Open) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// The format against an outside implementation: OpenSSL's classic PKCS5_PBKDF2_HMAC and plain EVP
// AES-256-GCM calls, written straight from the file layout. A round trip through our own code alone
// would not notice a consistent fault (another digest, the iteration count ignored, other AAD bytes).

Key32 reference_key(ByteView pass, const std::uint8_t* salt, std::uint32_t iters) {
  Key32 key{};
  EXPECT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(pass.data()), static_cast<int>(pass.size()), salt, 16,
                              static_cast<int>(iters), EVP_sha256(), 32, key.data()),
            1);
  return key;
}

Bytes reference_file(ByteView pass, ByteView plain, std::uint32_t iters) {
  Bytes f(40 + plain.size() + 16);
  std::memcpy(f.data(), "VTNVLT01", 8);
  for (int i = 0; i < 4; ++i) f[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(iters >> (8 * i));
  // A fixed pattern, so the same input gives the same file on each run; byte 12 is 444 mod 256, or
  // BC.
  for (std::size_t i = 12; i < 40; ++i) f[i] = static_cast<std::uint8_t>(i * 37);  // salt and nonce
  const Key32 key = reference_key(pass, f.data() + 12, iters);
  EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
  int len = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(e, EVP_aes_256_gcm(), nullptr, key.data(), f.data() + 28), 1);
  EXPECT_EQ(EVP_EncryptUpdate(e, nullptr, &len, f.data(), 28), 1);  // the header is the associated data
  EXPECT_EQ(EVP_EncryptUpdate(e, f.data() + 40, &len, plain.data(), static_cast<int>(plain.size())), 1);
  EXPECT_EQ(EVP_EncryptFinal_ex(e, f.data() + 40 + plain.size(), &len), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(e, EVP_CTRL_GCM_GET_TAG, 16, f.data() + 40 + plain.size()), 1);
  EVP_CIPHER_CTX_free(e);
  return f;
}

std::optional<Bytes> reference_open(ByteView pass, const Bytes& f) {
  std::uint32_t iters = 0;
  for (int i = 0; i < 4; ++i) iters |= static_cast<std::uint32_t>(f[8 + static_cast<std::size_t>(i)]) << (8 * i);
  const Key32 key = reference_key(pass, f.data() + 12, iters);
  // Needs a file of at least 56 bytes; a shorter one would make this wrap round.
  const std::size_t n = f.size() - 56;
  Bytes out(n);
  Bytes tag(f.end() - 16, f.end());
  EVP_CIPHER_CTX* d = EVP_CIPHER_CTX_new();
  int len = 0, fin = 0;
  EVP_DecryptInit_ex(d, EVP_aes_256_gcm(), nullptr, key.data(), f.data() + 28);
  EVP_DecryptUpdate(d, nullptr, &len, f.data(), 28);
  EVP_DecryptUpdate(d, out.data(), &len, f.data() + 40, static_cast<int>(n));
  EVP_CIPHER_CTX_ctrl(d, EVP_CTRL_GCM_SET_TAG, 16, tag.data());
  // The verdict on the whole file: a wrong key, header, ciphertext or tag shows up only here.
  const int ok = EVP_DecryptFinal_ex(d, out.data() + len, &fin);
  EVP_CIPHER_CTX_free(d);
  if (ok != 1) return std::nullopt;
  return out;
}

TEST(BackupFormat, FileBuiltFromThePartOpens) {
  struct Case {
    const char* pass;
    const char* plain;
    std::uint32_t iters;
  };
  // Covers ASCII, empty and non-ASCII passphrases; a count of 1000, stored as E8 03 00 00, also
  // shows whether the byte order is right.
  for (const Case& c : {Case{"pass", "{\"profile\":\"p\"}", 1}, Case{"", "", 2}, Case{"pässwörd", "x", 1000}}) {
    const Bytes f = reference_file(as_bytes(c.pass), as_bytes(c.plain), c.iters);
    auto r = open_with_passphrase(as_bytes(c.pass), f);
    ASSERT_TRUE(r.has_value()) << c.iters;
    EXPECT_EQ(to_string(*r), c.plain);
  }
}

TEST(BackupFormat, WrittenFileOpensByThePart) {
  // The default count is written here, so the reader must take it from the header, like the counts
  // of 1 and 3 below.
  const Bytes file = seal_with_passphrase(kPass, as_bytes("exported values"));
  auto r = reference_open(kPass, file);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(to_string(*r), "exported values");
  for (std::uint32_t n : {1u, 3u}) {
    const Bytes f = seal_with_passphrase_iters(kPass, as_bytes("n"), n);
    auto rn = reference_open(kPass, f);
    ASSERT_TRUE(rn.has_value()) << n;
    EXPECT_EQ(to_string(*rn), "n");
  }
}

TEST(Backup, LongPassphrase) {
  // Far longer than a hash block: HMAC hashes it first; both sides must agree.
  const std::string pass(100000, 'p');
  const Bytes f = seal_with_passphrase_iters(as_bytes(pass), as_bytes("long"), 2);
  auto r = reference_open(as_bytes(pass), f);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(to_string(*r), "long");
  // 99999 letters instead of 100000: Open here shows that the full length of the passphrase enters
  // the key.
  EXPECT_EQ(open_with_passphrase(as_bytes(pass.substr(1)), f).error(), CryptoError::Open);
}

}  // namespace
}  // namespace vtn
