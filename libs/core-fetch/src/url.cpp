/*
 * Turns URL text, alone or relative to a base, into a Url record and joins such a record back into
 * text. parse_url cleans the input with preprocess and then runs a state machine over its bytes; a
 * state that wants its successor to see the same byte steps p back, which cancels the loop's
 * increment. Pieces gather in one shared buffer until a delimiter shows what they were. Hosts are
 * handed to parse_host, and other components are percent-encoded as they are stored, so href,
 * href_without_fragment and origin can join them as they stand. Input that cannot be parsed gives
 * nullopt, with no partial record.
 */
#include "core-fetch/url.h"

#include <cstddef>

#include "core-fetch/percent.h"
#include "core-text/ascii.h"
#include "core-text/utf8.h"

namespace vtn::fetch {
namespace {

// Lies outside 0..255, so it cannot be confused with an input byte, and the character tests below
// are false for it.
constexpr int kEof = -1;

// What the byte at p is currently taken for. Relative and RelativeSlash dereference base
// unchecked, so they may be entered only on paths that have already found a base.
enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

// These take int rather than char so that kEof can be passed in directly.
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); }

// Gives nullopt for "file" and for unknown schemes. The parser uses it to drop a redundant port,
// port_or_default to put one back.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// Compares lower case only, which suffices because the parser lowers the scheme as it reads it.
// Special schemes treat a backslash as a slash in the parser and, apart from "file", must have a
// host.
bool special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// Accepts "C:" and the old spelling "C|"; the Path state turns the second into the first.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// The pair must end the text or be followed by a delimiter: "c:/x" and "c:" match, "c:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// A dot written as %2e counts as a dot, in either letter case, so an encoded spelling cannot slip
// past path normalisation.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignore_ascii_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignore_ascii_case(s, ".%2e") || equals_ignore_ascii_case(s, "%2e.") ||
         equals_ignore_ascii_case(s, "%2e%2e");
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
std::string preprocess(std::string_view raw) {
  const std::string utf8 = utf8_lossy(raw);
  // s is a view into utf8, which must stay alive and unchanged while s is in use. The trims
  // compare as unsigned char because bytes from 0x80 up could otherwise be negative and be cut off
  // as controls.
  std::string_view s = utf8;
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

}  // namespace

bool Url::is_special() const { return special_scheme(scheme); }

std::string Url::host_text() const { return host ? host->serialize() : std::string{}; }

std::uint16_t Url::port_or_default() const {
  if (port) return *port;
  return default_port(scheme).value_or(0);
}

