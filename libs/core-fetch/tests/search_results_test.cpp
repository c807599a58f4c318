/*
 * Checks how a search results page in HTML becomes a list of titles and addresses. Small helpers
 * build pages from hits and the matching expected lists, and a table feeds those pages, along with
 * hand-written fragments, to the parser. The cases cover which links match, how wrapped addresses
 * are unpacked, how titles are cleaned and where the list is cut off. The last test fixes the JSON
 * form of the results.
 */
#include "core-fetch/search_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vtn {
namespace {

using Results = std::vector<SearchResult>;

// One hit as the results page marks it up, followed by its snippet link (which is not a result).
std::string hit(std::string_view href, std::string_view title) {
  std::string s = "<div class=\"result results_links results_links_deep web-result\">\n";
  s += "  <h2 class=\"result__title\">\n";
  // Class stands before href and both use double quotes, the form the parser matches; the table
  // below shows other orders and quotes giving nothing. Both arguments go in unescaped, so a
  // caller writes &amp; itself.
  s += "    <a rel=\"nofollow\" class=\"result__a\" href=\"" + std::string(href) + "\">" + std::string(title) + "</a>\n";
  s += "  </h2>\n";
  s += "  <a class=\"result__snippet\" href=\"" + std::string(href) + "\">About this <b>form</b></a>\n";
  s += "</div>\n";
  return s;
}

std::string page(const std::vector<std::string>& hits) {
  std::string s = "<!DOCTYPE html>\n<html><head><title>w9 at Search</title></head>\n<body>\n";
  s += "<form action=\"/html/\" method=\"post\"><input name=\"q\" value=\"w9\"></form>\n";
  for (const std::string& h : hits) s += h;
  // A link with a class of its own, which must not turn up among the results.
  s += "<a class=\"result--more__btn\" href=\"/html/?q=w9&amp;s=30\">Next</a>\n</body></html>\n";
  return s;
}

// Numbers start at 1 and the strings must stay equal to those in numbered_results, as the ten-hit
// case compares the two.
std::string numbered_hits_page(int count) {
  std::vector<std::string> hits;
  for (int i = 1; i <= count; ++i) {
    hits.push_back(hit("https://forms" + std::to_string(i) + ".example/f.pdf", "Form " + std::to_string(i)));
  }
  return page(hits);
}

Results numbered_results(int count) {
  Results r;
  for (int i = 1; i <= count; ++i) r.push_back({"Form " + std::to_string(i), "https://forms" + std::to_string(i) + ".example/f.pdf"});
  return r;
}

// Titles are decoded before tags are stripped. "&amp;lt;b&amp;gt;" becomes "&lt;b&gt;", then
// "<b>", and vanishes; "x &lt; y and z &gt; w" becomes "x < y and z > w" and loses the part
// between the brackets, leaving two spaces. Entities such as &nbsp; and &#169; stay as written. In
// a uddg value, percent codes are decoded and a plus turns into a space, so "d+e" ends as "d e".
TEST(ParseSearchResults, Pages) {
  struct Case {
    const char* what;
    std::string page;
    Results want;
  } const cases[] = {
      {"empty page", "", {}},
      {"no result links", page({}), {}},
      {"plain links", page({hit("https://a.example/w9.pdf", "Form W-9"), hit("http://b.example/x", "B")}),
       {{"Form W-9", "https://a.example/w9.pdf"}, {"B", "http://b.example/x"}}},
      {"protocol-relative redirect wrapper",
       page({hit("//search.example/l/?uddg=https%3A%2F%2Fwww.irs.example%2Fpub%2Ffw9.pdf&amp;rut=8f2c", "W-9")}),
       {{"W-9", "https://www.irs.example/pub/fw9.pdf"}}},
      {"uddg on any http(s) address, first one wins",
       page({hit("https://r.example/go?x=1&amp;uddg=https%3A%2F%2Fa.example%2Fb%3Fc%3Dd+e&amp;uddg=https%3A%2F%2Fz", "R")}),
       {{"R", "https://a.example/b?c=d e"}}},
      {"&amp; in an unwrapped href", page({hit("https://a.example/?a=1&amp;b=2", "A")}),
       {{"A", "https://a.example/?a=1&b=2"}}},
      {"skipped targets do not count",
       page({hit("/html/?q=next", "Relative"), hit("mailto:forms@a.example", "Mail"), hit("ftp://f.example/w9.pdf", "Ftp"),
             hit("//search.example/l/?uddg=javascript%3Aalert(1)", "Script"), hit("https://ok.example/", "Ok")}),
       {{"Ok", "https://ok.example/"}}},
      {"entities in titles",
       page({hit("https://a.example/", "&lt;b&gt;Form&lt;/b&gt; W-9"),
             hit("https://b.example/", "&amp;lt;b&amp;gt;Double&amp;lt;/b&amp;gt;"),
             hit("https://c.example/", "Tom&#x27;s &quot;form&quot; &amp; Jerry&#39;s"),
             hit("https://d.example/", "A&nbsp;B &#169; &#x2014;"),
             hit("https://e.example/", "x &lt; y and z &gt; w")}),
       {{"Form W-9", "https://a.example/"},
        {"Double", "https://b.example/"},
        {"Tom's \"form\" & Jerry's", "https://c.example/"},
        {"A&nbsp;B &#169; &#x2014;", "https://d.example/"},
        {"x  w", "https://e.example/"}}},
      {"titles trimmed by Unicode white space, empty ones skipped",
       page({hit("https://a.example/", "\xC2\xA0 <b>Form</b>\t 1040 \xE3\x80\x80"),
             hit("https://b.example/", "<img src=\"logo.png\">"), hit("https://c.example/", " <b> </b> ")}),
       {{"Form\t 1040", "https://a.example/"}}},
      {"a line break inside the link text: no match",
       page({hit("https://a.example/", "Form\nW-9"), hit("https://b.example/", "B")}), {{"B", "https://b.example/"}}},
      {"a carriage return is ordinary text",
       page({hit("https://a.example/", "Form\rW-9")}), {{"Form\rW-9", "https://a.example/"}}},
      {"a tag broken over two lines before its >",
       "<a class=\"result__a\"\n   href=\"https://a.example/\"\n   data-x=\"1\"\n>Split</a>", {{"Split", "https://a.example/"}}},
      {"two on one line",
       "<a class=\"result__a\" href=\"https://a.example/\">A</a><a class=\"result__a\" href=\"https://b.example/\">B</a>",
       {{"A", "https://a.example/"}, {"B", "https://b.example/"}}},
      {"several classes, or href before class: no match",
       "<a class=\"result__a big\" href=\"https://a.example/\">A</a>\n"
       "<a href=\"https://b.example/\" class=\"result__a\">B</a>\n"
       "<a class='result__a' href=\"https://c.example/\">C</a>\n"
       "<a class=\"result__a\" href='https://d.example/'>D</a>",
       {}},
      {"an empty href does not stop a later href=\" in the same tag",
       "<a class=\"result__a\" href=\"\" data-href=\"https://a.example/\">A</a>", {{"A", "https://a.example/"}}},
      {"text runs to the first </a>", "<a class=\"result__a\" href=\"https://a.example/\">A <i>b</a> c</a>",
       {{"A b", "https://a.example/"}}},
      {"unterminated link", "<a class=\"result__a\" href=\"https://a.example/\">never closed", {}},
      {"unterminated href", "<a class=\"result__a\" href=\"https://a.example/>x</a>", {}},
      {"twelve hits give the first ten", numbered_hits_page(12), numbered_results(10)},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_search_results(c.page), c.want) << c.what;
}

TEST(ParseSearchResults, SkippedHitsDoNotCountTowardTen) {
  std::vector<std::string> hits;
  for (int i = 1; i <= 10; ++i) {
    // An image without text leaves an empty title once tags are stripped, so hits 3 and 7 are
    // skipped.
    const std::string title = (i == 3 || i == 7) ? "<img src=\"i.png\" alt=\"\">" : "Form " + std::to_string(i);
    hits.push_back(hit("https://forms" + std::to_string(i) + ".example/f.pdf", title));
  }
  const Results got = parse_search_results(page(hits));
  ASSERT_EQ(got.size(), 8u);
  // With hit 3 gone, index 2 holds the fourth hit.
  EXPECT_EQ(got[2].title, "Form 4");

  hits.push_back(hit("https://forms11.example/f.pdf", "Form 11"));
  hits.push_back(hit("https://forms12.example/f.pdf", "Form 12"));
  hits.push_back(hit("https://forms13.example/f.pdf", "Form 13"));
  const Results more = parse_search_results(page(hits));
  ASSERT_EQ(more.size(), 10u);
  // Thirteen hits less two skipped leave eleven usable ones; the tenth of those is Form 12, and
  // Form 13 falls past the cut.
  EXPECT_EQ(more.back().title, "Form 12");
}

TEST(ParseSearchResults, JsonKeepsKeyOrder) {
  const nlohmann::ordered_json j = Results{{"Form \"W-9\"", "https://a.example/?q=1"}, {"B", "https://b.example/"}};
  // Quotes inside a title are escaped, while slashes in the address stay plain.
  EXPECT_EQ(j.dump(), R"([{"title":"Form \"W-9\"","url":"https://a.example/?q=1"},{"title":"B","url":"https://b.example/"}])");
}

}  // namespace
}  // namespace vtn
