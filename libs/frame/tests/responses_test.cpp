#include "responses.h"

#include <gtest/gtest.h>

namespace vtn::frame {
namespace {

std::string text_of(const std::vector<std::uint8_t>& body) { return {body.begin(), body.end()}; }

// Names are compared with exact letter case and the first match wins, so the tests also fix how
// header names are spelled. An absent header gives nothing, which keeps it distinct from an empty
// value.
std::optional<std::string> header_of(const HttpResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return std::nullopt;
}

TEST(AssetPath, MapsTheRootToTheStartPageAndDecodes) {
  struct Case {
    const char* request;
    std::optional<std::string> path;
  };
  // `%20` becomes a space, while `%00` would put a NUL byte into the path, so that request gets no
  // path.
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-1a2b3c4d.js", "/assets/index-1a2b3c4d.js"},
      {"/docs/my%20file.png", "/docs/my file.png"},
      {"/a%00b", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_path(c.request, "index.html"), c.path) << c.request;
}

TEST(AssetResponse, ServesTheAssetUnderThePolicy) {
  const std::string csp = "default-src 'self'; script-src 'self' 'sha256-abc='";
  const auto found = asset_response(Asset{{'<', 'p', '>'}, "text/html"}, csp);
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.content_type, "text/html");
  EXPECT_EQ(text_of(found.body), "<p>");
  EXPECT_EQ(header_of(found, "Content-Security-Policy"), csp);

  const auto missing = asset_response(std::nullopt, csp);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(header_of(missing, "Content-Security-Policy"), csp);

  // An empty type falls back to the generic byte type, and an empty policy leaves the header out
  // instead of sending it empty.
  const auto untyped = asset_response(Asset{{1, 2}, ""}, "");
  EXPECT_EQ(untyped.content_type, "application/octet-stream");
  EXPECT_FALSE(header_of(untyped, "Content-Security-Policy"));
}

TEST(CallResponse, IsReadableByOurOriginAndNeverCached) {
  const auto r = call_response(Reply::json(R"({"a":1})"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_EQ(text_of(r.body), R"({"a":1})");
  EXPECT_EQ(header_of(r, "Access-Control-Allow-Origin"), "app://localhost");
  EXPECT_EQ(header_of(r, "Cache-Control"), "no-store");

  const auto raw = call_response(Reply::bytes({0, 255}));
  EXPECT_EQ(raw.content_type, "application/octet-stream");
  EXPECT_EQ(raw.body, (std::vector<std::uint8_t>{0, 255}));

  const auto rejected = call_response(Reply::rejection("locked — unlock the app first"));
  EXPECT_EQ(rejected.status, 400);
  EXPECT_EQ(text_of(rejected.body), "\"locked — unlock the app first\"");
}

TEST(PreflightResponse, AllowsPostWithAContentTypeFromOurOrigin) {
  const auto r = preflight_response();
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(header_of(r, "Access-Control-Allow-Origin"), "app://localhost");
  EXPECT_EQ(header_of(r, "Access-Control-Allow-Methods"), "POST");
  EXPECT_EQ(header_of(r, "Access-Control-Allow-Headers"), "Content-Type");
}

TEST(SchemeHeaders, LetOurPagesReadTheAnswerUnlessTheHandlerChose) {
  const auto added = scheme_headers({{"X-Size", "3"}});
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1], (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "app://localhost"}));

  const Headers own = {{"access-control-allow-origin", "*"}};
  // The lower-case name must count as the handler's choice; a case-sensitive check would append a
  // second header and the lists would differ.
  EXPECT_EQ(scheme_headers(own), own);
}

TEST(JsonString, EscapesAndRepairsText) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"Command x not found", R"("Command x not found")"},
      {"say \"hi\"\n\\", R"("say \"hi\"\n\\")"},
      {"tab\tbell\x07", R"("tab\tbell\u0007")"},
      {"bad \xff byte", "\"bad \xEF\xBF\xBD byte\""},
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vtn::frame
