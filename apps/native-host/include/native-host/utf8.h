// UTF-8 helpers for text that comes from outside: the session flag, browser databases, byte ranges of values.
#pragma once

#include <string>
#include <string_view>

namespace vtn::host {

bool is_valid_utf8(std::string_view bytes);

// Each ill-formed sequence (a maximal subpart) becomes one U+FFFD; well-formed text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

// Removes Unicode White_Space at both ends of valid UTF-8 text.
std::string_view trim_white_space(std::string_view text);

}  // namespace vtn::host
