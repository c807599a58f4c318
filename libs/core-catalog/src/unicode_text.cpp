/*
 * Lower-cases UTF-8 by converting it to UTF-16 for ICU and back, and splits UTF-8 at white space
 * by decoding it in place. A failed conversion comes back as an empty string, which to_lower
 * passes on, so its caller can't tell failure from empty text.
 */
#include "unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <climits>
#include <cstdint>

namespace vtn::catalog_text {
namespace {

std::u16string from_utf8(std::string_view s) {
  if (s.empty() || s.size() > static_cast<std::size_t>(INT32_MAX)) return {};
  // UTF-16 never needs more code units than UTF-8 has bytes.
  std::u16string out(s.size(), u'\0');
  std::int32_t len = 0;
  UErrorCode err = U_ZERO_ERROR;
  // Text that fills the buffer exactly leaves no room for a terminator; ICU reports that as a
  // warning, which U_FAILURE does not count. For "abc" the buffer and len are both 3.
  u_strFromUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &len, s.data(),
                       static_cast<std::int32_t>(s.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

std::string to_utf8(const std::u16string& s) {
  if (s.empty()) return {};
  // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four for its two
  // units, so three per unit is enough.
  std::string out(s.size() * 3, '\0');
  std::int32_t len = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &len, s.data(),
                     static_cast<std::int32_t>(s.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

}  // namespace

std::string to_lower(std::string_view utf8) {
  const std::u16string src = from_utf8(utf8);
  if (src.empty()) return {};
  // Lower-casing can lengthen the text (U+0130 becomes two characters); retry with the size ICU asks for.
  std::u16string dst(src.size() * 2, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    const std::int32_t len = u_strToLower(dst.data(), static_cast<std::int32_t>(dst.size()), src.data(),
                                          static_cast<std::int32_t>(src.size()), "", &err);
    // On overflow len holds the full length needed, so the second pass has room.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      dst.assign(static_cast<std::size_t>(len), u'\0');
      continue;
    }
    if (U_FAILURE(err)) return {};
    dst.resize(static_cast<std::size_t>(len));
    return to_utf8(dst);
  }
  return {};
}

std::vector<std::string> split_white_space(std::string_view utf8) {
  std::vector<std::string> pieces;
  std::string current;
  if (utf8.size() > static_cast<std::size_t>(INT32_MAX)) return pieces;
  // U8_NEXT works on unsigned bytes, and plain char may be signed.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const auto length = static_cast<std::int32_t>(utf8.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // Moves i past the character just read and sets c negative for ill-formed bytes, which then
    // stay in the current piece unchanged.
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && u_isUWhiteSpace(c)) {
      if (!current.empty()) pieces.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next piece
      // starts.
      current.clear();
    } else {
      current.append(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  // The last piece has no white space after it to trigger the push in the loop.
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

}  // namespace vtn::catalog_text
