/*
 * Writes bytes as two lower-case hex digits each, high half first, and reads a 32-byte key back
 * only from exactly 64 characters.
 */
#include "core-crypto/hex.h"

#include <algorithm>

#include "core-text/ascii.h"

namespace vtn {

std::string hex_encode_bytes(ByteView bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kHex[bytes[i] >> 4];
    out[2 * i + 1] = kHex[bytes[i] & 0x0f];
  }
  return out;
}

std::string hex_encode_32(const Key32& bytes) { return hex_encode_bytes(bytes); }

std::optional<Key32> hex_decode_32(std::string_view text) {
  // Fixes the result at 32 bytes, which the unbounded copy below needs to stay inside out.
  if (text.size() != 64) return std::nullopt;
  const auto bytes = hex_decode(text);
  if (!bytes) return std::nullopt;
  Key32 out{};
  std::ranges::copy(*bytes, out.begin());
  return out;
}

}  // namespace vtn
