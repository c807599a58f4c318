// Text helpers for outside input: lossless-as-possible UTF-8 and Unicode trimming.
#pragma once

#include <string>
#include <string_view>

namespace vtn::fetch {

// The bytes as UTF-8, each maximal invalid subsequence replaced with U+FFFD
// (the WHATWG decoder's rule), so the result is always valid UTF-8.
std::string utf8_lossy(std::string_view bytes);

// Removes Unicode White_Space from both ends; white space inside stays.
// Bytes that are not valid UTF-8 count as not white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace vtn::fetch
