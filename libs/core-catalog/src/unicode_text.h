// Unicode text helpers for search: full lower-case mapping and splitting at White_Space.
// ICU works with 32-bit lengths: a text of 2 GiB or more reads as empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vtn::catalog_text {

// Full Unicode lower-casing (root locale, so one character can become several).
// Ill-formed UTF-8 is read with U+FFFD in place of the bad bytes.
std::string to_lower(std::string_view utf8);

// Pieces between runs of Unicode White_Space characters; no empty pieces.
std::vector<std::string> split_white_space(std::string_view utf8);

}  // namespace vtn::catalog_text
