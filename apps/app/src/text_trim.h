// Trimming by the Unicode White_Space property (not isspace): users paste passphrases, ids and URLs
// with no-break and ideographic spaces around them.
#pragma once

#include <string_view>

namespace vtn {

// True for every code point with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// `text` (UTF-8) without white space at either end. Inner white space stays. Bytes that are not
// well-formed UTF-8 end the trimming on their side, so nothing is ever cut inside a character.
std::string_view trim_white_space(std::string_view text);

}  // namespace vtn
