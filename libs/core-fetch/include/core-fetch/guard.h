// The public-address guard: which URLs the fetchers may request and which addresses they may connect to.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core-fetch/fetch_error.h"
#include "core-fetch/url.h"

namespace vtn {

// Parses `text` as an absolute URL and accepts it when the scheme is http or https and the host is
// not loopback, unspecified, private, link-local, or a local-only name. Purely textual: nothing is
// resolved. The host is judged on its WHATWG serialization, so 2130706433, 0x7f.1 and 0177.0.0.1
// are all 127.0.0.1. A host's trailing dots are ignored by the tests ("localhost." is localhost),
// and names under .localhost are refused like localhost itself.
// InvalidUrl when it does not parse or is not http(s); HostNotAllowed for a refused host.
std::expected<fetch::Url, FetchError> validate_public_url(std::string_view text);

// True when `host` is "172." followed by a decimal label in 16..31 and a further ".".
bool is_private_172_host(std::string_view host);

enum class RedirectAction : std::uint8_t { Follow, Stop };

// The public fetcher's redirect policy. `visited` holds the URLs requested so far, the current one
// included, so the first redirect sees one. Stops once more than 4 are visited, or when the target
// fails validate_public_url.
RedirectAction redirect_guard(std::string_view next_url, std::span<const std::string> visited);

// Connect-time check of the address a connection is about to use (after name resolution), over
// the same ranges as the textual guard: 0.0.0.0/8, 127/8, 10/8, 172.16/12, 192.168/16, 169.254/16;
// ::, ::1, fe80::/10, fc00::/7, ::ffff:0:0/96.
bool is_public_ipv4(std::uint32_t address);
bool is_public_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace vtn
