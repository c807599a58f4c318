// An allocation that fails (an exception) at any point inside a store transaction: the transaction
// ends rolled back and the store goes on working. A program of its own, because it replaces the
// global operator new to make the chosen allocation fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "core-store/store.h"
#include "test_util.h"

namespace {

// Allocations left before the one that fails; -1: none fails.
std::atomic<long> g_fail_after{-1};

}  // namespace

// The replacements pair malloc with free; the compiler cannot see that they replace each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  if (g_fail_after.load() >= 0 && g_fail_after.fetch_sub(1) == 0) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vtn {
namespace {

using test::RawDb;
using test::TempDir;

Store open_ok(const std::string& path) {
  Key32 key{};
  key.fill(7);
  auto s = Store::open_store(path, key);
  if (!s) throw std::runtime_error("open_store failed: " + s.error().message());
  return std::move(*s);
}

void fill(Store& s) {
  auto ok = [](auto r) {
    if (!r) throw std::runtime_error(r.error().message());
  };
  ok(s.upsert_profile({"p", "Ann"}));
  ok(s.upsert_profile({"q", "Bob"}));
  for (const char* k : {"a", "b"}) ok(s.upsert_data_point("p", {k, "v"}));
  ok(s.upsert_data_point("q", {"a", "w"}));
  for (const char* inst : {"i1", "i2"}) {
    ok(s.create_instance(inst, "p", "w9", 5));
    ok(s.save_version(inst, {{"f", "1"}}, 6));
    ok(s.save_blob(inst, 1, as_bytes("%PDF")));
    ok(s.add_event(inst, "save", 6));
    ok(s.save_signature(inst, {1, std::string(64, 'a'), std::string(128, 'b'), "ed25519", 8}));
  }
}

// Fails the first allocation of the call, then the second, and so on, until the call runs through.
TEST(AllocationFailure, AtAnyPointOfDeleteProfileLeavesEveryRowAndNoOpenTransaction) {
  TempDir dir;
  const std::string path = dir.file("vault.db");
  Store s = open_ok(path);
  fill(s);
  RawDb raw(path);
  const auto before = raw.snapshot();

  int failures = 0;
  for (long n = 0;; ++n) {
    ASSERT_LT(n, 100000) << "delete_profile never ran through";
    bool threw = false;
    std::expected<std::int64_t, StoreError> r = 0;
    g_fail_after = n;
    try {
      r = s.delete_profile("p");
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    g_fail_after = -1;
    if (!threw) {
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(*r, 2);
      break;
    }
    ++failures;
    ASSERT_EQ(raw.snapshot(), before) << "allocation " << n;
    // A transaction left open would refuse the next one.
    auto next = s.delete_profile("nobody");
    ASSERT_TRUE(next) << "after allocation " << n << ": " << next.error().message();
  }
  EXPECT_GT(failures, 0);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM data_points"), 1);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM form_blobs"), 0);
}

}  // namespace
}  // namespace vtn
