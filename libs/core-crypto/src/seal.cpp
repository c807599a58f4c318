/*
 * Seals and opens byte strings with AES-256-GCM through OpenSSL, and supplies the random bytes,
 * SHA-256 text and fatal exit that go with it. A sealed value passes through two layers: the outer
 * functions lay out or split off the nonce, and the gcm functions encrypt or decrypt what follows
 * and handle the tag. The one-shot calls key a new context each time, whereas Sealer keeps one
 * context per direction and changes only the nonce. Cipher failures while sealing end the program;
 * failures while opening come back as errors.
 */
#include "core-crypto/seal.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core-crypto/signing.h"
#include "gcm.h"

namespace vtn {

std::string_view message(CryptoError e) {
  switch (e) {
    case CryptoError::Open:
      return "decryption failed (wrong key or tampered data)";
    case CryptoError::Malformed:
      return "sealed value is malformed";
  }
  return "sealed value is malformed";
}

std::string_view debug_name(CryptoError e) {
  return e == CryptoError::Open ? "Open" : "Malformed";
}

[[noreturn]] void crypto_fatal(std::string_view what) {
  // The precision bounds the print, because a string_view need not end in a zero byte.
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void fill_random(std::span<std::uint8_t> out) {
  if (out.empty()) return;
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) crypto_fatal("OS random source failed");
}

Key32 random_key() {
  Key32 k{};
  fill_random(k);
  return k;
}

std::string sha256_hex(ByteView data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) crypto_fatal("SHA-256");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(len * 2, '0');
  for (unsigned int i = 0; i < len; ++i) {
    out[2 * i] = kHex[md[i] >> 4];
    out[2 * i + 1] = kHex[md[i] & 0x0f];
  }
  return out;
}

namespace gcm {

namespace {

// Fetched once: an implicit fetch on every init costs more than sealing a small value. Null when the
// provider has no AES-256-GCM; the init calls below then fail (fatal when sealing, `Open` when opening).
const EVP_CIPHER* aes_256_gcm() {
  // Initialised once even when threads race here, and kept for the life of the process.
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  return cipher;
}
}  // namespace

// OpenSSL takes the key as a bare pointer and reads 32 bytes from it, so key must be that long.
// The nonce stays unset here, and each message has to supply one before its data goes in.
EVP_CIPHER_CTX* new_keyed(ByteView key, bool encrypting) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) return nullptr;
  const int ok = encrypting ? EVP_EncryptInit_ex(ctx, aes_256_gcm(), nullptr, key.data(), nullptr)
                            : EVP_DecryptInit_ex(ctx, aes_256_gcm(), nullptr, key.data(), nullptr);
  if (ok != 1 || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLen), nullptr) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

void free_keyed(EVP_CIPHER_CTX* ctx) { EVP_CIPHER_CTX_free(ctx); }

void encrypt_keyed(EVP_CIPHER_CTX* ctx, ByteView nonce, ByteView aad, ByteView plaintext, std::uint8_t* out) {
  // Setting only the nonce keeps the key schedule and starts a fresh message.
  if (nonce.size() != kNonceLen || EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data()) != 1) {
    crypto_fatal("AES-GCM setup");
  }
  int len = 0;
  if (!aad.empty() && EVP_EncryptUpdate(ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1)
    crypto_fatal("AES-GCM encrypt");
  // EVP takes int lengths; feed large inputs in slices.
  std::size_t done = 0;
  // The cap of 1 GiB fits an int, so 2.5 GiB goes in as 1, 1 and 0.5 GiB. GCM gives out as many
  // bytes as it takes in, which is why len can advance both offsets.
  while (done < plaintext.size()) {
    const std::size_t n = std::min<std::size_t>(plaintext.size() - done, 1u << 30);
    if (EVP_EncryptUpdate(ctx, out + done, &len, plaintext.data() + done, static_cast<int>(n)) != 1)
      crypto_fatal("AES-GCM encrypt");
    done += static_cast<std::size_t>(len);
  }
  // GCM holds back no bytes, so the final call writes none and the tag lands right after the
  // ciphertext, or at out itself for an empty plaintext.
  if (EVP_EncryptFinal_ex(ctx, out + done, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLen), out + plaintext.size()) != 1)
    crypto_fatal("AES-GCM encrypt");
}

namespace {
// Into Bytes or straight into a std::string, so text needs no second copy.
template <typename Out>
bool decrypt_keyed_into(EVP_CIPHER_CTX* ctx, ByteView nonce, ByteView aad, ByteView ciphertext_and_tag, Out& out) {
  // Keeps the subtraction below from wrapping round.
  if (ciphertext_and_tag.size() < kTagLen) return false;
  const std::size_t clen = ciphertext_and_tag.size() - kTagLen;
  // Opening has no fatal path: every failure of set-up, decryption or verification is an `Open`.
  if (nonce.size() != kNonceLen || EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, nonce.data()) != 1) return false;
  int len = 0;
  if (!aad.empty() && EVP_DecryptUpdate(ctx, nullptr, &len, aad.data(), static_cast<int>(aad.size())) != 1)
    return false;
  out.resize(clen);
  std::size_t done = 0;
  while (done < clen) {
    const std::size_t n = std::min<std::size_t>(clen - done, 1u << 30);
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + done;
    if (EVP_DecryptUpdate(ctx, dst, &len, ciphertext_and_tag.data() + done, static_cast<int>(n)) != 1) {
      out.clear();
      return false;
    }
    done += static_cast<std::size_t>(len);
  }
  // The tag is only read here; EVP wants a mutable pointer.
  std::uint8_t tag[kTagLen];
  std::copy_n(ciphertext_and_tag.data() + clen, kTagLen, tag);
  // The expected tag must be set before the final call, which compares it with the computed one.
  // Until that succeeds the bytes in out are unverified, so a mismatch empties it.
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLen), tag) != 1 ||
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + done, &len) != 1) {
    out.clear();
    return false;
  }
  return true;
}
}  // namespace

