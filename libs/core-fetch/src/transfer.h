// One GET with its redirect chain, on libcurl. Shared by the fetchers and the web search; each call
// owns its curl handle, and redirects are taken hop by hop here so that every target can be judged.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"
#include "core-fetch/fetch.h"
#include "core-fetch/fetch_error.h"
#include "core-fetch/url.h"

namespace vtn::detail {

#ifdef VTN_FETCH_TESTING
using TestHooks = TestNetwork;
#else
struct TestHooks {};
#endif

enum class RedirectRule : std::uint8_t {
  Guarded,    // redirect_guard decides
  Unguarded,  // any http(s) target, up to max_redirects
};

struct TransferPolicy {
  std::chrono::milliseconds timeout{0};  // one deadline for the whole chain, body included
  std::string_view user_agent;
  RedirectRule redirects = RedirectRule::Guarded;
  std::size_t max_redirects = 0;  // Unguarded only; Guarded has redirect_guard's limit
  std::string_view token;         // empty: no asset headers at all
  std::string token_origin;       // the only origin that gets the asset headers
  std::uint64_t max_body = MAX_DOWNLOAD_BYTES;
};

std::expected<Bytes, FetchError> transfer(const fetch::Url& start, const TransferPolicy& policy,
                                          const TestHooks* hooks);

}  // namespace vtn::detail
