/*
 * Runs tables of inputs through the white-space and UTF-8 helpers and compares the results with
 * fixed expectations. Trimming is tested on whole strings, and the predicate behind the
 * white-space set by a sweep over the code points. The repair cases serve twice: their expected
 * text is checked directly, and whether it differs from the input tells what the validity check
 * must answer.
 */
#include "core-text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vtn {
namespace {

using namespace std::string_literals;

// Both texts are std::string rather than char pointers, so a case built with the s suffix can hold
// a NUL byte; why is printed when the case fails.
struct Case {
  const char* why;
  std::string in;
  std::string out;
};

TEST(TrimWhiteSpace, UsesTheUnicodeWhiteSpaceSet) {
  // Trimming has to go by characters, not bytes: U+0120 is encoded C4 A0, and its last byte equals
  // the code point of the no-break space, U+00A0.
  const Case cases[] = {
      {"ascii", " \t\r\n\v\fpass word \t", "pass word"},
      {"no-break space and ideographic space", "\u00A0secret\u3000", "secret"},
      {"next line, ogham, en quad .. hair space", "\u0085\u1680\u2000\u200A x \u2009", "x"},
      {"line and paragraph separators, narrow no-break, math space", "\u2028\u2029\u202F\u205Fy", "y"},
      {"mixed kinds at both ends", "\u3000 a b\u00A0\n\u2029", "a b"},
      {"inner white space stays", "\u3000a\u00A0 b\u3000", "a\u00A0 b"},
      {"nothing to trim", "x", "x"},
      {"zero width space is not white space", "\u200Bz\u200B", "\u200Bz\u200B"},
      {"byte order mark is not white space", "\uFEFFz", "\uFEFFz"},
      {"mongolian vowel separator is not white space", "\u180Ez", "\u180Ez"},
      {"only white space", " \u00A0\u3000\t\u0085", ""},
      {"empty", "", ""},
      {"characters that end in a space-like byte are kept", "\u0120a\u0120", "\u0120a\u0120"},
      {"a broken sequence stops trimming on its side", "\xA0 a \xC2", "\xA0 a \xC2"},
      {"a byte that starts nothing stops trimming", "\xFF x \xFF", "\xFF x \xFF"},
      {"broken tail after white space", " \xE3\x80 a", "\xE3\x80 a"},
      {"lone lead byte after white space", " \xC2", "\xC2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(trim_white_space(c.in)), c.out) << c.why;
  }
}

TEST(TrimWhiteSpace, KnowsEveryWhiteSpaceCodePoint) {
  int count = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_white_space(c) ? 1 : 0;
  EXPECT_EQ(count, 25);  // the size of the White_Space property
}

// Valid exactly when the lossy form is the input itself.
TEST(Utf8, LossyReplacesEachMaximalSubpartAndValidityIsStrict) {
  const std::string fffd = "\xEF\xBF\xBD";
  // A cut-off but so far valid prefix becomes one replacement: E2 82 before "A" gives one. In E0
  // 80 AF the 80 may not follow E0, so all three bytes are replaced singly. Literals such as
  // "\xFF" "b" are split because a hex escape would otherwise take the b as another digit.
  const Case cases[] = {
      {"ascii", "plain ascii", "plain ascii"},
      {"two, three and four byte characters", "plain é 東京 😀", "plain é 東京 😀"},
      {"nul inside", "nul\0in"s, "nul\0in"s},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"either side of the surrogates", "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},
      {"byte that starts nothing", "a\xFF" "b", "a" + fffd + "b"},
      {"cut after the lead of a 2-byte character", "a\xC3", "a" + fffd},
      {"its continuation at the start of the next range", "\xA9" "b", fffd + "b"},
      {"a 3-byte character missing one byte: one replacement", "\xE6\x9D", fffd},
      {"the same, followed by ascii", "\xE2\x82" "A", fffd + "A"},
      {"the two bytes left: one each", "\x9D\xB1", fffd + fffd},
      {"a 4-byte character missing one byte", "\xF0\x9F\x98", fffd},
      {"an encoded surrogate is not a prefix of anything", "\xED\xA0\x80", fffd + fffd + fffd},
      {"overlong 2-byte", "\xC0\xAF", fffd + fffd},
      {"overlong 3-byte", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"overlong 4-byte", "\xF0\x80\x80\x80", fffd + fffd + fffd + fffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"lead byte past F4", "\xF5", fffd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.why;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.why;
  }
}

}  // namespace
}  // namespace vtn
