/*
 * Vets names before they are registered: each check returns nothing on success, or the text of the
 * first rule the name breaks.
 */
#include "names.h"
#include "text.h"

#include <algorithm>
#include <array>

namespace vtn::frame {

std::expected<void, std::string> check_scheme_name(std::string_view scheme) {
  static constexpr std::array<std::string_view, 13> kTaken = {"app",   "ipc",  "http", "https", "file",
                                                              "data",  "blob", "about", "javascript",
                                                              "ws",    "wss",  "ftp",  "resource"};
  // Emptiness is tested first because front() on an empty view is undefined. "9p" and "App" both
  // stop here.
  if (scheme.empty() || scheme.front() < 'a' || scheme.front() > 'z') {
    return std::unexpected(cat("scheme `", scheme, "` must begin with a lower-case letter"));
  }
  const bool valid = std::ranges::all_of(scheme, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
  if (!valid) return std::unexpected(cat("scheme `", scheme, "` may hold only a-z, 0-9, +, - and ."));
  // An exact match is enough, since upper-case spellings were refused above.
  if (std::ranges::find(kTaken, scheme) != kTaken.end()) {
    return std::unexpected(cat("scheme `", scheme, "` is reserved"));
  }
  return {};
}

std::expected<void, std::string> check_command_name(std::string_view name) {
  if (name.empty()) return std::unexpected("a command needs a name");
  // The two bounds drop control characters, spaces, DEL and non-ASCII bytes, whether char is
  // signed or not. "%" is out because "a%2Fb" would decode to "a/b".
  const bool valid = std::ranges::all_of(name, [](char c) {
    return c > ' ' && c < 0x7F && c != '/' && c != '?' && c != '#' && c != '%';
  });
  if (!valid) return std::unexpected(cat("command name `", name, "` holds a character a URL path would change"));
  return {};
}

}  // namespace vtn::frame
