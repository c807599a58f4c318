// URL records by the WHATWG URL Standard's basic URL parser and serializer (UTF-8 only, no state
// override). Enough of the standard to read any absolute URL and to resolve redirect targets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-fetch/host.h"

namespace vtn::fetch {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;  // nothing for the scheme's default port
  bool has_opaque_path = false;
  std::vector<std::string> path;      // segments; one entry holding the whole path when opaque
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  // The full serialization ("href").
  std::string href() const;
  // What goes on the wire: the serialization without the fragment.
  std::string href_without_fragment() const;
  // The serialized host ("" when there is none).
  std::string host_text() const;
  // The port to connect to: the explicit one, else the scheme's default (0 when it has none).
  std::uint16_t port_or_default() const;
  // "scheme://host[:port]" for special schemes other than file; "null" otherwise.
  std::string origin() const;
};

// Parses `input` as an absolute URL, or relative to `base` when one is given.
// Invalid UTF-8 in `input` is read as U+FFFD. Nothing on failure.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

}  // namespace vtn::fetch
