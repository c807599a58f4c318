/*
 * Pins down the text form of the lock record and the passphrase hash kept in it. Records pass
 * through lock_file_json and parse_lock_file, first as a round trip, then as hand-written JSON
 * that is either read or refused with a reason. hash_passphrase is compared with a digest chain
 * rebuilt here from sha256_hex, and hashes_equal is given near misses. The tests share only two
 * constants, so their order does not matter.
 */
#include "lock_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core-crypto/bytes.h"
#include "core-crypto/seal.h"

namespace vtn {
namespace {

// 64 characters is the length of a SHA-256 digest in hex. The two fill letters differ so that
// swapping salt and hash would show.
const std::string kSalt(64, 'a');
const std::string kHash(64, 'b');

TEST(LockFile, IsWrittenPrettyInFixedKeyOrder) {
  EXPECT_EQ(lock_file_json(LockFile{kSalt, kHash, 100000}),
            "{\n  \"salt\": \"" + kSalt + "\",\n  \"hash\": \"" + kHash + "\",\n  \"iters\": 100000\n}");
}

TEST(LockFile, ReadsWhatItWrites) {
  // 4294967295 is 2^32 - 1, the largest count that fits 32 bits; the refusal table below tries the
  // next number up.
  const LockFile record{kSalt, kHash, 4294967295u};
  EXPECT_EQ(parse_lock_file(lock_file_json(record)), record);
}

TEST(LockFile, ReadsKeysInAnyOrderAndIgnoresOthers) {
  // The `salt` and `hash` inside `extra` have the wrong types, so a reader that matched keys at
  // any depth would fail here.
  const auto r = parse_lock_file(R"({"iters":7,"extra":{"salt":1,"hash":[{"x":null}]},"hash":"h","salt":"s",
                                     "more":[1,2.5,"x",true,null]})");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, (LockFile{"s", "h", 7}));
}

struct BadRecord {
  const char* why;
  std::string text;
  std::string error_mentions;
};

TEST(LockFile, RefusesDamagedRecordsWithAReason) {
  // Each record has a single fault, so the message can only come from that one. The second `iters`
  // repeats the same value: a repeated key is refused even when both agree.
  const BadRecord cases[] = {
      {"missing iters", R"({"salt":"s","hash":"h"})", "missing key `iters`"},
      {"missing salt", R"({"hash":"h","iters":1})", "missing key `salt`"},
      {"missing hash", R"({"salt":"s","iters":1})", "missing key `hash`"},
      {"duplicate salt", R"({"salt":"s","salt":"t","hash":"h","iters":1})", "duplicate key `salt`"},
      {"duplicate iters", R"({"salt":"s","hash":"h","iters":1,"iters":1})", "duplicate key `iters`"},
      {"iters as a string", R"({"salt":"s","hash":"h","iters":"100000"})", "`iters`"},
      {"iters negative", R"({"salt":"s","hash":"h","iters":-1})", "`iters`"},
      {"iters above 32 bits", R"({"salt":"s","hash":"h","iters":4294967296})", "`iters`"},
      {"iters a fraction", R"({"salt":"s","hash":"h","iters":1.5})", "`iters`"},
      {"salt a number", R"({"salt":5,"hash":"h","iters":1})", "`salt`"},
      {"hash null", R"({"salt":"s","hash":null,"iters":1})", "`hash`"},
      {"hash an array", R"({"salt":"s","hash":["h"],"iters":1})", "`hash`"},
      {"not an object", R"(["s","h",1])", "object"},
      {"a bare string", R"("salt")", "object"},
      {"truncated", R"({"salt":"s","hash":"h","iters":1)", "not valid JSON"},
      {"trailing garbage", R"({"salt":"s","hash":"h","iters":1} x)", "not valid JSON"},
      {"empty", "", "not valid JSON"},
  };
  for (const auto& c : cases) {
    const auto r = parse_lock_file(c.text);
    ASSERT_FALSE(r.has_value()) << c.why;
    EXPECT_THAT(r.error(), ::testing::HasSubstr(c.error_mentions)) << c.why;
  }
}

TEST(LockFile, ErrorTextsDoNotQuoteTheRecord) {
  const std::string hash_text = "0123456789abcdef";
  // One text per way to fail: cut off before the closing brace, no `iters`, and `salt` given
  // twice.
  for (const std::string& text : {R"({"salt":")" + hash_text + R"(","hash":")" + hash_text + R"(" )",
                                  R"({"salt":")" + hash_text + R"(","hash":")" + hash_text + R"("})",
                                  R"({"salt":")" + hash_text + R"(","salt":")" + hash_text + R"("})"}) {
    const auto r = parse_lock_file(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_THAT(r.error(), ::testing::Not(::testing::HasSubstr(hash_text)));
  }
}

TEST(HashPassphrase, ChainsHexDigestsFromSaltZeroPassphrase) {
  const std::string salt = "5a1t";
  const std::string pass = "pass phrase \u00E9";
  // The zero byte is built by count because a "\0" literal would be appended as an empty string.
  const std::string first = sha256_hex(as_bytes(salt + std::string(1, '\0') + pass));
  // Later rounds hash the 64 hex characters of the previous digest, not its 32 raw bytes.
  const std::string second = sha256_hex(as_bytes(first));
  const std::string third = sha256_hex(as_bytes(second));
  // A count of 0 gives the same as 1, since the salted digest is itself the first round; 3
  // therefore means two more digests after it.
  EXPECT_EQ(hash_passphrase(salt, pass, 0), first);
  EXPECT_EQ(hash_passphrase(salt, pass, 1), first);
  EXPECT_EQ(hash_passphrase(salt, pass, 2), second);
  EXPECT_EQ(hash_passphrase(salt, pass, 3), third);
}

TEST(HashPassphrase, SeparatesSaltFromPassphrase) {
  // Joined without the zero byte, both pairs would hash the same "abc".
  EXPECT_NE(hash_passphrase("ab", "c", 1), hash_passphrase("a", "bc", 1));
}

TEST(HashesEqual, IsExactAndCaseSensitive) {
  const std::string h = hash_passphrase("s", "p", 1);
  std::string upper = h;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A digest made of digits alone would have no upper-case form, and the case check below would
  // then prove nothing.
  ASSERT_NE(upper, h);
  EXPECT_TRUE(hashes_equal(h, h));
  EXPECT_FALSE(hashes_equal(h, upper));
  EXPECT_FALSE(hashes_equal(h, h.substr(0, 63)));
  EXPECT_FALSE(hashes_equal(h, h + "0"));
}

}  // namespace
}  // namespace vtn
