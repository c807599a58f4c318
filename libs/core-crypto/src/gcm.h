// AES-256-GCM with a 16-byte tag, shared by sealed values and the backup file.
#pragma once

#include "core-crypto/bytes.h"

namespace vtn::gcm {

// Writes ciphertext (plaintext.size() bytes) followed by the tag to `out`. Aborts on cipher failure.
void encrypt(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext, std::uint8_t* out);
// False for any authentication failure, including input shorter than a tag.
bool decrypt(ByteView key, ByteView nonce, ByteView aad, ByteView ciphertext_and_tag, Bytes& out);

}  // namespace vtn::gcm
