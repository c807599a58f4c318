/*
 * Narrows a UTF-8 view from both ends and returns a part of the same bytes, so the result lives
 * only as long as the caller's text. The front is walked forward with decode_at; the back is
 * walked with decode_before, which finds a lead byte and hands it to decode_at, so both ends
 * accept the same sequences.
 */
#include "text_trim.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vtn {

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// Decodes the well-formed UTF-8 sequence starting at `pos`, or nothing.
std::optional<Decoded> decode_at(std::string_view s, std::size_t pos) {
  const std::uint8_t lead = byte_at(s, pos);
  std::size_t len = 0;
  char32_t cp = 0;
  if (lead < 0x80) return Decoded{lead, 1};
  // 0xC0 and 0xC1 could start only overlong two-byte forms. Leaving them out here is why the
  // overlong test below needs just lengths 3 and 4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads up to s[pos + len - 1].
  if (pos + len > s.size()) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const std::uint8_t b = byte_at(s, pos + i);
    if ((b & 0xC0u) != 0x80u) return std::nullopt;
    // For U+3000 (E3 80 80) cp goes 0x3, 0xC0, 0x3000.
    cp = (cp << 6) | (b & 0x3Fu);
  }
  const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (overlong || surrogate || cp > 0x10FFFF) return std::nullopt;
  return Decoded{cp, len};
}

// The sequence that ends just before `end`, found by stepping back over continuation bytes.
std::optional<Decoded> decode_before(std::string_view s, std::size_t end) {
  std::size_t start = end;
  for (std::size_t back = 1; back <= 4 && back <= end; ++back) {
    start = end - back;
    if ((byte_at(s, start) & 0xC0u) != 0x80u) {
      auto d = decode_at(s, start);
      // The sequence must reach `end` exactly. In C2 A0 80 the lead byte decodes to two bytes, one
      // short of the end, so the stray 80 stops the trimming.
      if (d && start + d->length == end) return d;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto d = decode_at(text, begin);
    if (!d || !is_unicode_white_space(d->code_point)) break;
    begin += d->length;
  }
  std::size_t end = text.size();
  // Stopping at `begin` gives an empty view for text that is all white space.
  while (end > begin) {
    auto d = decode_before(text, end);
    if (!d || !is_unicode_white_space(d->code_point)) break;
    end -= d->length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vtn
