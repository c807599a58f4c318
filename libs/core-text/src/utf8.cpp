/*
 * Scans UTF-8 one sequence at a time. sequence_at is the single judge of what is well formed: a
 * positive result is a length to accept, a negative one a length to replace or a reason to stop.
 * It never returns 0, so the loops that step by its result always advance. decode does no checking
 * of its own and must only be given a sequence that sequence_at accepted.
 */
#include "core-text/utf8.h"

#include <cstddef>
#include <cstdint>

namespace vtn {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Lead {
  std::size_t len = 0;  // 0: not a lead byte
  std::uint8_t lo = 0x80;
  std::uint8_t hi = 0xBF;  // bounds of the second byte; they rule out overlongs, surrogates and > U+10FFFF
};

// C0, C1 and F5 to FF fall through to length 0, as do the continuation bytes 80 to BF, which
// cannot start a sequence.
Lead lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// Length of the well-formed sequence at `i`, or the negated length of the maximal ill-formed subpart there.
std::ptrdiff_t sequence_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  if (b < 0x80) return 1;
  const Lead lead = lead_of(b);
  if (lead.len == 0) return -1;
  std::size_t j = i + 1;
  for (std::size_t k = 1; k < lead.len; ++k, ++j) {
    if (j >= s.size()) return -static_cast<std::ptrdiff_t>(j - i);
    const auto c = static_cast<std::uint8_t>(s[j]);
    const std::uint8_t lo = k == 1 ? lead.lo : 0x80;
    const std::uint8_t hi = k == 1 ? lead.hi : 0xBF;
    // The offending byte is left out of the count, since it may start a sequence itself: E2 82 41
    // gives -2, and 41 is then read as 'A'.
    if (c < lo || c > hi) return -static_cast<std::ptrdiff_t>(j - i);
  }
  return static_cast<std::ptrdiff_t>(lead.len);
}

// The code point of one well-formed sequence.
char32_t decode(std::string_view seq) {
  const auto b0 = static_cast<std::uint8_t>(seq[0]);
  if (seq.size() == 1) return b0;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. C2 A0 gives 2, then 2 << 6 | 0x20 = 0xA0, the no-break space.
  char32_t c = b0 & (0xFFu >> (seq.size() + 1));
  for (std::size_t k = 1; k < seq.size(); ++k) c = (c << 6) | (static_cast<std::uint8_t>(seq[k]) & 0x3Fu);
  return c;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto n = sequence_at(text, begin);
    if (n <= 0 || !is_white_space(decode(text.substr(begin, static_cast<std::size_t>(n))))) break;
    begin += static_cast<std::size_t>(n);
  }
  // From the back: the last sequence starts at the first byte before `end` that is not a continuation byte.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    const auto n = sequence_at(text, start);
    // The sequence must end exactly at `end`. In "a \x80" the walk back stops at the space, whose
    // length 1 does not reach past the stray byte, so both stay.
    if (n <= 0 || start + static_cast<std::size_t>(n) != end) break;
    if (!is_white_space(decode(text.substr(start, end - start)))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto n = sequence_at(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto n = sequence_at(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      // Three bytes may replace a single one, so the result can outgrow the reserved size.
      out.append(kReplacement);
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

}  // namespace vtn
