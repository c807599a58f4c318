// Trimming by the Unicode White_Space property, on UTF-8 text.
#pragma once

#include <string_view>

namespace vtn {

std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace vtn
