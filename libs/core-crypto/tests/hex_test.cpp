/*
 * Fixes the text form of 32-byte keys and byte strings by encoding known bytes and decoding both
 * good and near-miss text.
 */
#include "core-crypto/hex.h"

#include <gtest/gtest.h>

namespace vtn {
namespace {

TEST(Hex, EncodesLowerCaseAndDecodesEitherCase) {
  Key32 k{};
  // The last value is 31 * 8 + 1 = 249, so nothing wraps, and bytes from 0xa1 up supply letters
  // for the case check.
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 8 + 1);
  const std::string hex = hex_encode_32(k);
  EXPECT_EQ(hex.substr(0, 8), "01091119");
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex_decode_32(hex), k);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(hex_decode_32(upper), k);
  EXPECT_EQ(hex_encode_bytes(as_bytes(std::string_view("\xff\x00", 2))), "ff00");
}

TEST(Hex, RejectsAnythingButSixtyFourHexDigits) {
  const std::string good(64, 'a');
  // Four of these are still 64 characters long, so only their content can refuse them.
  for (const std::string& bad : {good.substr(1), good + "a", good.substr(1) + "\n", " " + good.substr(1),
                                 good.substr(1) + "g", std::string{}}) {
    EXPECT_FALSE(hex_decode_32(bad).has_value()) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace vtn
