// The two fetchers. Each call blocks its thread until the body is in memory or the call failed,
// builds its own HTTP client and drops it at the end: no connection, cookie or other state is
// shared between calls, so any number may run at once on worker threads.
//
// Every connection is limited to http and https, and the address it is about to use (after name
// resolution) must pass is_public_ipv4 / is_public_ipv6: a public name that resolves to a
// loopback or private address is refused like the address itself. Connections are direct; proxy
// settings of the environment are not used, since a proxy would hide the address.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core-crypto/bytes.h"
#include "core-fetch/fetch_error.h"

namespace vtn {

#ifdef VTN_FETCH_TESTING
// Only in the testing build of the library (target core-fetch-testing): how tests reach their own
// servers on 127.0.0.1 without weakening the guard.
struct TestNetwork {
  // Names ending in ".test" connect to 127.0.0.1 on these ports instead (http and https); those
  // connections alone are let through the connect-time check.
  std::uint16_t http_port = 0;
  std::uint16_t https_port = 0;
  // PEM of the certificate authority that signed the test server's certificate.
  std::string ca_pem;
  // Stand-ins for name resolution, "name:port:address"; connections to them get the normal check.
  std::vector<std::string> resolve;
  // Receives "address:port" of every connection the connect-time check refused.
  std::vector<std::string>* refused = nullptr;
};
#endif

// GET of a URL the user typed or picked. The URL must pass validate_public_url (its error comes back
// unchanged); at most 4 redirects, each target re-validated by redirect_guard; 30 s for the whole
// exchange across all hops; status 200-299 only; MAX_DOWNLOAD_BYTES on Content-Length and body.
std::expected<Bytes, FetchError> fetch_public_url(std::string_view url);

// GET of one of the application's own assets. The given URL must pass validate_public_url; redirects
// are followed without the guard, at most 10; 60 s in all; same status and size rules. The request
// carries X-VTN-App: `token` and Origin: app://veltrane only while it is addressed to
// `token_origin` ("https://assets.example.com", port when not the default): a redirect to any other
// origin goes without them.
std::expected<Bytes, FetchError> fetch_app_asset(std::string_view url, std::string_view token,
                                                 std::string_view token_origin);

#ifdef VTN_FETCH_TESTING
std::expected<Bytes, FetchError> fetch_public_url(std::string_view url, const TestNetwork& net);
std::expected<Bytes, FetchError> fetch_app_asset(std::string_view url, std::string_view token,
                                                 std::string_view token_origin, const TestNetwork& net);
#endif

}  // namespace vtn
