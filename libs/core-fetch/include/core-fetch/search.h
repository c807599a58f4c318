// The web search: one request to the results endpoint, read with parse_search_results.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-fetch/fetch.h"
#include "core-fetch/fetch_error.h"
#include "core-fetch/search_results.h"

namespace vtn {

// `endpoint` (an origin such as "https://search.example.com") followed by "/html/?q=" and the query,
// trimmed of Unicode white space and form-encoded ("a b&c" -> "a+b%26c"). Nothing when the encoded
// query is empty: there is nothing to search for.
std::optional<std::string> search_request_url(std::string_view endpoint, std::string_view query);

// GET of search_request_url; an empty query gives an empty list without a request. 20 s in all,
// redirects followed without the address guard (at most 10, http and https only), status 200-299
// only, and the body, read as UTF-8 with U+FFFD for invalid bytes, goes to parse_search_results.
// A body over MAX_DOWNLOAD_BYTES is refused rather than held. Every failure is RequestFailed.
std::expected<std::vector<SearchResult>, FetchError> search_web(std::string_view query, std::string_view endpoint);

#ifdef VTN_FETCH_TESTING
std::expected<std::vector<SearchResult>, FetchError> search_web(std::string_view query, std::string_view endpoint,
                                                                const TestNetwork& net);
#endif

}  // namespace vtn
