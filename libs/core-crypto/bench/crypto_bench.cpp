// Sealing against raw EVP AES-256-GCM, and the backup file against one bare PBKDF2 derivation.
#include <openssl/evp.h>

#include "core-crypto/backup.h"
#include "core-crypto/seal.h"
#include "ratio.h"

namespace {

const vtn::Key32 kKey = vtn::random_key();
const vtn::Bytes kValue(1024, 0x61);

void BM_SealOpen(benchmark::State& state) {
  for (auto _ : state) {
    vtn::Bytes sealed = vtn::seal(kKey, kValue);
    auto opened = vtn::open_sealed(kKey, sealed);
    benchmark::DoNotOptimize(opened);
  }
}
BENCHMARK(BM_SealOpen);

// The same work written directly against EVP: a fresh nonce, encrypt with tag, decrypt and verify.
void BM_RawEvpGcm(benchmark::State& state) {
  unsigned char nonce[12], tag[16];
  std::vector<unsigned char> ct(kValue.size()), pt(kValue.size());
  for (auto _ : state) {
    vtn::fill_random(nonce);
    EVP_CIPHER_CTX* e = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_EncryptInit_ex(e, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(e, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_EncryptInit_ex(e, nullptr, nullptr, kKey.data(), nonce);
    EVP_EncryptUpdate(e, ct.data(), &len, kValue.data(), static_cast<int>(kValue.size()));
    EVP_EncryptFinal_ex(e, ct.data() + len, &len);
    EVP_CIPHER_CTX_ctrl(e, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(e);

    EVP_CIPHER_CTX* d = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(d, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(d, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr);
    EVP_DecryptInit_ex(d, nullptr, nullptr, kKey.data(), nonce);
    EVP_DecryptUpdate(d, pt.data(), &len, ct.data(), static_cast<int>(ct.size()));
    EVP_CIPHER_CTX_ctrl(d, EVP_CTRL_GCM_SET_TAG, 16, tag);
    int ok = EVP_DecryptFinal_ex(d, pt.data() + len, &len);
    EVP_CIPHER_CTX_free(d);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(pt.data());
  }
}
BENCHMARK(BM_RawEvpGcm);

void BM_SealWithPassphrase(benchmark::State& state) {
  const vtn::Bytes plain(4096, 0x62);
  for (auto _ : state) benchmark::DoNotOptimize(vtn::seal_with_passphrase(vtn::as_bytes("a passphrase"), plain));
}
BENCHMARK(BM_SealWithPassphrase)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BarePbkdf2(benchmark::State& state) {
  unsigned char salt[16] = {}, out[32];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC("a passphrase", 12, salt, sizeof salt, 600000, EVP_sha256(), sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_BarePbkdf2)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return vtn::bench::run_with_ratios(argc, argv,
                                     {{"BM_SealOpen", "BM_RawEvpGcm", 1.2},
                                      {"BM_SealWithPassphrase/iterations:5", "BM_BarePbkdf2/iterations:5", 1.05}});
}
