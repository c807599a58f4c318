/*
 * Table-driven checks of the ASCII helpers, weighted towards inputs just outside what each one
 * accepts. The tables hold range neighbours, cut-off escapes, bytes above 0x7F and empty strings.
 * The tests share no data, but the comparison test changes the process-wide locale and sets it to
 * "C" when done.
 */
#include "core-text/ascii.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <utility>
#include <vector>

namespace vtn {
namespace {

using namespace std::string_literals;

TEST(Ascii, HexDigitsAndCase) {
  // The neighbours of each digit range too: '/' ':' '@' 'G' '`' 'g'.
  const std::pair<char, int> digits[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10},  {'F', 15},
                                         {'/', -1}, {':', -1}, {'@', -1}, {'G', -1}, {'`', -1},  {'g', -1},
                                         {' ', -1}, {'\0', -1}, {'\xC1', -1}};
  for (const auto& [c, value] : digits) EXPECT_EQ(hex_digit_value(c), value) << c;
  // '[' and '@' differ from '{' and '`' only in bit 0x20, so setting that bit without a range
  // check would change them.
  EXPECT_EQ(ascii_lower("Content-TYPE @[`{ \xC4"), "content-type @[`{ \xC4");
}

TEST(Ascii, EqualsIgnoringAsciiCase) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"Content-Type", "content-type", true},
      {"POST", "post", true},
      {"%2E", "%2e", true},
      {"", "", true},
      {"post", "posts", false},
      {"a", "", false},
      // Latin-1 Ä and ä: only ASCII letters fold, whatever the locale.
      {"\xC4", "\xE4", false},
      {"[", "{", false},
  };
  // A failed setlocale returns null and leaves the locale as it was; the cases expect the same
  // results either way.
  std::setlocale(LC_ALL, "C.UTF-8");
  for (const Case& c : cases) EXPECT_EQ(equals_ignore_ascii_case(c.a, c.b), c.same) << c.a << " / " << c.b;
  std::setlocale(LC_ALL, "C");
}

TEST(Ascii, PercentDecodeTakesOnlyCompleteEscapes) {
  struct Case {
    std::string in, out;
  };
  // The expected "a\0b"s needs its suffix: built from a plain literal, the string would end at the
  // NUL. "%+4" shows that a sign does not count as a digit.
  const Case cases[] = {
      {"a%20b", "a b"},       {"%2F%2e%2E", "/.."}, {"%zz", "%zz"},   {"%4", "%4"},
      {"x%", "x%"},           {"%", "%"},           {"%+4", "%+4"},   {"a+b", "a+b"},
      {"%E2%80%94", "\xE2\x80\x94"}, {"%FF", "\xFF"}, {"a%00b", "a\0b"s}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode_bytes(c.in), c.out) << c.in;
}

TEST(Ascii, HexDecode) {
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_EQ(hex_decode("00fFa5"), (Bytes{0x00, 0xff, 0xa5}));
  EXPECT_EQ(hex_decode(""), Bytes{});
  // The first two fail on odd length; the others have even length and fail on a digit, "0x12" at
  // its 'x'.
  for (const char* bad : {"0", "abc", "0g", " 0", "0x12", "--"}) EXPECT_EQ(hex_decode(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vtn
