/*
 * Runs the web search end to end against local HTTP and HTTPS servers. Both servers answer through
 * one replaceable handler, so a test sets the reply, calls the search, then checks the results or
 * the requests the servers recorded.
 */
#include "core-fetch/search.h"

#include <gtest/gtest.h>

#include "support/test_server.h"

namespace vtn {
namespace {

using testing::Request;
using testing::Response;
using testing::TestServer;

// The host must fit the wildcard name in the test certificate below.
constexpr std::string_view kEndpoint = "https://search.example.test";

const testing::TlsIdentity& tls() {
  // Built on first use and kept until the program ends, so the pointer handed to each HTTPS server
  // stays valid.
  static const testing::TlsIdentity id = testing::make_tls_identity({"*.example.test"});
  return id;
}

// The first link is wrapped in a redirect address; the second title holds two bytes that are not
// valid UTF-8.
std::string results_page() {
  return "<html><body>\n"
         "<a rel=\"nofollow\" class=\"result__a\" "
         "href=\"//search.example/l/?uddg=https%3A%2F%2Fforms.example%2Fw9.pdf&amp;rut=1\">Form <b>W-9</b></a>\n"
         "<a rel=\"nofollow\" class=\"result__a\" href=\"https://tax.example/\">Tax \xFF\xFE forms</a>\n"
         "</body></html>\n";
}

class SearchWeb : public ::testing::Test {
 protected:
  TestNetwork net() const {
    TestNetwork n;
    n.http_port = http_.port();
    n.https_port = https_.port();
    n.ca_pem = tls().ca_pem;
    return n;
  }
  std::size_t request_count() const { return http_.requests().size() + https_.requests().size(); }

  // Declared before the servers so that it outlives them. They look it up through this on each
  // request, so assigning a new handler takes effect without a restart.
  TestServer::Handler handler_ = [](const Request&) { return Response{.body = results_page()}; };
  TestServer http_{[this](const Request& r) { return handler_(r); }};
  TestServer https_{[this](const Request& r) { return handler_(r); }, &tls()};
};

TEST_F(SearchWeb, SendsTheEncodedQueryAndParsesThePage) {
  const auto got = search_web(" w9 & tax\xE3\x80\x80", kEndpoint, net());
  ASSERT_TRUE(got) << debug_name(got.error());
  // Each invalid byte becomes its own U+FFFD, hence two in a row.
  const std::vector<SearchResult> want{{"Form W-9", "https://forms.example/w9.pdf"},
                                       {"Tax \xEF\xBF\xBD\xEF\xBF\xBD forms", "https://tax.example/"}};
  EXPECT_EQ(*got, want);

  const std::vector<Request> seen = https_.requests();
  ASSERT_EQ(seen.size(), 1u);
  // The ideographic space at the end is trimmed too; inner spaces become plus signs and & becomes
  // %26.
  EXPECT_EQ(seen[0].target, "/html/?q=w9+%26+tax");
  EXPECT_EQ(seen[0].header("host"), "search.example.test");
  EXPECT_EQ(seen[0].header("user-agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Veltrane");
}

TEST_F(SearchWeb, BlankQueryMakesNoRequest) {
  const auto got = search_web(" \t\xC2\xA0\n", kEndpoint, net());
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
  EXPECT_EQ(request_count(), 0u);
}

TEST_F(SearchWeb, FollowsRedirectsOfTheEndpoint) {
  handler_ = [](const Request& req) {
    // Redirects just the first host; the second gets the page, which ends the chain.
    if (req.header("host") == "search.example.test") return testing::redirect(302, "https://html.example.test/html/?q=x");
    return Response{.body = results_page()};
  };
  const auto got = search_web("x", kEndpoint, net());
  ASSERT_TRUE(got) << debug_name(got.error());
  EXPECT_EQ(got->size(), 2u);
}

TEST_F(SearchWeb, EveryFailureIsRequestFailed) {
  // The 404 row carries a valid results page, so the status alone must cause the failure. The
  // oversized row is one byte past the limit and sent chunked, so no length is announced up front.
  struct Case {
    const char* what;
    TestServer::Handler handler;
  } const cases[] = {
      {"status 404", [](const Request&) { return Response{.status = 404, .body = results_page()}; }},
      {"status 500", [](const Request&) { return Response{.status = 500}; }},
      {"redirect to ftp", [](const Request&) { return testing::redirect(302, "ftp://search.example.test/"); }},
      {"oversized page",
       [](const Request&) { return Response{.pattern_bytes = MAX_DOWNLOAD_BYTES + 1, .framing = Response::Framing::Chunked}; }},
  };
  for (const Case& c : cases) {
    handler_ = c.handler;
    const auto got = search_web("w9", kEndpoint, net());
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), FetchError::RequestFailed) << c.what;
  }
  EXPECT_EQ(search_web("w9", "file:///tmp", net()).error(), FetchError::RequestFailed);
}

}  // namespace
}  // namespace vtn
