// The real time-outs, once: a server that sends the head and then stalls. All cases run at the same
// time, so the program takes about as long as the longest time-out (60 s).
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core-fetch/fetch.h"
#include "core-fetch/search.h"
#include "support/test_server.h"

namespace vtn {
namespace {

using testing::Request;
using testing::Response;
using testing::TestServer;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

struct Outcome {
  std::optional<FetchError> error;  // nothing: it succeeded
  Clock::duration took;
};

template <typename F>
std::future<Outcome> timed(F call) {
  return std::async(std::launch::async, [call] {
    const auto start = Clock::now();
    const auto result = call();
    return Outcome{result ? std::nullopt : std::optional<FetchError>(result.error()), Clock::now() - start};
  });
}

Response stalled() { return Response{.body = std::string(100, 'x'), .stall_after_head = true}; }

TEST(FetchTimeouts, StalledExchangesEndAtTheirDeadline) {
  const testing::TlsIdentity id = testing::make_tls_identity({"*.example.test"});
  const auto handler = [](const Request& req) {
    // Twenty seconds spent before the redirect count toward the same 30 s as the next hop.
    if (req.target == "/slow-redirect") return Response{.status = 302, .headers = {{"Location", "/stall"}}, .delay_before_head = seconds(20)};
    return stalled();
  };
  TestServer http(handler);
  TestServer https(handler, &id);
  TestNetwork net;
  net.http_port = http.port();
  net.https_port = https.port();
  net.ca_pem = id.ca_pem;

  struct Case {
    const char* what;
    std::future<Outcome> outcome;
    seconds limit;
  } cases[] = {
      {"public fetch", timed([&] { return fetch_public_url("http://files.example.test/stall", net); }), seconds(30)},
      {"public fetch across a redirect",
       timed([&] { return fetch_public_url("https://files.example.test/slow-redirect", net); }), seconds(30)},
      {"asset fetch",
       timed([&] { return fetch_app_asset("https://assets.example.test/stall", "tok", "https://assets.example.test", net); }),
       seconds(60)},
      {"web search", timed([&] { return search_web("w9", "https://search.example.test", net); }), seconds(20)},
  };
  for (Case& c : cases) {
    const Outcome o = c.outcome.get();
    EXPECT_EQ(o.error, FetchError::RequestFailed) << c.what;
    EXPECT_GE(o.took, c.limit - std::chrono::milliseconds(100)) << c.what;
    EXPECT_LT(o.took, c.limit + seconds(15)) << c.what;
  }
}

}  // namespace
}  // namespace vtn
