// Hex text of byte strings: lower case when written, either case when read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core-crypto/bytes.h"

namespace vtn {

std::string hex_encode_bytes(ByteView bytes);
// 64 lower-case characters.
std::string hex_encode_32(const Key32& bytes);
// Exactly 64 hex digits of either case, nothing else (no trimming); otherwise nothing.
std::optional<Key32> hex_decode_32(std::string_view text);

}  // namespace vtn
