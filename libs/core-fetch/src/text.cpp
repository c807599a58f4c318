/*
 * Repairs and trims UTF-8 text. utf8_lossy copies well-formed sequences and puts U+FFFD in place
 * of broken ones; trim_white_space removes Unicode white space from both ends. Both rest on
 * valid_sequence_length, which decodes one sequence and returns 0 if it is malformed.
 */
#include "core-fetch/text.h"

#include <cstdint>

namespace vtn::fetch {
namespace {

// U+FFFD in UTF-8. It takes three bytes, so repaired text can be longer than its input.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0.
std::size_t valid_sequence_length(std::string_view s, char32_t& out) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  if (s.empty()) return 0;
  const std::uint8_t lead = b(0);
  if (lead < 0x80) {
    out = lead;
    return 1;
  }
  std::size_t need = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;
  char32_t cp = 0;
  // C0 and C1 are left out, since they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
    // encode a surrogate.
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
    // U+10FFFF.
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
    cp = lead & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < need + 1) return 0;
  for (std::size_t i = 1; i <= need; ++i) {
    const std::uint8_t c = b(i);
    if (c < lower || c > upper) return 0;
    // The narrowed range applies to the second byte only; later ones use the full 80 to BF.
    lower = 0x80;
    upper = 0xBF;
    // Each further byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (c & 0x3Fu);
  }
  out = cp;
  return need + 1;
}

// Bytes that belong to the maximal invalid subpart at the start of `s` (at least 1).
std::size_t invalid_prefix_length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = b(0);
  std::size_t need = 0;
  std::uint8_t lower = 0x80, upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return 1;
  }
  // Counts the lead and the continuation bytes that still fit. E2 82 41 gives 2, so one U+FFFD
  // replaces E2 82 and the 'A' survives.
  std::size_t i = 1;
  for (; i <= need && i < s.size(); ++i) {
    const std::uint8_t c = b(i);
    if (c < lower || c > upper) break;
    lower = 0x80;
    upper = 0xBF;
  }
  return i;
}

// The code point that ends at `end` (exclusive), if the bytes before it are well-formed.
std::size_t valid_sequence_before(std::string_view s, std::size_t end, char32_t& out) {
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    const auto c = static_cast<std::uint8_t>(s[end - len]);
    // Continuation bytes look like 10xxxxxx, so step back until another kind of byte, the possible
    // lead, turns up.
    if ((c & 0xC0u) != 0x80u) {
      // The sequence must end exactly at end. For 41 80 the lead 41 is valid with length 1, not 2,
      // so the stray 80 gives 0.
      return valid_sequence_length(s.substr(end - len, len), out) == len ? len : 0;
    }
  }
  return 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = 0;
    const std::size_t n = valid_sequence_length(bytes.substr(i), cp);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      // The result is at least 1, so the loop moves forward even on garbage.
      i += invalid_prefix_length(bytes.substr(i));
    }
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t cp = 0;
    const std::size_t n = valid_sequence_length(text.substr(begin), cp);
    // A malformed byte stops the trimming and is kept.
    if (n == 0 || !is_white_space(cp)) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    char32_t cp = 0;
    // Searching only from begin keeps the backward scan out of the part already trimmed. The
    // result is a view into the caller's text, so that text has to outlive it.
    const std::size_t n = valid_sequence_before(text.substr(begin), end - begin, cp);
    if (n == 0 || !is_white_space(cp)) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vtn::fetch
