/*
 * Downloads a URL over HTTP(S) with libcurl, within a size limit and a time limit. transfer
 * follows redirects itself, one run_hop for each request, so that every new target can be judged
 * before it is contacted. Within a hop, libcurl calls back into open_checked_socket, on_header and
 * on_body; the last two record their verdict in a shared Hop, which run_hop turns into a
 * HopResult. One easy handle serves all hops, and one deadline covers them together.
 */
#include "transfer.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core-fetch/guard.h"
#include "core-text/ascii.h"
#include "core-text/utf8.h"

namespace vtn::detail {
namespace {

using Clock = std::chrono::steady_clock;

struct CurlCloser {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistCloser {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistCloser>;

// curl_slist_append returns the head of the grown list, or null with the old list intact. The old
// pointer is released before the reset because the new head already owns those nodes; a plain
// reset would free them.
bool append(Slist& list, const std::string& item) {
  curl_slist* grown = curl_slist_append(list.get(), item.c_str());
  if (!grown) return false;
  static_cast<void>(list.release());
  list.reset(grown);
  return true;
}

bool curl_ready() {
  // curl_global_init is not safe to race; the first fetch does it once for the process.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

bool is_redirect_status(long status) {
  // Other 3xx codes, such as 304, are not followed and count as failed.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view trim_http_space(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The header line still carries its line ending, so CR and LF are removed at the back as well.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// Digits only; a value too large to hold saturates, which is over any cap anyway.
std::optional<std::uint64_t> parse_content_length(std::string_view v) {
  if (v.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    // The bound leaves room for one more digit without wrapping. A saturated value lies above it
    // and so stays saturated for the remaining digits.
    n = n > UINT64_MAX / 10 - 1 ? UINT64_MAX : n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// Who may be connected to during one hop.
struct ConnectCheck {
  std::uint16_t exempt_loopback_port = 0;  // testing build only: the hop's override target
  std::vector<std::string>* refused = nullptr;
};

std::string describe(const curl_sockaddr& a) {
  char text[INET6_ADDRSTRLEN] = {};
  std::uint16_t port = 0;
  if (a.family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a.addr);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (a.family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a.addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    port = ntohs(in6->sin6_port);
  }
  return std::string(text) + ":" + std::to_string(port);
}

// Judges the numeric address that is about to be connected to; families other than IPv4 and IPv6
// are refused.
bool address_allowed(const curl_sockaddr& a, const ConnectCheck& check) {
  if (a.family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a.addr);
    // The socket address is in network byte order, while is_public_ipv4 expects host order.
    const std::uint32_t ip = ntohl(in->sin_addr.s_addr);
    if (check.exempt_loopback_port != 0 && ip == 0x7F000001 && ntohs(in->sin_port) == check.exempt_loopback_port) {
      return true;
    }
    return is_public_ipv4(ip);
  }
  if (a.family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a.addr);
    std::array<std::uint16_t, 8> pieces{};
    for (std::size_t i = 0; i < 8; ++i) {
      // Joins two bytes with the high one first, so FE 80 becomes the piece 0xFE80.
      pieces[i] = static_cast<std::uint16_t>((in6->sin6_addr.s6_addr[2 * i] << 8) | in6->sin6_addr.s6_addr[2 * i + 1]);
    }
    return is_public_ipv6(pieces);
  }
  return false;
}

curl_socket_t open_checked_socket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  const auto& check = *static_cast<const ConnectCheck*>(user);
  if (purpose != CURLSOCKTYPE_IPCXN || !address_allowed(*address, check)) {
    if (check.refused) check.refused->push_back(describe(*address));
    // Makes libcurl treat the socket as failed, so no connection to this address is attempted.
    return CURL_SOCKET_BAD;
  }
  // SOCK_CLOEXEC keeps the socket from leaking into programs that the process starts.
  return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

enum class HopEnd : std::uint8_t { Body, Redirect, Failed, TooLarge };

// State that run_hop shares with the two callbacks. Until a response head is judged, end stays
// Failed, so a hop that breaks off early counts as a failure.
struct Hop {
  CURL* handle = nullptr;
  std::uint64_t max_body = 0;
  HopEnd end = HopEnd::Failed;
  bool decided = false;  // the head was judged (or the body refused)
  std::optional<std::string> location;
  std::optional<std::uint64_t> content_length;
  Bytes body;
};

// Receives one header line per call. Returning anything but the full length makes libcurl abort,
// which is how redirects, bad statuses and oversized bodies end before any body is read.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (hop.decided) return length;  // trailers after a chunked body change nothing
  if (line.starts_with("HTTP/")) {  // a new response head (after an interim 1xx, say)
    hop.location.reset();
    hop.content_length.reset();
    return length;
  }
  // The blank line ends the head, so the status and the collected headers can now be judged
  // together.
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(hop.handle, CURLINFO_RESPONSE_CODE, &status);
    // An interim response is followed by another head, so nothing is decided yet.
    if (status >= 100 && status < 200) return length;
    hop.decided = true;
    // A redirect status without a Location header falls through to the next test and fails.
    if (is_redirect_status(status) && hop.location) {
      hop.end = HopEnd::Redirect;
      return 0;
    }
    if (status < 200 || status > 299) {
      hop.end = HopEnd::Failed;  // the body of a refused status is never read
      return 0;
    }
    if (hop.content_length && *hop.content_length > hop.max_body) {
      hop.end = HopEnd::TooLarge;
      return 0;
    }
    hop.end = HopEnd::Body;
    // The check above has capped this length at max_body, so a server cannot force a larger
    // allocation with the header alone.
    if (hop.content_length) hop.body.reserve(static_cast<std::size_t>(*hop.content_length));
    return length;
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trim_http_space(line.substr(colon + 1));
    if (equals_ignore_ascii_case(name, "location")) {
      // If a header is repeated, the last one wins. The value is repaired to valid UTF-8 before it
      // is parsed as a URL.
      hop.location = utf8_lossy(value);
    } else if (equals_ignore_ascii_case(name, "content-length")) {
      hop.content_length = parse_content_length(value);
    }
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t length = size * count;
  if (hop.end != HopEnd::Body) return 0;
  // Needed even after the Content-Length check, because that header can be absent, as with chunked
  // bodies. A body of exactly max_body bytes is accepted.
  if (hop.body.size() + length > hop.max_body) {
    hop.end = HopEnd::TooLarge;
    return 0;
  }
  hop.body.insert(hop.body.end(), reinterpret_cast<const std::uint8_t*>(data),
                  reinterpret_cast<const std::uint8_t*>(data) + length);
  return length;
}

// A line break in the value would let it start a header of its own. The length 3 is given so that
// NUL is part of the set.
bool header_value_safe(std::string_view v) { return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

struct HopResult {
  HopEnd end = HopEnd::Failed;
  std::string location;
  Bytes body;
};

// Performs one request without following redirects. Early returns hand back the default result,
// whose end is Failed.
HopResult run_hop(CURL* h, const fetch::Url& url, const TransferPolicy& policy, const TestHooks* hooks,
                  std::chrono::milliseconds remaining) {
  HopResult result;
  Slist headers;
  if (!append(headers, "Accept: */*")) return result;
  // The token goes out only if this hop's origin equals token_origin, and it is tested again on
  // every hop, so a redirect to another origin does not carry it along.
  if (!policy.token.empty() && url.origin() == policy.token_origin) {
    if (!header_value_safe(policy.token)) return result;
    if (!append(headers, "X-VTN-App: " + std::string(policy.token)) || !append(headers, "Origin: app://veltrane")) {
      return result;
    }
  }
  ConnectCheck check;
  Slist connect_to;
  Slist resolve;
#ifdef VTN_FETCH_TESTING
  if (hooks) {
    check.refused = hooks->refused;
    const std::string host = url.host_text();
    const std::uint16_t target = url.scheme == "https" ? hooks->https_port : hooks->http_port;
    if (host.ends_with(".test") && target != 0) {
      check.exempt_loopback_port = target;
      if (!append(connect_to, host + ":" + std::to_string(url.port_or_default()) + ":127.0.0.1:" + std::to_string(target))) {
        return result;
      }
    }
    for (const std::string& entry : hooks->resolve) {
      if (!append(resolve, entry)) return result;
    }
  }
#else
  static_cast<void>(hooks);
#endif

  Hop hop;
  hop.handle = h;
  hop.max_body = policy.max_body;
  const std::string target = url.href_without_fragment();
  const std::string user_agent(policy.user_agent);
  // libcurl reads a timeout of 0 as no limit, so the value is kept at 1 ms or more.
  const auto timeout_ms = static_cast<long>(std::max<std::int64_t>(1, remaining.count()));

  // Several options point at locals of this call, so each hop sets them anew before it performs.
  // Redirects stay off because transfer handles them, and the empty proxy string overrides proxy
  // settings from the environment, so that the socket check sees the real target. Content decoding
  // is off, which means that max_body counts the bytes as sent and the caller gets them still
  // encoded. If one option fails, the request is not made.
  bool ok = curl_easy_setopt(h, CURLOPT_URL, target.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_PROXY, "") == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent.c_str()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &check) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get()) == CURLE_OK &&
            curl_easy_setopt(h, CURLOPT_RESOLVE, resolve.get()) == CURLE_OK;
#ifdef VTN_FETCH_TESTING
  if (ok && hooks && !hooks->ca_pem.empty()) {
    // CURL_BLOB_COPY has libcurl keep its own copy of the data.
    curl_blob ca{const_cast<char*>(hooks->ca_pem.data()), hooks->ca_pem.size(), CURL_BLOB_COPY};
    ok = curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca) == CURLE_OK;
  }
#endif
  if (!ok) return result;

