// The fetchers against real HTTP and HTTPS servers on 127.0.0.1. Test names end in ".test"; the
// testing build connects those to the servers (TestNetwork), everything else goes through the
// same guard and connect-time check as in the program.
#include "core-fetch/fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_server.h"

namespace vtn {
namespace {

using testing::Request;
using testing::Response;
using testing::TestServer;
using Framing = Response::Framing;

constexpr std::string_view kToken = "tok-0123456789abcdef";
constexpr std::string_view kAssetOrigin = "https://assets.example.test";

// Built once and shared by all tests in the program. The static keeps the address given to https_
// valid, and net() trusts the CA of this same identity.
const testing::TlsIdentity& tls() {
  static const testing::TlsIdentity id = testing::make_tls_identity({"*.example.test"});
  return id;
}

std::string text(const Bytes& b) { return to_string(b); }

// Text for failure messages; gives the size alone because bodies here can run to megabytes.
std::string describe(const std::expected<Bytes, FetchError>& r) {
  return r ? "bytes(" + std::to_string(r->size()) + ")" : std::string(debug_name(r.error()));
}

// Two servers, plain and TLS, that answer through one handler_. A test assigns handler_, fetches
// with net(), then checks the result and the requests the servers recorded. handler_ is declared
// before the servers so that it exists before they start and outlives them.
class Fetch : public ::testing::Test {
 protected:
  // Returns a fresh value each time, so a test can alter its copy, for instance to drop the CA or
  // add resolve entries, without touching the others.
  TestNetwork net() const {
    TestNetwork n;
    n.http_port = http_.port();
    n.https_port = https_.port();
    n.ca_pem = tls().ca_pem;
    return n;
  }

  // Lists plain requests first and TLS requests after them, not in order of arrival, and covers
  // the whole test so far. Tests that mix schemes must count or sort. The trap server is not
  // included.
  std::vector<Request> requests() const {
    std::vector<Request> all = http_.requests();
    const std::vector<Request> secure = https_.requests();
    all.insert(all.end(), secure.begin(), secure.end());
    return all;
  }

