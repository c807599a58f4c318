#include "white_space.h"

#include <array>

namespace vtn {
namespace {

// The UTF-8 forms of every White_Space code point beyond ASCII.
constexpr std::array<std::string_view, 17> kWideWhiteSpace = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
};
constexpr std::array<std::string_view, 2> kWideWhiteSpaceRest = {"\xE2\x81\x9F", "\xE3\x80\x80"};

bool ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The byte length of a white-space character at the front (or back) of `s`; 0 when there is none.
std::size_t white_space_at(std::string_view s, bool at_front) {
  if (s.empty()) return 0;
  if (ascii_white_space(at_front ? s.front() : s.back())) return 1;
  auto matches = [&](std::string_view ws) { return at_front ? s.starts_with(ws) : s.ends_with(ws); };
  for (std::string_view ws : kWideWhiteSpace) {
    if (matches(ws)) return ws.size();
  }
  for (std::string_view ws : kWideWhiteSpaceRest) {
    if (matches(ws)) return ws.size();
  }
  return 0;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  while (std::size_t n = white_space_at(text, true)) text.remove_prefix(n);
  while (std::size_t n = white_space_at(text, false)) text.remove_suffix(n);
  return text;
}

}  // namespace vtn
