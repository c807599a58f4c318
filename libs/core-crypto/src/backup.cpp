#include "core-crypto/backup.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core-crypto/signing.h"
#include "gcm.h"

namespace vtn {
namespace {

constexpr char kMagic[8] = {'V', 'T', 'N', 'V', 'L', 'T', '0', '1'};
constexpr std::size_t kSaltLen = 16;

// PBKDF2-HMAC-SHA256 through EVP_KDF, whose lengths are size_t: the passphrase may be of any length
// (PKCS5_PBKDF2_HMAC takes an int and would cut or misread one of 2 GiB or more).
Key32 derive(ByteView passphrase, ByteView salt, std::uint32_t iterations) {
  // Fetched once, like the cipher; a context is cheap next to hundreds of thousands of iterations.
  static EVP_KDF* const kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
  struct CtxFree {
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
  };
  std::unique_ptr<EVP_KDF_CTX, CtxFree> ctx(kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr);
  if (!ctx) crypto_fatal("PBKDF2");

  // A non-null pointer for the empty passphrase; the length says it is empty.
  static unsigned char empty = 0;
  unsigned char* pw = passphrase.empty() ? &empty : const_cast<unsigned char*>(passphrase.data());
  char digest[] = "SHA256";
  unsigned int iter = iterations;
  int pkcs5 = 1;  // RFC 8018 as it stands: no SP 800-132 lower bounds (a file may say 1 iteration)
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, pw, passphrase.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_uint(OSSL_KDF_PARAM_ITER, &iter),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
      OSSL_PARAM_construct_end(),
  };
  Key32 key{};
  if (EVP_KDF_derive(ctx.get(), key.data(), key.size(), params) != 1) crypto_fatal("PBKDF2");
  return key;
}

}  // namespace

Bytes seal_with_passphrase_iters(ByteView passphrase, ByteView plaintext, std::uint32_t iterations) {
  Bytes out(kBackupOverhead + plaintext.size());
  std::memcpy(out.data(), kMagic, sizeof kMagic);
  for (int i = 0; i < 4; ++i) out[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(iterations >> (8 * i));
  fill_random(std::span(out.data() + 12, kSaltLen));
  Key32 key = derive(passphrase, ByteView(out.data() + 12, kSaltLen), iterations);
  fill_random(std::span(out.data() + kBackupHeaderLen, kNonceLen));
  gcm::encrypt(key, ByteView(out.data() + kBackupHeaderLen, kNonceLen), ByteView(out.data(), kBackupHeaderLen),
               plaintext, out.data() + kBackupHeaderLen + kNonceLen);
  secure_wipe(key.data(), key.size());
  return out;
}

Bytes seal_with_passphrase(ByteView passphrase, ByteView plaintext) {
  return seal_with_passphrase_iters(passphrase, plaintext, kBackupIterations);
}

std::expected<Bytes, CryptoError> open_with_passphrase(ByteView passphrase, ByteView file) {
  // Frame checks first, so a file that is not ours costs no derivation.
  if (file.size() < kBackupHeaderLen + kNonceLen) return std::unexpected(CryptoError::Malformed);
  if (!std::equal(std::begin(kMagic), std::end(kMagic), file.begin())) return std::unexpected(CryptoError::Malformed);
  std::uint32_t iterations = 0;
  for (int i = 0; i < 4; ++i) iterations |= static_cast<std::uint32_t>(file[8 + static_cast<std::size_t>(i)]) << (8 * i);
  if (iterations < 1 || iterations > kBackupMaxIterations) return std::unexpected(CryptoError::Malformed);

  Key32 key = derive(passphrase, file.subspan(12, kSaltLen), iterations);
  Bytes out;
  const bool ok = gcm::decrypt(key, file.subspan(kBackupHeaderLen, kNonceLen), file.first(kBackupHeaderLen),
                               file.subspan(kBackupHeaderLen + kNonceLen), out);
  secure_wipe(key.data(), key.size());
  if (!ok) return std::unexpected(CryptoError::Open);
  return out;
}

}  // namespace vtn
