#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core-fetch/percent.h"
#include "core-fetch/search.h"
#include "core-fetch/text.h"

namespace vtn::fetch {
namespace {

using namespace std::string_view_literals;

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string_view in, out;
  } const cases[] = {
      {"plain ascii", "plain ascii"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xA9", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x92\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                          // truncated three-byte sequence: one
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},
      {"\xF0\x80\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong: four
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"nul\0in"sv, "nul\0in"sv},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

TEST(TrimWhiteSpace, UnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view in, out;
  } const cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0\xE3\x80\x80w-9 form\xE2\x80\xAF\xC2\x85", "w-9 form"},  // NBSP, ideographic, narrow NBSP, NEL
      {"\xE2\x80\x8Bzw\xE2\x80\x8B", "\xE2\x80\x8Bzw\xE2\x80\x8B"},     // zero-width space is not White_Space
      {"\xFF x \xFF", "\xFF x \xFF"},                                    // invalid bytes stop the trim
      {" \xC2", "\xC2"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(FormUrlencode, KeepsOnlyTheUnreservedFew) {
  struct Case {
    std::string_view in, out;
  } const cases[] = {
      {"w9 form & instructions", "w9+form+%26+instructions"},
      {"AZaz09*-._", "AZaz09*-._"},
      {"~!'()+=/?#%", "%7E%21%27%28%29%2B%3D%2F%3F%23%25"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"bad\xFF", "bad%EF%BF%BD"},
  };
  for (const Case& c : cases) EXPECT_EQ(form_urlencode(c.in), c.out) << c.in;
}

TEST(FormUrlencodedParse, SplitsDecodesAndKeepsOrder) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(form_urlencoded_parse("a=1&&b=x+y%20z&c&=v&d=e=f"),
            (Pairs{{"a", "1"}, {"b", "x y z"}, {"c", ""}, {"", "v"}, {"d", "e=f"}}));
  EXPECT_EQ(form_urlencoded_parse("%zz=%4&u=%C3%A9%FF"), (Pairs{{"%zz", "%4"}, {"u", "\xC3\xA9\xEF\xBF\xBD"}}));
  EXPECT_EQ(form_urlencoded_parse(""), Pairs{});
}

TEST(SearchRequestUrl, TrimsEncodesAndSkipsEmptyQueries) {
  EXPECT_EQ(search_request_url("https://search.example", " w9 & tax \xE3\x80\x80"),
            "https://search.example/html/?q=w9+%26+tax");
  EXPECT_EQ(search_request_url("https://search.example", " \t\xC2\xA0"), std::nullopt);
  EXPECT_EQ(search_request_url("https://search.example", ""), std::nullopt);
}

}  // namespace
}  // namespace vtn::fetch
