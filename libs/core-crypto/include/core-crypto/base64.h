// Standard base64 (RFC 4648 alphabet, "=" padding), strict: no white space, padding required, and the
// unused bits of the last group must be zero, so one byte string has exactly one accepted text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"

namespace vtn {

std::optional<Bytes> base64_decode(std::string_view text);
std::string base64_encode(ByteView bytes);

}  // namespace vtn