bool decrypt_keyed(EVP_CIPHER_CTX* ctx, ByteView nonce, ByteView aad, ByteView ciphertext_and_tag, Bytes& out) {
  return decrypt_keyed_into(ctx, nonce, aad, ciphertext_and_tag, out);
}

void encrypt(ByteView key, ByteView nonce, ByteView aad, ByteView plaintext, std::uint8_t* out) {
  Ctx ctx(new_keyed(key, true));
  if (!ctx) crypto_fatal("AES-GCM setup");
  encrypt_keyed(ctx.get(), nonce, aad, plaintext, out);
}

bool decrypt(ByteView key, ByteView nonce, ByteView aad, ByteView ciphertext_and_tag, Bytes& out) {
  Ctx ctx(new_keyed(key, false));
  return ctx && decrypt_keyed(ctx.get(), nonce, aad, ciphertext_and_tag, out);
}

}  // namespace gcm

Bytes seal(const Key32& key, ByteView plaintext) {
  // Five bytes of plaintext make 33: nonce at 0 to 11, ciphertext at 12 to 16, tag at 17 to 32.
  Bytes out(kNonceLen + plaintext.size() + kTagLen);
  // A nonce used twice under one key breaks both the secrecy and the authentication of GCM, so
  // each call draws a new one.
  fill_random(std::span(out.data(), kNonceLen));
  gcm::encrypt(key, ByteView(out.data(), kNonceLen), {}, plaintext, out.data() + kNonceLen);
  return out;
}

std::expected<Bytes, CryptoError> open_sealed(const Key32& key, ByteView sealed) {
  // Lengths 0 to 11 are Malformed and 12 to 27 are Open, as the tag does not fit; 28 is the length
  // of a sealed empty value.
  if (sealed.size() < kNonceLen) return std::unexpected(CryptoError::Malformed);
  Bytes out;
  if (!gcm::decrypt(key, sealed.first(kNonceLen), {}, sealed.subspan(kNonceLen), out))
    return std::unexpected(CryptoError::Open);
  return out;
}

// Each context is set up on first use, as seal and open_sealed would set it up: a sealing context that
// cannot be made is fatal, an opening one makes the value not open (and is tried again next time).
struct Sealer::Contexts {
  // Kept because either context may be made long after the constructor has returned.
  Key32 key{};
  gcm::Ctx enc;
  gcm::Ctx dec;
  ~Contexts() { secure_wipe(key.data(), key.size()); }
};

Sealer::Sealer(const Key32& key) : ctx_(std::make_unique<Contexts>()) { ctx_->key = key; }
// Defined here because Contexts is incomplete in the header. A moved-from Sealer holds a null
// ctx_, so it may only be destroyed or assigned to.
Sealer::Sealer(Sealer&&) noexcept = default;
Sealer& Sealer::operator=(Sealer&&) noexcept = default;
Sealer::~Sealer() = default;

// Const, yet the first call stores a context through ctx_ and each call resets its nonce, so two
// threads must not use one Sealer at once.
Bytes Sealer::seal(ByteView plaintext) const {
  if (!ctx_->enc) {
    ctx_->enc.reset(gcm::new_keyed(ctx_->key, true));
    if (!ctx_->enc) crypto_fatal("AES-GCM setup");
  }
  Bytes out(kNonceLen + plaintext.size() + kTagLen);
  fill_random(std::span(out.data(), kNonceLen));
  gcm::encrypt_keyed(ctx_->enc.get(), ByteView(out.data(), kNonceLen), {}, plaintext, out.data() + kNonceLen);
  return out;
}

std::expected<std::string, CryptoError> Sealer::open_string(ByteView sealed) const {
  if (sealed.size() < kNonceLen) return std::unexpected(CryptoError::Malformed);
  if (!ctx_->dec) ctx_->dec.reset(gcm::new_keyed(ctx_->key, false));
  std::string out;
  if (!ctx_->dec ||
      !gcm::decrypt_keyed_into(ctx_->dec.get(), sealed.first(kNonceLen), {}, sealed.subspan(kNonceLen), out))
    return std::unexpected(CryptoError::Open);
  return out;
}

std::expected<Bytes, CryptoError> Sealer::open(ByteView sealed) const {
  if (sealed.size() < kNonceLen) return std::unexpected(CryptoError::Malformed);
  if (!ctx_->dec) ctx_->dec.reset(gcm::new_keyed(ctx_->key, false));
  Bytes out;
  if (!ctx_->dec || !gcm::decrypt_keyed(ctx_->dec.get(), sealed.first(kNonceLen), {}, sealed.subspan(kNonceLen), out))
    return std::unexpected(CryptoError::Open);
  return out;
}

}  // namespace vtn
