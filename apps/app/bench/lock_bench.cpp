// hash_passphrase's 100,000 rounds against the same chain written as a bare OpenSSL SHA-256 loop
// over the same 64-byte inputs, hex-encoding each step the same way.
#define OPENSSL_SUPPRESS_DEPRECATED  // SHA256_Init and friends, for the low-level comparison only
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "lock_record.h"
#include "ratio.h"

namespace {

constexpr std::uint32_t kRounds = 100000;
const std::string kSalt = "4f1c2a9be07d3358c6a1f0e2d4b7a9c8e1f2a3b4c5d6e7f8091a2b3c4d5e6f70";
const std::string kPassphrase = "correct horse battery staple";

void BM_HashPassphrase(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vtn::hash_passphrase(kSalt, kPassphrase, kRounds));
}
BENCHMARK(BM_HashPassphrase)->Unit(benchmark::kMillisecond);

void hex(const unsigned char* d, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) {
    out[2 * i] = kDigits[d[i] >> 4];
    out[2 * i + 1] = kDigits[d[i] & 0x0F];
  }
}

// The plain EVP loop: the digest fetched once, one context for every round (OpenSSL 3.0 still
// reallocates the digest state at each re-initialisation).
void BM_BareSha256Loop(benchmark::State& state) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  std::array<unsigned char, 32> d{};
  std::array<char, 64> h{};
  const unsigned char zero = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex2(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, kSalt.data(), kSalt.size());
    EVP_DigestUpdate(ctx, &zero, 1);
    EVP_DigestUpdate(ctx, kPassphrase.data(), kPassphrase.size());
    EVP_DigestFinal_ex(ctx, d.data(), nullptr);
    hex(d.data(), h.data());
    for (std::uint32_t i = 1; i < kRounds; ++i) {
      EVP_DigestInit_ex2(ctx, md, nullptr);
      EVP_DigestUpdate(ctx, h.data(), h.size());
      EVP_DigestFinal_ex(ctx, d.data(), nullptr);
      hex(d.data(), h.data());
    }
    benchmark::DoNotOptimize(h.data());
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
}
BENCHMARK(BM_BareSha256Loop)->Unit(benchmark::kMillisecond);

// The direct calls, no EVP dispatch: what hash_passphrase itself uses.
void BM_LowLevelSha256Loop(benchmark::State& state) {
  std::array<unsigned char, 32> d{};
  std::array<char, 64> h{};
  const unsigned char zero = 0;
  for (auto _ : state) {
    SHA256_CTX c;
    SHA256_Init(&c);
    SHA256_Update(&c, kSalt.data(), kSalt.size());
    SHA256_Update(&c, &zero, 1);
    SHA256_Update(&c, kPassphrase.data(), kPassphrase.size());
    SHA256_Final(d.data(), &c);
    hex(d.data(), h.data());
    for (std::uint32_t i = 1; i < kRounds; ++i) {
      SHA256_Init(&c);
      SHA256_Update(&c, h.data(), h.size());
      SHA256_Final(d.data(), &c);
      hex(d.data(), h.data());
    }
    benchmark::DoNotOptimize(h.data());
  }
}
BENCHMARK(BM_LowLevelSha256Loop)->Unit(benchmark::kMillisecond);

// What a loop that names the built-in digest at every round pays for OpenSSL 3's implicit fetch.
void BM_ImplicitFetchSha256Loop(benchmark::State& state) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::array<unsigned char, 32> d{};
  std::array<char, 64> h{};
  for (auto _ : state) {
    std::memcpy(h.data(), kSalt.data(), h.size());
    for (std::uint32_t i = 0; i < kRounds; ++i) {
      EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
      EVP_DigestUpdate(ctx, h.data(), h.size());
      EVP_DigestFinal_ex(ctx, d.data(), nullptr);
      hex(d.data(), h.data());
    }
    benchmark::DoNotOptimize(h.data());
  }
  EVP_MD_CTX_free(ctx);
}
BENCHMARK(BM_ImplicitFetchSha256Loop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vtn::bench::CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto& t = reporter.times();
  auto ratio = [&](const char* subject, const char* baseline) {
    const auto s = t.find(subject), b = t.find(baseline);
    return s == t.end() || b == t.end() || b->second <= 0 ? -1.0 : s->second / b->second;
  };
  // Against the faster of the two bare loops.
  for (const char* baseline : {"BM_LowLevelSha256Loop", "BM_BareSha256Loop"}) {
    const double r = ratio("BM_HashPassphrase", baseline);
    if (r < 0) {
      std::printf("ratio BM_HashPassphrase / %s: not measured\n", baseline);
    } else {
      std::printf("ratio BM_HashPassphrase / %s = %.3f (goal <= 1.20): %s\n", baseline, r,
                  r <= 1.2 ? "met" : "NOT met");
    }
  }
  // For reference only: what a loop that names the digest at every round pays.
  for (const char* other : {"BM_ImplicitFetchSha256Loop"}) {
    const double r = ratio("BM_HashPassphrase", other);
    if (r >= 0) std::printf("ratio BM_HashPassphrase / %s = %.3f (reference, no goal)\n", other, r);
  }
  return 0;
}
