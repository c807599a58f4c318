// UTF-8 helpers for text that comes from outside: pasted passphrases and names, browser databases, stored
// values, fetched pages and addresses.
#pragma once

#include <string>
#include <string_view>

namespace vtn {

// True for every code point with the Unicode White_Space property (not isspace: users paste no-break and
// ideographic spaces).
bool is_white_space(char32_t c);

// `text` without White_Space at either end; inner white space stays. Bytes that are not well-formed UTF-8
// end the trimming on their side, so nothing is ever cut inside a character.
std::string_view trim_white_space(std::string_view text);

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Each maximal ill-formed subpart becomes one U+FFFD (the WHATWG decoder's count), so the result is
// always valid; well-formed text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vtn
