#include "core-crypto/backup.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "core-crypto/signing.h"
#include "gcm.h"

namespace vtn {
namespace {

constexpr char kMagic[8] = {'V', 'T', 'N', 'V', 'L', 'T', '0', '1'};
constexpr std::size_t kSaltLen = 16;

Key32 derive(ByteView passphrase, ByteView salt, std::uint32_t iterations) {
  Key32 key{};
  // An empty passphrase must still derive: OpenSSL accepts a null pointer only with length 0.
  static const char empty = 0;
  const char* pw = passphrase.empty() ? &empty : reinterpret_cast<const char*>(passphrase.data());
  if (PKCS5_PBKDF2_HMAC(pw, static_cast<int>(passphrase.size()), salt.data(), static_cast<int>(salt.size()),
                        static_cast<int>(iterations), EVP_sha256(), static_cast<int>(key.size()), key.data()) != 1)
    crypto_fatal("PBKDF2");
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
