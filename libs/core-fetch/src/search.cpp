/*
 * Fetches a web search page and returns the links found in it. run_search builds the request URL
 * from the endpoint and the query, downloads the page through transfer and hands its text to
 * parse_search_results.
 */
#include "core-fetch/search.h"

#include "core-fetch/percent.h"
#include "core-text/utf8.h"
#include "transfer.h"

namespace vtn {
namespace {

constexpr std::string_view kSearchUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Veltrane";

std::expected<std::vector<SearchResult>, FetchError> run_search(std::string_view query, std::string_view endpoint,
                                                            const detail::TestHooks* hooks) {
  const auto address = search_request_url(endpoint, query);
  // A blank query is no error: it gives an empty list without any network access.
  if (!address) return std::vector<SearchResult>{};
  const auto url = fetch::parse_url(*address);
  if (!url || (url->scheme != "http" && url->scheme != "https")) return std::unexpected(FetchError::RequestFailed);
  detail::TransferPolicy policy;
  policy.timeout = std::chrono::seconds(20);
  policy.user_agent = kSearchUserAgent;
  // Redirect targets skip redirect_guard here and are limited by count alone, but transfer still
  // checks the address of each socket it opens.
  policy.redirects = detail::RedirectRule::Unguarded;
  policy.max_redirects = 10;
  const auto body = detail::transfer(*url, policy, hooks);
  // Every transfer error, TooLarge included, reaches the caller as RequestFailed.
  if (!body) return std::unexpected(FetchError::RequestFailed);
  return parse_search_results(utf8_lossy(to_string(*body)));
}

}  // namespace

std::optional<std::string> search_request_url(std::string_view endpoint, std::string_view query) {
  const std::string encoded = fetch::form_urlencode(trim_white_space(query));
  if (encoded.empty()) return std::nullopt;
  return std::string(endpoint) + "/html/?q=" + encoded;
}

std::expected<std::vector<SearchResult>, FetchError> search_web(std::string_view query, std::string_view endpoint) {
  return run_search(query, endpoint, nullptr);
}

#ifdef VTN_FETCH_TESTING
std::expected<std::vector<SearchResult>, FetchError> search_web(std::string_view query, std::string_view endpoint,
                                                                const TestNetwork& net) {
  return run_search(query, endpoint, &net);
}
#endif

}  // namespace vtn