std::string Url::origin() const {
  if (!is_special() || scheme == "file" || !host) return "null";
  std::string out = scheme + "://" + host_text();
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::string Url::href_without_fragment() const {
  std::string out = scheme + ":";
  // Tests for presence, not content: a file URL with an empty host still needs its "//".
  if (host) {
    out += "//";
    // A password without a user name is written as ":pw@".
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += host_text();
    if (port) out += ":" + std::to_string(*port);
  }
  // An opaque path is one string kept in the first element and is written without a leading slash.
  if (has_opaque_path) {
    out += path.empty() ? std::string{} : path.front();
  } else {
    if (!host && path.size() > 1 && path.front().empty()) out += "/.";
    for (const std::string& segment : path) out += "/" + segment;
  }
  // A query that is present but empty keeps its bare "?", and likewise "#" for the fragment in
  // href.
  if (query) out += "?" + *query;
  return out;
}

std::string Url::href() const {
  std::string out = href_without_fragment();
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<Url> parse_url(std::string_view raw_input, const Url* base) {
  const std::string input = preprocess(raw_input);
  // Signed, because p can be -1 for a moment and is compared with n at the end of every round.
  const auto n = static_cast<std::ptrdiff_t>(input.size());
  Url url;
  State state = State::SchemeStart;
  std::string buffer;
  // These flags are not reset between states: once a ':' has started the password, later
  // credential text belongs to it even after another '@'.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  std::ptrdiff_t p = 0;

  const auto at = [&](std::ptrdiff_t i) -> int {
    return i >= 0 && i < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : kEof;
  };
  // The text after the current byte, for one-byte lookahead; from_pointer below includes the
  // current byte.
  const auto remaining = [&]() -> std::string_view {
    return p + 1 < n ? std::string_view(input).substr(static_cast<std::size_t>(p + 1)) : std::string_view{};
  };
  const auto from_pointer = [&]() -> std::string_view {
    return p < n ? std::string_view(input).substr(static_cast<std::size_t>(p)) : std::string_view{};
  };
  const auto copy_authority = [&](const Url& b) {
    url.username = b.username;
    url.password = b.password;
    url.host = b.host;
    url.port = b.port;
  };

  // Runs one round past the last byte, with c equal to kEof, so that the current state can store
  // what it has gathered.
  for (;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer.push_back(lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;

      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(lower(c));
        } else if (c == ':') {
          // A moved-from string has an unspecified value, so the clear is what guarantees an empty
          // buffer for the next state.
          url.scheme = std::move(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (url.is_special() && base && base->scheme == url.scheme) {
            // With a base of the same special scheme, "http:x" is read as relative to that base.
            state = State::SpecialRelativeOrAuthority;
          } else if (url.is_special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (!remaining().empty() && remaining().front() == '/') {
            // The slash was seen by lookahead, so p moves onto it and the next round starts behind
            // it.
            state = State::PathOrAuthority;
            ++p;
          } else {
            url.has_opaque_path = true;
            // Creates the single element that OpaquePath appends to through front().
            url.path.assign(1, std::string{});
            state = State::OpaquePath;
          }
        } else {
          // No ':' ended the run, so it was no scheme, as in "a/b". Reading restarts at the first
          // byte: p becomes -1 and the loop raises it to 0.
          buffer.clear();
          state = State::NoScheme;
          p = -1;
        }
        break;

      case State::NoScheme:
        // Without a base, relative text has no meaning, and a base with an opaque path has no
        // segments to resolve against, so it accepts just a fragment such as "#top".
        if (!base || (base->has_opaque_path && c != '#')) return std::nullopt;
        if (base->has_opaque_path && c == '#') {
          url.scheme = base->scheme;
          url.has_opaque_path = true;
          url.path = base->path;
          url.query = base->query;
          url.fragment = std::string{};
          state = State::Fragment;
        } else if (base->scheme != "file") {
          state = State::Relative;
          --p;
        } else {
          state = State::File;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && !remaining().empty() && remaining().front() == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        url.scheme = base->scheme;
        if (c == '/' || (url.is_special() && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          // Starts from the base and then removes what the input replaces. Empty input changes
          // nothing more and yields the base without its fragment.
          copy_authority(*base);
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string{};
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string{};
            state = State::Fragment;
          } else if (c != kEof) {
            // A new path also discards the base's query and last segment: "d" against "/a/b?q"
            // becomes "/a/d".
            url.query.reset();
            shorten_path(url);
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (url.is_special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          // One slash keeps the base's authority but starts from an empty path.
          copy_authority(*base);
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        if (c == '/' && !remaining().empty() && remaining().front() == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::SpecialAuthorityIgnoreSlashes;
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // An earlier '@' turned out to belong to the credentials, so it is put back in encoded
          // form. The last '@' before the host is the one that separates.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (const char ch : buffer) {
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_byte(password_token_seen ? url.password : url.username, static_cast<unsigned char>(ch),
                                EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Host:
        // Colons inside brackets belong to an IPv6 address: in "[::1]:80" the last one alone
        // starts the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !url.is_special());
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
          --p;
          if (url.is_special() && buffer.empty()) return std::nullopt;
          auto host = parse_host(buffer, !url.is_special());
          if (!host) return std::nullopt;
          url.host = std::move(*host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (is_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (const char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Checked after each digit, so the value stays below 655360 and cannot overflow,
              // however many digits follow.
              if (port > 65535) return std::nullopt;
            }
            // A scheme without a default compares unequal here, so its port is kept.
            if (default_port(url.scheme) == port) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;

      case State::File:
        url.scheme = "file";
        // Present but empty, unlike an absent host; a file base or FileHost may replace it below.
        url.host = fetch::Host{};
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string{};
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string{};
            state = State::Fragment;
          } else if (c != kEof) {
            url.query.reset();
            // A drive letter makes the input absolute, so the base's path is dropped as a whole
            // instead of losing one segment.
            if (!starts_with_windows_drive_letter(from_pointer())) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(from_pointer()) && !base->path.empty() &&
                is_normalized_windows_drive_letter(base->path[0])) {
              url.path.push_back(base->path[0]);
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // The drive-letter quirk: the buffer is kept and becomes the first path segment.
            state = State::Path;
          } else if (buffer.empty()) {
            url.host = fetch::Host{};
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) return std::nullopt;
            if (host->kind == fetch::Host::Kind::Domain && host->name == "localhost") host = fetch::Host{};
            url.host = std::move(*host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        if (url.is_special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query = std::string{};
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string{};
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;

      case State::Path:
        if (c == kEof || c == '/' || (url.is_special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (url.is_special() && c == '\\');
          // When a dot segment ends the path, an empty segment takes its place to keep the
          // trailing slash: "/a/b/.." and "/a/." both become "/a/". Followed by a slash, "." adds
          // nothing.
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            // buffer[1] exists because the check requires exactly two characters. Only the first
            // segment is treated as a drive.
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query = std::string{};
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string{};
            state = State::Fragment;
          }
        } else {
          percent_encode_byte(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          url.query = std::string{};
          state = State::Query;
        } else if (c == '#') {
          url.fragment = std::string{};
          state = State::Fragment;
        } else if (c != kEof) {
          percent_encode_byte(url.path.front(), static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#' || c == kEof) {
          const EncodeSet set = url.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query;
          // Every transition into Query first sets url.query to an empty string, and those into
          // Fragment do the same for url.fragment; the dereferences here and below depend on it.
          for (const char ch : buffer) percent_encode_byte(*url.query, static_cast<unsigned char>(ch), set);
          buffer.clear();
          if (c == '#') {
            url.fragment = std::string{};
            state = State::Fragment;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Fragment:
        if (c != kEof) percent_encode_byte(*url.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
        break;
    }
    // A state that stepped back on kEof leaves p at n - 1, so the loop continues and its successor
    // sees kEof as well.
    if (p >= n) break;
  }
  return url;
}

}  // namespace vtn::fetch
