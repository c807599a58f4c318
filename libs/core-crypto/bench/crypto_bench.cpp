// Sealing against raw EVP AES-256-GCM, and the backup file against one bare PBKDF2 derivation.
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>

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

// A file refused by its frame (here an iteration count above the limit) must cost no derivation: compare
// with the open of a well-formed file at the cheapest count.
void BM_OpenMalformedBackup(benchmark::State& state) {
  vtn::Bytes file = vtn::seal_with_passphrase_iters(vtn::as_bytes("a passphrase"), vtn::as_bytes("x"), 1);
  const std::uint32_t n = vtn::kBackupMaxIterations + 1;
  for (int i = 0; i < 4; ++i) file[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  for (auto _ : state) benchmark::DoNotOptimize(vtn::open_with_passphrase(vtn::as_bytes("a passphrase"), file));
}
BENCHMARK(BM_OpenMalformedBackup);

void BM_OpenOneIterationBackup(benchmark::State& state) {
  const vtn::Bytes file = vtn::seal_with_passphrase_iters(vtn::as_bytes("a passphrase"), vtn::as_bytes("x"), 1);
  for (auto _ : state) benchmark::DoNotOptimize(vtn::open_with_passphrase(vtn::as_bytes("a passphrase"), file));
}
BENCHMARK(BM_OpenOneIterationBackup);

// The backup file against one bare derivation, alternating the two in pairs so that a drift of the
// machine's speed weighs on both alike; each derivation takes a few hundred milliseconds.
void passphrase_ratio(int pairs) {
  const vtn::Bytes plain(4096, 0x62);
  unsigned char salt[16] = {}, out[32];
  double seal_s = 0, bare_s = 0;
  for (int i = 0; i < pairs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(vtn::seal_with_passphrase(vtn::as_bytes("a passphrase"), plain));
    auto t1 = std::chrono::steady_clock::now();
    PKCS5_PBKDF2_HMAC("a passphrase", 12, salt, sizeof salt, 600000, EVP_sha256(), sizeof out, out);
    benchmark::DoNotOptimize(out);
    auto t2 = std::chrono::steady_clock::now();
    seal_s += std::chrono::duration<double>(t1 - t0).count();
    bare_s += std::chrono::duration<double>(t2 - t1).count();
  }
  const double ratio = seal_s / bare_s;
  std::printf("seal_with_passphrase %.1f ms, bare PBKDF2-HMAC-SHA256 600000 %.1f ms (mean of %d pairs)\n",
              1000 * seal_s / pairs, 1000 * bare_s / pairs, pairs);
  std::printf("ratio seal_with_passphrase / bare PBKDF2 = %.3f (goal <= 1.05): %s\n", ratio,
              ratio <= 1.05 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  const int status = vtn::bench::run_with_ratios(argc, argv, {{"BM_SealOpen", "BM_RawEvpGcm", 1.2}, {"BM_OpenMalformedBackup", "BM_OpenOneIterationBackup", 1.0}});
  passphrase_ratio(8);
  return status;
}
