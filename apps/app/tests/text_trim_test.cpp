#include "text_trim.h"

#include <gtest/gtest.h>

#include <string>

namespace vtn {
namespace {

struct TrimCase {
  const char* why;
  std::string in;
  std::string out;
};

TEST(TrimWhiteSpace, UsesTheUnicodeWhiteSpaceSet) {
  const TrimCase cases[] = {
      {"ascii", " \t\r\n\v\fpass word \t", "pass word"},
      {"no-break space and ideographic space", "\u00A0secret\u3000", "secret"},
      {"next line, ogham, en quad .. hair space", "\u0085\u1680\u2000\u200A x \u2009", "x"},
      {"line and paragraph separators, narrow no-break, math space", "\u2028\u2029\u202F\u205Fy", "y"},
      {"inner white space stays", "\u3000a\u00A0 b\u3000", "a\u00A0 b"},
      {"zero width space is not white space", "\u200Bz\u200B", "\u200Bz\u200B"},
      {"byte order mark is not white space", "\uFEFFz", "\uFEFFz"},
      {"mongolian vowel separator is not white space", "\u180Ez", "\u180Ez"},
      {"only white space", " \u00A0\u3000\t", ""},
      {"empty", "", ""},
      {"characters that end in a space-like byte are kept", "\u0120a\u0120", "\u0120a\u0120"},
      {"a broken sequence stops trimming on its side", "\xA0 a \xC2", "\xA0 a \xC2"},
      {"broken tail after white space", " \xE3\x80 a", "\xE3\x80 a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(trim_white_space(c.in)), c.out) << c.why;
  }
}

TEST(TrimWhiteSpace, KnowsEveryWhiteSpaceCodePoint) {
  int count = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_unicode_white_space(c) ? 1 : 0;
  EXPECT_EQ(count, 25);  // the size of the White_Space property
}

}  // namespace
}  // namespace vtn
