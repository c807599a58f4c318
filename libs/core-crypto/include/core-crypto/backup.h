// The passphrase-sealed backup file "VTNVLT01".
// Header (28 bytes, the cipher's associated data): magic, u32 LE iteration count, 16-byte salt;
// then a 12-byte nonce, the AES-256-GCM ciphertext and the 16-byte tag. Key: PBKDF2-HMAC-SHA256.
#pragma once

#include <cstdint>
#include <expected>

#include "core-crypto/bytes.h"
#include "core-crypto/seal.h"

namespace vtn {

inline constexpr std::uint32_t kBackupIterations = 600000;
inline constexpr std::uint32_t kBackupMaxIterations = 5000000;
inline constexpr std::size_t kBackupHeaderLen = 28;
inline constexpr std::size_t kBackupOverhead = 56;

// Written with 600000 iterations. Never fails.
Bytes seal_with_passphrase(ByteView passphrase, ByteView plaintext);
// Same format with a chosen iteration count, for tests and benchmarks. `iterations` must be in
// 1..5000000 (every such count opens); 0 aborts like a failing cipher.
Bytes seal_with_passphrase_iters(ByteView passphrase, ByteView plaintext, std::uint32_t iterations);

// Frame checks (length, magic, iteration count) come before any key derivation.
std::expected<Bytes, CryptoError> open_with_passphrase(ByteView passphrase, ByteView file);

}  // namespace vtn