  TestServer::Handler handler_ = [](const Request&) { return Response{}; };
  // Captures this rather than a copy of the handler, so an assignment to handler_ takes effect for
  // servers that are already running.
  TestServer http_{[this](const Request& r) { return handler_(r); }};
  TestServer https_{[this](const Request& r) { return handler_(r); }, &tls()};
  // Stands for an address that must never be reached.
  TestServer trap_{[](const Request&) {
    // A normal successful answer: if a fetch did get here, it would return a body and fail the
    // test's expectations as well as raise the connection count.
    Response r;
    r.body = "trap";
    return r;
  }};
};

// Success needs a 2xx status, and an empty 204 body is still a success. Runs the same table over
// both schemes.
TEST_F(Fetch, StatusDecidesOverHttpAndHttps) {
  handler_ = [](const Request& req) {
    Response r;
    if (req.target == "/ok") r.body = "%PDF-1.7 form";
    if (req.target == "/no-content") r.status = 204;
    // The comma operator puts both assignments under the one if.
    if (req.target == "/missing") r.status = 404, r.body = "not here";
    if (req.target == "/broken") r.status = 500, r.body = "oops";
    // Carries a Location that would lead to a good body, so the expected failure shows that 300 is
    // not followed.
    if (req.target == "/choices") r = testing::redirect(300, "/ok");
    // A redirect status without a Location has nowhere to go and must fail instead of returning
    // its empty body.
    if (req.target == "/moved-nowhere") r.status = 302;
    return r;
  };
  struct Case {
    const char* path;
    std::expected<std::string, FetchError> want;
  } const cases[] = {
      {"/ok", "%PDF-1.7 form"},
      {"/no-content", ""},
      {"/missing", std::unexpected(FetchError::RequestFailed)},
      {"/broken", std::unexpected(FetchError::RequestFailed)},
      {"/choices", std::unexpected(FetchError::RequestFailed)},
      {"/moved-nowhere", std::unexpected(FetchError::RequestFailed)},
  };
  for (const char* scheme : {"http", "https"}) {
    for (const Case& c : cases) {
      const std::string url = std::string(scheme) + "://files.example.test" + c.path;
      const auto got = fetch_public_url(url, net());
      // Settles whether there is a value before the branches below read either the value or the
      // error, since expected allows reading only the one it holds.
      ASSERT_EQ(got.has_value(), c.want.has_value()) << url << " gave " << describe(got);
      if (got) {
        EXPECT_EQ(text(*got), *c.want) << url;
      } else {
        EXPECT_EQ(got.error(), c.want.error()) << url;
      }
    }
  }
}

// The cap is inclusive: exactly MAX_DOWNLOAD_BYTES passes and one byte more fails. Chunked and
// close-delimited bodies announce no total, so for them the limit has to be enforced while bytes
// arrive.
TEST_F(Fetch, SizeCapOnBodiesWithAndWithoutLength) {
  struct Case {
    const char* scheme;
    Framing framing;
    std::uint64_t size;
    bool fits;
  } const cases[] = {
      {"http", Framing::Length, MAX_DOWNLOAD_BYTES, true},
      {"http", Framing::Length, MAX_DOWNLOAD_BYTES + 1, false},
      {"http", Framing::Chunked, MAX_DOWNLOAD_BYTES, true},
      {"http", Framing::Chunked, MAX_DOWNLOAD_BYTES + 1, false},
      {"http", Framing::Close, MAX_DOWNLOAD_BYTES, true},
      {"http", Framing::Close, MAX_DOWNLOAD_BYTES + 1, false},
      {"https", Framing::Chunked, MAX_DOWNLOAD_BYTES, true},
      {"https", Framing::Close, MAX_DOWNLOAD_BYTES + 1, false},
  };
  for (const Case& c : cases) {
    // c is captured by reference into cases, which lives as long as the fetches that use this
    // handler.
    handler_ = [&c](const Request&) {
      Response r;
      r.pattern_bytes = c.size;
      r.framing = c.framing;
      return r;
    };
    const std::string url = std::string(c.scheme) + "://big.example.test/form.pdf";
    const auto got = fetch_public_url(url, net());
    const std::string what = url + " framing " + std::to_string(static_cast<int>(c.framing)) + " size " + std::to_string(c.size);
    if (!c.fits) {
      ASSERT_FALSE(got) << what;
      EXPECT_EQ(got.error(), FetchError::TooLarge) << what;
      // The number is 25 * 1024 * 1024, written out so that a change of the limit or of the
      // wording shows up here.
      EXPECT_EQ(message(got.error()), "the file is larger than the 26214400 byte limit");
      continue;
    }
    ASSERT_TRUE(got) << what << " gave " << describe(got);
    ASSERT_EQ(got->size(), c.size) << what;
    // Counting gives one result per case where an expectation per byte would run, and could fail,
    // millions of times.
    std::uint64_t mismatches = 0;
    for (std::uint64_t i = 0; i < got->size(); ++i) mismatches += (*got)[i] != testing::pattern_byte(i);
    EXPECT_EQ(mismatches, 0u) << what;
  }
}

TEST_F(Fetch, AnnouncedLengthOverTheCapFailsBeforeTheBody) {
  // The server sends the head and then nothing: only a client that judges the head alone returns.
  handler_ = [](const Request&) {
    Response r;
    // One byte over the cap. A client that waited for the body would run into its time-out and
    // report RequestFailed, so TooLarge shows that the head decided.
    r.announced_length = MAX_DOWNLOAD_BYTES + 1;
    r.stall_after_head = true;
    return r;
  };
  for (const char* url : {"http://big.example.test/a.pdf", "https://big.example.test/a.pdf"}) {
    const auto got = fetch_public_url(url, net());
    ASSERT_FALSE(got) << url;
    EXPECT_EQ(got.error(), FetchError::TooLarge) << url;
  }
  // The same handler serves the asset fetcher, which must apply the same cap.
  const auto asset = fetch_app_asset("https://assets.example.test/app-assets/guide.mp4", kToken, kAssetOrigin, net());
  ASSERT_FALSE(asset);
  EXPECT_EQ(asset.error(), FetchError::TooLarge);
}

// Bytes marked as gzip must come back undecoded. The same two fetches also pin down which headers
// each fetcher sends.
TEST_F(Fetch, BodyComesBackAsSentWithTheRequestHeadersOfEachFetcher) {
  handler_ = [](const Request&) {
    Response r;
    r.headers.emplace_back("Content-Encoding", "gzip");
    // The length is given because the fourth byte is zero; built from the bare literal, the string
    // would stop after three bytes.
    r.body = std::string("\x1f\x8b\x08\x00raw", 7);
    return r;
  };
  // The fragment is there to show that it stays with the client: the recorded target is "/f.pdf".
  const auto pub = fetch_public_url("https://files.example.test/f.pdf#page=2", net());
  ASSERT_TRUE(pub) << describe(pub);
  EXPECT_EQ(text(*pub), std::string("\x1f\x8b\x08\x00raw", 7));
  const auto asset = fetch_app_asset("https://assets.example.test/app-assets/guide.mp4", kToken, kAssetOrigin, net());
  ASSERT_TRUE(asset) << describe(asset);

  // Both fetches use https, so the list holds one server's requests and index 0 is the public
  // fetch, 1 the asset fetch.
  const std::vector<Request> seen = requests();
  ASSERT_EQ(seen.size(), 2u);
  for (const Request& r : seen) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("user-agent"), "Veltrane/1.0.0");
    EXPECT_EQ(r.header("accept"), "*/*");
    EXPECT_FALSE(r.header("accept-encoding")) << "no content coding is asked for";
  }
  EXPECT_EQ(seen[0].target, "/f.pdf");
  EXPECT_EQ(seen[0].header("host"), "files.example.test");
  // The public fetcher must send neither asset header; the asset fetcher sends both to its own
  // origin.
  EXPECT_FALSE(seen[0].header("x-vtn-app"));
  EXPECT_FALSE(seen[0].header("origin"));
  EXPECT_EQ(seen[1].header("x-vtn-app"), std::string(kToken));
  EXPECT_EQ(seen[1].header("origin"), "app://veltrane");
}

