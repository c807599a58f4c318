#include "core-crypto/backup.h"

#include <gtest/gtest.h>

namespace vtn {
namespace {

const ByteView kPass = as_bytes("correct horse battery staple");

// A cheap file for tests that only look at framing.
Bytes cheap_file(ByteView plain) { return seal_with_passphrase_iters(kPass, plain, 1); }

void set_iterations(Bytes& f, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) f[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
}

TEST(Backup, RoundTripWithDefaultIterations) {
  const Bytes plain(1000, 0x42);
  const Bytes file = seal_with_passphrase(kPass, plain);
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

  auto wrong = open_with_passphrase(as_bytes("another passphrase"), file);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(), CryptoError::Open);
}

TEST(Backup, EmptyPlaintextAndEmptyPassphrase) {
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
  EXPECT_NE(Bytes(a.begin() + 40, a.end()), Bytes(b.begin() + 40, b.end()));
}

TEST(Backup, FramingByLength) {
  const Bytes good = cheap_file({});  // 56 bytes
  struct Case {
    std::size_t len;
    CryptoError want;
  };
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
    f[c.offset] ^= 0x01;
    auto r = open_with_passphrase(kPass, f);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), CryptoError::Open) << c.what;
  }
}

}  // namespace
}  // namespace vtn
