/*
 * Turns each entry point into a checked URL plus a transfer policy, then leaves the network work
 * to detail::transfer. Validation comes first, and the parsed URL, not the caller's text, is what
 * gets passed on. The overloads taking a TestNetwork run the same code with it as hooks, while the
 * ordinary ones pass null.
 */
#include "core-fetch/fetch.h"

#include "core-fetch/guard.h"
#include "core-result/pass_on.h"
#include "transfer.h"

namespace vtn {
namespace {

constexpr std::string_view kUserAgent = "Veltrane/1.0.0";

std::expected<Bytes, FetchError> public_url(std::string_view url, const detail::TestHooks* hooks) {
  auto start = validate_public_url(url);
  if (!start) return pass_on(start);
  detail::TransferPolicy policy;
  policy.timeout = std::chrono::seconds(30);
  policy.user_agent = kUserAgent;
  policy.redirects = detail::RedirectRule::Guarded;
  return detail::transfer(*start, policy, hooks);
}

std::expected<Bytes, FetchError> app_asset(std::string_view url, std::string_view token, std::string_view token_origin,
                                           const detail::TestHooks* hooks) {
  auto start = validate_public_url(url);
  if (!start) return pass_on(start);
  detail::TransferPolicy policy;
  policy.timeout = std::chrono::seconds(60);
  policy.user_agent = kUserAgent;
  policy.redirects = detail::RedirectRule::Unguarded;
  policy.max_redirects = 10;
  policy.token = token;
  // Compared in serialized form, so "HTTPS://Assets.example.com:443" names the same origin.
  const auto origin = fetch::parse_url(token_origin);
  policy.token_origin = origin ? origin->origin() : std::string("null");
  // Text that does not parse and schemes without a usable origin both end as "null", which would
  // compare equal between unrelated URLs, so the token is dropped. With a token_origin of
  // "data:x", for example, the request still goes out, but without the token.
  if (policy.token_origin == "null") policy.token = {};
  return detail::transfer(*start, policy, hooks);
}

}  // namespace

std::expected<Bytes, FetchError> fetch_public_url(std::string_view url) { return public_url(url, nullptr); }

std::expected<Bytes, FetchError> fetch_app_asset(std::string_view url, std::string_view token,
                                                 std::string_view token_origin) {
  return app_asset(url, token, token_origin, nullptr);
}

#ifdef VTN_FETCH_TESTING
std::expected<Bytes, FetchError> fetch_public_url(std::string_view url, const TestNetwork& net) {
  return public_url(url, &net);
}

std::expected<Bytes, FetchError> fetch_app_asset(std::string_view url, std::string_view token,
                                                 std::string_view token_origin, const TestNetwork& net) {
  return app_asset(url, token, token_origin, &net);
}
#endif

}  // namespace vtn