// Hop n of a chain of `total` redirects sits on host hop<n>; the Location forms and statuses vary.
Response chain_hop(const Request& req) {
  int n = 0, total = 0;
  // Both numbers must be read; any other target gets a 404, which ends the fetch with an error.
  if (std::sscanf(req.target.c_str(), "/chain/%d/%d", &n, &total) != 2) return Response{.status = 404};
  if (n == total) return Response{.body = "end of chain"};
  static constexpr int kStatuses[] = {301, 302, 303, 307, 308};
  const std::string next = "hop" + std::to_string(n + 1) + ".example.test/chain/" + std::to_string(n + 1) + "/" +
                           std::to_string(total);
  const std::string location = n % 3 == 0 ? "https://" + next : n % 3 == 1 ? "//" + next : "http://" + next;
  return testing::redirect(kStatuses[n % 5], location);
}

// Four redirects mean five requests. In the second chain hop0 to hop4 are requested and hop4's
// redirect is refused, which adds five more: 10 in total, where following it would make 11.
TEST_F(Fetch, PublicFetcherFollowsFourRedirectsAndNotFive) {
  handler_ = chain_hop;
  const auto four = fetch_public_url("http://hop0.example.test/chain/0/4", net());
  ASSERT_TRUE(four) << describe(four);
  EXPECT_EQ(text(*four), "end of chain");
  EXPECT_EQ(requests().size(), 5u);

  const auto five = fetch_public_url("http://hop0.example.test/chain/0/5", net());
  ASSERT_FALSE(five);
  EXPECT_EQ(five.error(), FetchError::RequestFailed);
  EXPECT_EQ(requests().size(), 10u) << "the fifth redirect's target is never requested";
}

// The same boundary with the asset fetcher's larger limit: ten redirects take 11 requests, and the
// refused chain stops after hop0 to hop10, another 11.
TEST_F(Fetch, AssetFetcherFollowsTenRedirectsAndNotEleven) {
  handler_ = chain_hop;
  const auto ten = fetch_app_asset("https://hop0.example.test/chain/0/10", kToken, kAssetOrigin, net());
  ASSERT_TRUE(ten) << describe(ten);
  EXPECT_EQ(text(*ten), "end of chain");
  EXPECT_EQ(requests().size(), 11u);

  const auto eleven = fetch_app_asset("https://hop0.example.test/chain/0/11", kToken, kAssetOrigin, net());
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error(), FetchError::RequestFailed);
  EXPECT_EQ(requests().size(), 22u);
}

