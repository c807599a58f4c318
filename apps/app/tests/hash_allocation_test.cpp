// hash_passphrase's rounds must not allocate: counted through OpenSSL's allocator hooks, which
// can only be installed before OpenSSL's first allocation, hence a program of its own.
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>

#include "lock_record.h"

namespace {

long g_openssl_allocations = 0;  // test-only counter for the hooks below

void* counting_malloc(std::size_t n, const char*, int) {
  ++g_openssl_allocations;
  return std::malloc(n);
}
void* counting_realloc(void* p, std::size_t n, const char*, int) {
  ++g_openssl_allocations;
  return std::realloc(p, n);
}
void plain_free(void* p, const char*, int) { std::free(p); }

TEST(HashPassphrase, RoundsDoNotAllocate) {
  ASSERT_EQ(CRYPTO_set_mem_functions(counting_malloc, counting_realloc, plain_free), 1);
  (void)vtn::hash_passphrase("salt", "warm up", 1);
  const long before_one = g_openssl_allocations;
  (void)vtn::hash_passphrase("salt", "pass phrase", 1);
  const long one_round = g_openssl_allocations - before_one;
  const long before_many = g_openssl_allocations;
  (void)vtn::hash_passphrase("salt", "pass phrase", 5000);
  const long many_rounds = g_openssl_allocations - before_many;
  EXPECT_EQ(many_rounds, one_round);

  // The hooks do see OpenSSL's allocations.
  const long before_ctx = g_openssl_allocations;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EXPECT_GT(g_openssl_allocations, before_ctx);
  EVP_MD_CTX_free(ctx);
}

}  // namespace
