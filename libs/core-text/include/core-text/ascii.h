// ASCII helpers for protocol text: header and scheme names, hex digits, percent escapes. They never consult the
// locale, so a program that switched to the user's locale compares the same way as its tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vtn {

// 0–15 for 0-9, a-f, A-F; -1 for anything else.
int hex_digit_value(char c);

// A-Z to a-z; every other byte as it is.
char ascii_lower(char c);
std::string ascii_lower(std::string_view text);

bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// Each complete %XX escape becomes its byte; an incomplete or non-hex escape stays as written. The result is
// bytes, not necessarily UTF-8.
std::string percent_decode_bytes(std::string_view text);

// An even number of hex digits (either case) to their bytes; nullopt for anything else.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace vtn