// The first six targets are other ways to reach this machine: 2130706433 is 127 * 16777216 + 1,
// and 0x7f.1 is the same address in hexadecimal short form. The rest have a wrong scheme or do not
// parse. A refused hop reports RequestFailed, unlike a refused starting URL, which has its own
// errors.
TEST_F(Fetch, PublicRedirectToRefusedTargetsContactsNothing) {
  const std::string trap = std::to_string(trap_.port());
  const std::string targets[] = {
      "http://127.0.0.1:" + trap + "/",
      "http://2130706433:" + trap + "/",
      "http://0x7f.1:" + trap + "/",
      "http://localhost:" + trap + "/",
      "http://127.0.0.1.:" + trap + "/",
      "http://[::ffff:127.0.0.1]:" + trap + "/",
      "file:///etc/passwd",
      "ftp://files.example.test/x",
      "http://[bad/",
  };
  for (const std::string& target : targets) {
    handler_ = [&target](const Request&) { return testing::redirect(302, target); };
    const auto got = fetch_public_url("http://files.example.test/start", net());
    ASSERT_FALSE(got) << target;
    EXPECT_EQ(got.error(), FetchError::RequestFailed) << target;
  }
  // Checked once after the loop, so it covers all targets together.
  EXPECT_EQ(trap_.connections(), 0u);
}

TEST_F(Fetch, AssetRedirectToLoopbackIsRefusedAtConnectTime) {
  // The asset fetcher follows redirects without the textual guard; the address check still holds.
  const std::string trap = std::to_string(trap_.port());
  handler_ = [&trap](const Request&) { return testing::redirect(307, "http://127.0.0.1:" + trap + "/steal"); };
  std::vector<std::string> refused;
  TestNetwork n = net();
  // The list must outlive the fetch that fills it. Its entry proves that the address check stopped
  // the connection; a mere connect failure would give the same error.
  n.refused = &refused;
  const auto got = fetch_app_asset("https://assets.example.test/app-assets/guide.mp4", kToken, kAssetOrigin, n);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), FetchError::RequestFailed);
  EXPECT_EQ(trap_.connections(), 0u);
  EXPECT_EQ(refused, std::vector<std::string>{"127.0.0.1:" + trap});
}

TEST_F(Fetch, PublicNameResolvingToLoopbackIsRefusedAtConnectTime) {
  const std::string trap = std::to_string(trap_.port());
  std::vector<std::string> refused;
  TestNetwork n = net();
  // Entries have curl's host:port:address form and hold for one port each: the trap's port for the
  // direct fetch, 80 for the redirect, whose URL names no port. The name itself looks public, so
  // the textual guard has no reason to refuse it.
  n.resolve = {"rebind.example:" + trap + ":127.0.0.1", "rebind.example:80:127.0.0.1"};
  n.refused = &refused;
  const auto pub = fetch_public_url("http://rebind.example:" + trap + "/form.pdf", n);
  ASSERT_FALSE(pub);
  EXPECT_EQ(pub.error(), FetchError::RequestFailed);
  // A public page that redirects there meets the same check.
  handler_ = [](const Request&) { return testing::redirect(302, "http://rebind.example/"); };
  const auto via_redirect = fetch_public_url("http://files.example.test/", n);
  ASSERT_FALSE(via_redirect);
  EXPECT_EQ(via_redirect.error(), FetchError::RequestFailed);

  EXPECT_EQ(trap_.connections(), 0u);
  // Exactly one refusal per fetch, in the order they were made.
  EXPECT_EQ(refused, (std::vector<std::string>{"127.0.0.1:" + trap, "127.0.0.1:80"}));
}

// Both fetchers check the URL they are given before any traffic, even the asset fetcher, whose
// redirects skip the textual guard. A local host gives HostNotAllowed; a scheme other than
// http(s), or none, gives InvalidUrl.
TEST_F(Fetch, TheGuardRefusesTheGivenUrlWithoutAnyRequest) {
  const std::string trap = std::to_string(trap_.port());
  struct Case {
    std::string url;
    FetchError want;
  } const cases[] = {
      {"http://127.0.0.1:" + trap + "/", FetchError::HostNotAllowed},
      {"http://[::1]:" + trap + "/", FetchError::HostNotAllowed},
      {"http://dev.localhost:" + trap + "/", FetchError::HostNotAllowed},
      {"ftp://files.example.test/", FetchError::InvalidUrl},
      {"files.example.test/form.pdf", FetchError::InvalidUrl},
  };
  for (const Case& c : cases) {
    const auto pub = fetch_public_url(c.url, net());
    ASSERT_FALSE(pub) << c.url;
    EXPECT_EQ(pub.error(), c.want) << c.url;
    const auto asset = fetch_app_asset(c.url, kToken, kAssetOrigin, net());
    ASSERT_FALSE(asset) << c.url;
    EXPECT_EQ(asset.error(), c.want) << c.url;
  }
  EXPECT_EQ(trap_.connections(), 0u);
  EXPECT_TRUE(requests().empty());
}

