/*
 * Reduces addresses to comparable origin strings and matches them against kAppOrigin. scheme_of
 * splits off and checks the scheme, origin_of builds on it, and both judge_navigation and
 * check_caller rest their verdict on origin_of. An address without an origin is refused, except
 * for the two about: pages that navigation allows. No state is kept between calls.
 */
#include "origin.h"

#include <algorithm>
#include <cctype>

#include "core-text/ascii.h"
#include "frame/config.h"

namespace vtn::frame {
namespace {

bool is_scheme_char(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalpha(u)) return true;
  return !first && (std::isdigit(u) || c == '+' || c == '-' || c == '.');
}

}  // namespace

std::string scheme_of(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_char(uri[i], i == 0)) return {};
  }
  return ascii_lower(uri.substr(0, colon));
}

std::optional<std::string> origin_of(std::string_view uri) {
  const std::string scheme = scheme_of(uri);
  if (scheme.empty()) return std::nullopt;
  if (scheme == "blob") return origin_of(uri.substr(5));
  std::string_view rest = uri.substr(scheme.size() + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return std::nullopt;

  // The port follows the last ':' unless it sits inside an IPv6 literal's brackets.
  std::string_view host = authority;
  std::string_view port;
  // In "[::1]" a "]" follows the last colon, so there is no port; "[::1]:8080" splits into "[::1]"
  // and "8080".
  if (const auto colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  if (!std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c) != 0; })) return std::nullopt;
  if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) port = {};

  std::string out = scheme + "://" + ascii_lower(host);
  if (!port.empty()) out += ":" + std::string(port);
  return out;
}

Navigation judge_navigation(std::string_view uri, bool clicked) {
  const std::string scheme = scheme_of(uri);
  if (scheme == "about") {
    // Skips the six characters of "about:". Query and fragment do not count, so "about:blank#x" is
    // allowed.
    std::string_view what = uri.substr(6);
    what = what.substr(0, what.find_first_of("?#"));
    const std::string page = ascii_lower(what);
    return (page == "blank" || page == "srcdoc") ? Navigation::allow : Navigation::refuse;
  }
  const auto origin = origin_of(uri);
  if (origin && *origin == kAppOrigin) return Navigation::allow;
  if (clicked && origin && (scheme == "http" || scheme == "https")) return Navigation::open_external;
  return Navigation::refuse;
}

std::expected<void, std::string> check_caller(const Caller& caller) {
  if (!caller.from_our_view) return std::unexpected("command calls are answered only for the program's own window");
  if (const auto page = origin_of(caller.page_uri); !page || *page != kAppOrigin) {
    return std::unexpected("command calls are answered only for pages of " + std::string(kAppOrigin));
  }
  // A missing Origin header passes, but a present one must match, so "null" is refused.
  if (caller.origin_header && ascii_lower(*caller.origin_header) != kAppOrigin) {
    return std::unexpected("command calls are answered only for pages of " + std::string(kAppOrigin));
  }
  return {};
}

}  // namespace vtn::frame
