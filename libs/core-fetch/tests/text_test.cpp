/*
 * Checks form encoding, form parsing and the search address built from a query, comparing exact
 * strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core-fetch/percent.h"
#include "core-fetch/search.h"

namespace vtn::fetch {
namespace {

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
  // The empty piece between "&&" is dropped, a name without "=" gets an empty value, and only the
  // first "=" splits, so "d=e=f" yields "e=f".
  EXPECT_EQ(form_urlencoded_parse("a=1&&b=x+y%20z&c&=v&d=e=f"),
            (Pairs{{"a", "1"}, {"b", "x y z"}, {"c", ""}, {"", "v"}, {"d", "e=f"}}));
  // Malformed escapes stay as written, while the invalid byte from %FF becomes U+FFFD.
  EXPECT_EQ(form_urlencoded_parse("%zz=%4&u=%C3%A9%FF"), (Pairs{{"%zz", "%4"}, {"u", "\xC3\xA9\xEF\xBF\xBD"}}));
  EXPECT_EQ(form_urlencoded_parse(""), Pairs{});
}

TEST(SearchRequestUrl, TrimsEncodesAndSkipsEmptyQueries) {
  // The trailing bytes are U+3000, an ideographic space, so trimming goes beyond ASCII.
  EXPECT_EQ(search_request_url("https://search.example", " w9 & tax \xE3\x80\x80"),
            "https://search.example/html/?q=w9+%26+tax");
  EXPECT_EQ(search_request_url("https://search.example", " \t\xC2\xA0"), std::nullopt);
  EXPECT_EQ(search_request_url("https://search.example", ""), std::nullopt);
}

}  // namespace
}  // namespace vtn::fetch