// Walks from the asset origin to another host, back to the asset origin, and on to the same host
// over plain http. The headers must be decided anew at every hop: dropped at the CDN, sent again
// on return, dropped for http.
TEST_F(Fetch, AssetTokenGoesOnlyToTheAssetOrigin) {
  handler_ = [](const Request& req) {
    const std::string host = req.header("host").value_or("");
    if (host == "assets.example.test" && req.target == "/start") return testing::redirect(302, "https://cdn.example.test/v");
    if (host == "cdn.example.test") return testing::redirect(302, "https://assets.example.test/final");
    if (host == "assets.example.test" && req.target == "/final") return testing::redirect(302, "http://assets.example.test/plain");
    return Response{.body = "video"};
  };
  // The origin is passed in capitals and with the default port, so it matches only if both sides
  // are normalised before they are compared.
  const auto got = fetch_app_asset("https://assets.example.test/start", kToken, "HTTPS://Assets.Example.test:443", net());
  ASSERT_TRUE(got) << describe(got);

  struct Seen {
    std::string where;
    bool token, origin;
  };
  std::vector<Seen> seen;
  for (const Request& r : requests()) {
    // Token and origin header are recorded separately, so that a hop which received just one of
    // them fails too.
    seen.push_back({r.header("host").value_or("") + r.target, r.header("x-vtn-app") == std::string(kToken),
                    r.header("origin") == "app://veltrane"});
  }
  // http://assets.example.test is another origin than https://assets.example.test.
  std::ranges::sort(seen, {}, &Seen::where);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].where, "assets.example.test/final");
  EXPECT_TRUE(seen[0].token && seen[0].origin);
  EXPECT_EQ(seen[1].where, "assets.example.test/plain");
  // Neither header may be present; the same host name over http is not enough.
  EXPECT_FALSE(seen[1].token || seen[1].origin);
  EXPECT_EQ(seen[2].where, "assets.example.test/start");
  EXPECT_TRUE(seen[2].token && seen[2].origin);
  EXPECT_EQ(seen[3].where, "cdn.example.test/v");
  EXPECT_FALSE(seen[3].token || seen[3].origin);
}

// Failures below the level of HTTP statuses all map to one error. The raw responses go out as
// written, without a head made by the server.
TEST_F(Fetch, TransportFailuresAreRequestFailed) {
  handler_ = [](const Request& req) {
    if (req.target == "/garbage") return Response{.raw = std::string("SSH-2.0-not-http\r\n\r\n")};
    // Promises 1000 bytes and delivers 7. The short body must be reported as a failure, not
    // returned as a complete file.
    if (req.target == "/cut") return Response{.raw = std::string("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial")};
    return Response{.body = "fine"};
  };
  EXPECT_EQ(fetch_public_url("http://files.example.test/garbage", net()).error(), FetchError::RequestFailed);
  EXPECT_EQ(fetch_public_url("http://files.example.test/cut", net()).error(), FetchError::RequestFailed);

  // A certificate that the client does not trust.
  TestNetwork untrusted = net();
  // Without the test CA the client has no reason to accept the server's certificate, so the fetch
  // must fail before any body is returned.
  untrusted.ca_pem.clear();
  EXPECT_EQ(fetch_public_url("https://files.example.test/ok", untrusted).error(), FetchError::RequestFailed);

  // Nobody listening.
  TestNetwork closed = net();
  {
    // Lends its port number and is destroyed at the end of the block, which leaves a port where
    // nothing listens.
    TestServer gone([](const Request&) { return Response{}; });
    closed.http_port = gone.port();
  }
  EXPECT_EQ(fetch_public_url("http://files.example.test/ok", closed).error(), FetchError::RequestFailed);
}

}  // namespace
}  // namespace vtn
