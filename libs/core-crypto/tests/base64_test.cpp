#include "core-crypto/base64.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace vtn {
namespace {

TEST(Base64, RoundTripsEveryTailLength) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 5> cases{{
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string_view("\xff\xfe\x00", 3), "//4A"},
  }};
  for (const auto& [plain, encoded] : cases) {
    const Bytes bytes(plain.begin(), plain.end());
    EXPECT_EQ(base64_encode(bytes), encoded);
    const auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, bytes) << encoded;
  }
}

TEST(Base64, RefusesAnythingButTheCanonicalText) {
  constexpr std::array<std::string_view, 9> bad{
      "Zg",     // padding missing
      "Zg=",    // length not a multiple of four
      "Zh==",   // unused bits set
      "Zm9v\n", // white space
      "Zm 9v",  // white space inside
      "Z===",   // too much padding
      "Zg==Zg==",
      "Zm9-",   // URL-safe alphabet
      "Zm9_",
  };
  for (const auto text : bad) EXPECT_FALSE(base64_decode(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace vtn
