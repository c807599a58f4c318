/*
 * Downloads one address into memory with libcurl, under a byte limit and a deadline that covers
 * the whole chain of redirects. http_get makes one request per hop and passes every address, the
 * first and each redirect target, through check_address before connecting. While a request runs,
 * on_body collects the pieces in a Transfer or stops the request, leaving the reason there.
 * http_get reads those flags before curl's own result code, because a stop made by on_body looks
 * to curl like a write error.
 */
#include "http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "core-result/pass_on.h"

namespace vtn::updater::detail {
namespace {

constexpr long kMaxRedirects = 5;

struct CurlFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStrFree {
  void operator()(char* s) const { curl_free(s); }
};
using CurlStr = std::unique_ptr<char, CurlStrFree>;

// A function-local static is initialised once even when threads arrive together. A failure is kept
// too: every later request in the process then reports that the client could not start.
bool curl_ready() {
  // curl_global_init must not race; the first request does it once for the process.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

bool is_loopback_host(std::string_view host) {
  return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

// The state of a single hop, shared between http_get and on_body through CURLOPT_WRITEDATA. It has
// to outlive curl_easy_perform.
struct Transfer {
  CURL* handle = nullptr;
  std::uint64_t max_bytes = 0;
  const std::function<void(std::uint64_t, std::optional<std::uint64_t>)>* on_progress = nullptr;
  Bytes body;
  bool too_large = false;
  long refused_status = 0;
};

std::optional<std::uint64_t> content_length(CURL* h) {
  curl_off_t length = -1;
  // curl reports -1 when the server sent no length, which becomes nullopt here.
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

// curl's write callback: returning anything other than `length` makes curl abort the transfer, so
// each `return 0` first records why.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 300 && status < 400) return length;  // a redirect: only its Location counts
  if (status < 200 || status > 299) {
    t.refused_status = status;  // an error page is never read
    return 0;
  }
  const auto announced = content_length(t.handle);
  // The announced size refuses a large file at its first piece; the running sum covers a missing
  // length. The limit itself is allowed: with 1000 allowed and 900 held, a piece of 100 is taken
  // and one of 101 refused.
  if ((announced && *announced > t.max_bytes) || t.body.size() + length > t.max_bytes) {
    t.too_large = true;
    return 0;
  }
  // The announced length has passed the limit check above, so a server cannot make this reserve
  // more than max_bytes.
  if (t.body.empty() && announced) t.body.reserve(static_cast<std::size_t>(*announced));
  t.body.insert(t.body.end(), reinterpret_cast<const std::uint8_t*>(data),
                reinterpret_cast<const std::uint8_t*>(data) + length);
  if (*t.on_progress) (*t.on_progress)(t.body.size(), announced);
  return length;
}

UpdateError too_large(const GetRequest& r) {
  return {UpdateErrc::TooLarge,
          std::string(r.what) + " is larger than the " + std::to_string(r.max_bytes) + " byte limit"};
}

}  // namespace

std::expected<void, UpdateError> check_address(std::string_view url, bool allow_loopback_http) {
  const std::unique_ptr<CURLU, CurlUrlFree> u(curl_url());
  const std::string text(url);
  // The length 4 is given because the literal contains a NUL, which would otherwise end the set
  // early. A NUL in the address has to be refused, since c_str() would have curl parse only the
  // part before it.
  if (!u || text.find_first_of(std::string_view("\r\n\0 ", 4)) != std::string::npos ||
      curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return std::unexpected(UpdateError{UpdateErrc::InvalidSetting, "the update address is not a URL"});
  }
  char* raw_scheme = nullptr;
  char* raw_host = nullptr;
  const bool got_scheme = curl_url_get(u.get(), CURLUPART_SCHEME, &raw_scheme, 0) == CURLUE_OK;
  // Takes ownership before the results are checked, so the string is freed on the early return as
  // well. After a failed call the pointer is still null, which unique_ptr accepts.
  const CurlStr scheme(raw_scheme);
  const bool got_host = curl_url_get(u.get(), CURLUPART_HOST, &raw_host, 0) == CURLUE_OK;
  const CurlStr host(raw_host);
  if (!got_scheme || !got_host) {
    return std::unexpected(UpdateError{UpdateErrc::InvalidSetting, "the update address is not a URL"});
  }
  const std::string_view s(scheme.get());
  if (s == "https") return {};
  if (s == "http" && allow_loopback_http && is_loopback_host(host.get())) return {};
  return std::unexpected(UpdateError{UpdateErrc::InsecureAddress, "the update address does not use https"});
}

std::expected<Bytes, UpdateError> http_get(const GetRequest& request) {
  const std::string what(request.what);
  const auto failed = [&](std::string_view why) {
    return std::unexpected(UpdateError{UpdateErrc::Network, "could not download " + what + ": " + std::string(why)});
  };
  if (!curl_ready()) return failed("the HTTP client could not start");
  const std::unique_ptr<CURL, CurlFree> handle(curl_easy_init());
  if (!handle) return failed("the HTTP client could not start");
  CURL* h = handle.get();

  // One deadline for all hops: with 30 seconds in total and 12 used by the first request, the next
  // gets about 18. The steady clock is not moved by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + request.deadline;
  // curl's limit is a signed 64-bit number, so a larger max_bytes is clamped instead of turning
  // negative.
  const auto max_size = static_cast<curl_off_t>(std::min<std::uint64_t>(request.max_bytes, INT64_MAX));
  std::string url(request.url);
  // Redirects are taken one by one so that each target is held to the address rule.
  for (long hops = 0;; ++hops) {
    if (auto ok = check_address(url, request.allow_loopback_http); !ok) return pass_on(ok);
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The check for zero matters: curl reads a timeout of 0 as no timeout, and less than one
    // millisecond left is cut down to 0.
    if (remaining.count() <= 0) return failed("the deadline passed");

    // A fresh Transfer for each hop, so no body or flag from a redirect answer reaches the next
    // request.
    Transfer t;
    t.handle = h;
    t.max_bytes = request.max_bytes;
    t.on_progress = &request.on_progress;
    // FOLLOWLOCATION stays off so that redirects come back to this loop. An empty PROXY also
    // overrides the proxy environment variables, NOSIGNAL keeps timeouts from using signals in a
    // threaded program, and without content decoding the bytes counted are those the server sent.
    const bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_PROXY, "") == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_USERAGENT, "Veltrane-updater") == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count())) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, max_size) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
                    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t) == CURLE_OK;
    if (!ok) return failed("the HTTP client could not be configured");

    const CURLcode rc = curl_easy_perform(h);
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) return std::unexpected(too_large(request));
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // A refused status explains the write error in `rc`, so a 404 is reported as HTTP 404 and not
    // as a failed transfer.
    if (t.refused_status != 0) status = t.refused_status;
    else if (rc != CURLE_OK) return failed(curl_easy_strerror(rc));

    char* location = nullptr;
    if (status >= 300 && status < 400 && curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr) {
      // `hops` counts the redirects already followed: five are taken, and a redirect in answer to
      // the sixth request fails.
      if (hops >= kMaxRedirects) return failed("too many redirects");
      // The string belongs to the curl handle, so it is copied before the handle is used again.
      url = location;  // already absolute: libcurl resolves it against the request's address
      continue;
    }
    // Also catches what on_body never saw or let through: an error answer without a body, and a
    // 3xx answer without a Location.
    if (status < 200 || status > 299) {
      return std::unexpected(UpdateError{UpdateErrc::HttpStatus, "the update server answered HTTP " +
                                                                     std::to_string(status) + " for " + what});
    }
    return std::move(t.body);
  }
}

}  // namespace vtn::updater::detail
