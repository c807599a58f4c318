// AES-256-GCM with a 16-byte tag, shared by sealed values and the backup file.
#pragma once

#include <memory>

#include "core-crypto/bytes.h"

struct evp_cipher_ctx_st;

namespace vtn::gcm {

// A context keyed once for many messages (12-byte nonces); null when the cipher cannot be set up.
evp_cipher_ctx_st* new_keyed(ByteView key, bool encrypting);
void free_keyed(evp_cipher_ctx_st* ctx);
struct CtxFree {
  void operator()(evp_cipher_ctx_st* c) const { free_keyed(c); }
};
using Ctx = std::unique_ptr<evp_cipher_ctx_st, CtxFree>;

// As encrypt and decrypt below, on a keyed context; only the nonce is set per message.
void encrypt_keyed(evp_cipher_ctx_st* ctx, ByteView nonce, ByteView aad, ByteView plaintext, std::uint8_t* out);
bool decrypt_keyed(evp_cipher_ctx_st* ctx, ByteView nonce, ByteView aad, ByteView ciphertext_and_tag, Bytes& out);

// Writes ciphertext (plaintext.size() bytes) followed by the tag to `out`. Aborts on cipher failure.
void encrypt(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext, std::uint8_t* out);
// False for any authentication failure, including input shorter than a tag.
bool decrypt(ByteView key, ByteView nonce, ByteView aad, ByteView ciphertext_and_tag, Bytes& out);

}  // namespace vtn::gcm