  const CURLcode rc = curl_easy_perform(h);
  // This comes before the look at rc, because a callback that stops the transfer on purpose makes
  // curl_easy_perform return an error. The recorded verdict is the true reason.
  if (hop.decided && hop.end != HopEnd::Body) {
    result.end = hop.end;
    // on_header sets Redirect only when a location is present, so the dereference is valid.
    if (hop.end == HopEnd::Redirect) result.location = std::move(*hop.location);
    return result;
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // A body cut short by a timeout or a lost connection is dropped here, not returned in part.
  if (rc != CURLE_OK || !hop.decided || status < 200 || status > 299) return result;
  result.end = HopEnd::Body;
  result.body = std::move(hop.body);
  return result;
}

}  // namespace

std::expected<Bytes, FetchError> transfer(const fetch::Url& start, const TransferPolicy& policy,
                                          const TestHooks* hooks) {
  // Fixed once at the start, so a chain of redirects cannot stretch the total time: each hop gets
  // only what is left.
  const auto deadline = Clock::now() + policy.timeout;
  if (!curl_ready()) return std::unexpected(FetchError::RequestFailed);
  const std::unique_ptr<CURL, CurlCloser> handle(curl_easy_init());
  if (!handle) return std::unexpected(FetchError::RequestFailed);

  fetch::Url current = start;
  // Holds the start URL from the outset, so its size is the number of redirects followed plus one.
  // Both redirect limits count on that.
  std::vector<std::string> visited{current.href()};
  while (true) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Less than a full millisecond rounds down to 0 and counts as expired.
    if (remaining.count() <= 0) return std::unexpected(FetchError::RequestFailed);
    HopResult hop = run_hop(handle.get(), current, policy, hooks, remaining);
    switch (hop.end) {
      case HopEnd::Body:
        return std::move(hop.body);
      case HopEnd::TooLarge:
        return std::unexpected(FetchError::TooLarge);
      case HopEnd::Failed:
        return std::unexpected(FetchError::RequestFailed);
      case HopEnd::Redirect:
        break;
    }
    // A redirect that is not followed leaves the 3xx as the final response, which fails.
    auto next = fetch::parse_url(hop.location, &current);
    // Without this test a redirect could lead to another scheme, even under the Unguarded rule.
    if (!next || (next->scheme != "http" && next->scheme != "https")) return std::unexpected(FetchError::RequestFailed);
    const std::string next_text = next->href();
    if (policy.redirects == RedirectRule::Guarded) {
      if (redirect_guard(next_text, visited) == RedirectAction::Stop) return std::unexpected(FetchError::RequestFailed);
      // The request goes to exactly what the guard accepted.
      auto accepted = validate_public_url(next_text);
      if (!accepted) return std::unexpected(FetchError::RequestFailed);
      next = std::move(*accepted);
    } else if (visited.size() > policy.max_redirects) {
      return std::unexpected(FetchError::RequestFailed);
    }
    visited.push_back(next_text);
    current = std::move(*next);
  }
}

}  // namespace vtn::detail
