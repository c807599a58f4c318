// URL hosts by the WHATWG URL Standard's host parser: domains through UTS #46 (ICU), IPv4 in every
// number form the standard accepts, IPv6 with compression and embedded IPv4, opaque hosts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vtn::fetch {

struct Host {
  enum class Kind : std::uint8_t { Domain, Ipv4, Ipv6, Opaque, Empty };

  Kind kind = Kind::Empty;
  std::string name;                      // Domain (lower-case ASCII, xn-- labels) or Opaque text
  std::uint32_t ipv4 = 0;                // Ipv4
  std::array<std::uint16_t, 8> ipv6{};   // Ipv6, eight pieces

  // "93.184.216.34", "[2001:db8::1]", "example.com", or "" for an empty host.
  std::string serialize() const;
  friend bool operator==(const Host&, const Host&) = default;
};

// The host parser. `is_opaque` is true for URLs of non-special schemes. Nothing on failure.
std::optional<Host> parse_host(std::string_view input, bool is_opaque);

// The standard's pieces, exposed for tests and for the connect-time address check.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);  // without brackets
// UTS #46 ToASCII with the standard's options (non-strict); nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain_utf8);

}  // namespace vtn::fetch
