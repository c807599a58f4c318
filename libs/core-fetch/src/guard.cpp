/*
 * Decides which hosts and addresses count as public. validate_public_url parses a URL and judges
 * its host as written, without resolving names, and redirect_guard repeats that test for the
 * target of a redirect. The two address predicates work on numeric IPs, so they can also judge
 * what a name resolved to.
 */
#include "core-fetch/guard.h"

namespace vtn {
namespace {

bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  for (const std::string_view p : prefixes) {
    if (s.starts_with(p)) return true;
  }
  return false;
}

bool host_allowed(const fetch::Url& url) {
  if (url.host->kind == fetch::Host::Kind::Ipv6) return is_public_ipv6(url.host->ipv6);
  std::string text = url.host_text();
  for (char& c : text) {
    // Setting bit 0x20 lowers an ASCII capital: 'A' is 0x41 and becomes 0x61.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  }
  // "localhost." and "printer.local." reach the same machines as the forms without the dot.
  std::string_view host = text;
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host == "localhost" || host == "0.0.0.0" || host.ends_with(".localhost")) return false;
  if (starts_with_any(host, {"127.", "10.", "192.168.", "169.254."})) return false;
  if (is_private_172_host(host)) return false;
  if (host.ends_with(".internal") || host.ends_with(".local")) return false;
  return true;
}

}  // namespace

std::expected<fetch::Url, FetchError> validate_public_url(std::string_view text) {
  auto url = fetch::parse_url(text);
  if (!url || (url->scheme != "http" && url->scheme != "https")) return std::unexpected(FetchError::InvalidUrl);
  if (!url->host || url->host->kind == fetch::Host::Kind::Empty) return std::unexpected(FetchError::InvalidUrl);
  if (!host_allowed(*url)) return std::unexpected(FetchError::HostNotAllowed);
  return std::move(*url);
}

bool is_private_172_host(std::string_view host) {
  if (!host.starts_with("172.")) return false;
  std::string_view rest = host.substr(4);
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view label = rest.substr(0, dot);
  if (label.starts_with('+')) label.remove_prefix(1);
  if (label.empty()) return false;
  unsigned value = 0;
  for (const char c : label) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Leaving as soon as the value passes 255 also keeps a long run of digits from overflowing it.
    if (value > 255) return false;
  }
  return value >= 16 && value <= 31;
}

RedirectAction redirect_guard(std::string_view next_url, std::span<const std::string> visited) {
  // transfer puts the start URL in visited first, so four redirects are followed and the fifth,
  // with five entries, stops.
  if (visited.size() > 4) return RedirectAction::Stop;
  return validate_public_url(next_url) ? RedirectAction::Follow : RedirectAction::Stop;
}

bool is_public_ipv4(std::uint32_t address) {
  const auto in = [&](std::uint32_t net, int bits) { return (address >> (32 - bits)) == (net >> (32 - bits)); };
  return !(in(0x00000000, 8) || in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12) ||
           in(0xC0A80000, 16) || in(0xA9FE0000, 16));
}

bool is_public_ipv6(const std::array<std::uint16_t, 8>& a) {
  const bool leading_zeros = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0 && a[4] == 0;
  if (leading_zeros && a[5] == 0 && a[6] == 0 && (a[7] == 0 || a[7] == 1)) return false;  // :: and ::1
  // IPv4-mapped addresses are refused as a block, whatever IPv4 address they carry.
  if (leading_zeros && a[5] == 0xFFFF) return false;                                       // ::ffff:0:0/96
  if ((a[0] & 0xFFC0) == 0xFE80) return false;                                              // fe80::/10
  if ((a[0] & 0xFE00) == 0xFC00) return false;                                              // fc00::/7
  return true;
}

}  // namespace vtn
