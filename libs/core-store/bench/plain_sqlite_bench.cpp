// The Store against plain SQLite on the same :memory: schema, measured in the same run:
//   list   10,000 data points through Store::list_data_points against one prepared select of the same
//          rows whose values are opened with one AES-256-GCM context (what a plain program would do);
//   upsert 10,000 data points through Store::upsert_data_point_at against one prepared upsert, reset and
//          re-bound per row, plus bare sealing (a fresh nonce, one context for the key).
// Goal for both: Store / plain at most 1.5. The two sides run back to back in each round (who goes first
// changes too) and the median of the rounds' ratios counts, so a busy machine weighs on both alike.
#include <openssl/evp.h>
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core-crypto/seal.h"
#include "core-store/store.h"
#include "bench_points.h"

namespace {

using namespace vtn::bench;

constexpr int kRounds = 15;

constexpr const char* kProfileSql = "INSERT INTO profiles(id, name) VALUES('p', 'Bench')";

// AES-256-GCM with the key set up once, as a plain program would hold it.
class BareGcm {
 public:
  explicit BareGcm(const vtn::Key32& key) : enc_(EVP_CIPHER_CTX_new()), dec_(EVP_CIPHER_CTX_new()) {
    if (EVP_EncryptInit_ex(enc_, EVP_aes_256_gcm(), nullptr, key.data(), nullptr) != 1 ||
        EVP_DecryptInit_ex(dec_, EVP_aes_256_gcm(), nullptr, key.data(), nullptr) != 1) {
      throw std::runtime_error("gcm");
    }
  }
  ~BareGcm() {
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
  }
  BareGcm(const BareGcm&) = delete;
  BareGcm& operator=(const BareGcm&) = delete;

  vtn::Bytes seal(const std::string& plain) {
    vtn::Bytes out(vtn::kSealOverhead + plain.size());
    vtn::fill_random(std::span(out.data(), vtn::kNonceLen));
    int len = 0;
    EVP_EncryptInit_ex(enc_, nullptr, nullptr, nullptr, out.data());
    EVP_EncryptUpdate(enc_, out.data() + vtn::kNonceLen, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(enc_, out.data() + vtn::kNonceLen + len, &len);
    EVP_CIPHER_CTX_ctrl(enc_, EVP_CTRL_GCM_GET_TAG, vtn::kTagLen, out.data() + vtn::kNonceLen + plain.size());
    return out;
  }

  bool open(const unsigned char* sealed, std::size_t n, std::string& out) {
    if (n < vtn::kSealOverhead) return false;
    const std::size_t clen = n - vtn::kSealOverhead;
    out.resize(clen);
    int len = 0;
    unsigned char tag[vtn::kTagLen];
    std::copy_n(sealed + n - vtn::kTagLen, vtn::kTagLen, tag);
    return EVP_DecryptInit_ex(dec_, nullptr, nullptr, nullptr, sealed) == 1 &&
           EVP_DecryptUpdate(dec_, reinterpret_cast<unsigned char*>(out.data()), &len, sealed + vtn::kNonceLen,
                             static_cast<int>(clen)) == 1 &&
           EVP_CIPHER_CTX_ctrl(dec_, EVP_CTRL_GCM_SET_TAG, vtn::kTagLen, tag) == 1 &&
           EVP_DecryptFinal_ex(dec_, reinterpret_cast<unsigned char*>(out.data()) + len, &len) == 1;
  }

 private:
  EVP_CIPHER_CTX* enc_;
  EVP_CIPHER_CTX* dec_;
};

// The plain side: its own :memory: database with the Store's schema (made by a Store, then reached raw).
class Plain {
 public:
  Plain() : gcm_(bench_key()) {
    if (sqlite3_open_v2(":memory:", &db_, 0x8046, nullptr) != SQLITE_OK) throw std::runtime_error("open");
    sqlite3_busy_timeout(db_, 5000);
    int fkeys = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &fkeys);
    const char* schema =
        "CREATE TABLE profiles( id TEXT PRIMARY KEY, name TEXT NOT NULL );"
        "CREATE TABLE data_points( profile_id TEXT NOT NULL, key TEXT NOT NULL, value_enc BLOB NOT NULL,"
        " updated_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(profile_id, key),"
        " FOREIGN KEY(profile_id) REFERENCES profiles(id) );";
    if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kProfileSql, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kList, -1, &list_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db_));
    }
  }
  ~Plain() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(list_);
    sqlite3_close_v2(db_);
  }
  Plain(const Plain&) = delete;
  Plain& operator=(const Plain&) = delete;

  bool upsert_all() {
    const auto& pts = points();
    for (int i = 0; i < kPoints; ++i) {
      const Point& p = pts[static_cast<std::size_t>(i)];
      const vtn::Bytes v = gcm_.seal(p.value);
      sqlite3_bind_text(upsert_, 1, "p", 1, SQLITE_STATIC);
      sqlite3_bind_text(upsert_, 2, p.key.data(), static_cast<int>(p.key.size()), SQLITE_STATIC);
      sqlite3_bind_blob(upsert_, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      sqlite3_bind_int64(upsert_, 4, i);
      const int rc = sqlite3_step(upsert_);
      sqlite3_reset(upsert_);
      if (rc != SQLITE_DONE) return false;
    }
    return true;
  }

  bool list_all() {
    std::vector<vtn::DataPoint> out;
    sqlite3_bind_text(list_, 1, "p", 1, SQLITE_STATIC);
    bool ok = true;
    while (sqlite3_step(list_) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(list_, 0));
      const auto kn = static_cast<std::size_t>(sqlite3_column_bytes(list_, 0));
      const auto* v = static_cast<const unsigned char*>(sqlite3_column_blob(list_, 1));
      const auto vn = static_cast<std::size_t>(sqlite3_column_bytes(list_, 1));
      std::string value;
      ok = gcm_.open(v, vn, value) && ok;
      out.push_back({std::string(k, kn), std::move(value)});
    }
    sqlite3_reset(list_);
    benchmark::DoNotOptimize(out);
    return ok && out.size() == static_cast<std::size_t>(kPoints);
  }

 private:
  BareGcm gcm_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* list_ = nullptr;
};

class StoreSide {
 public:
  StoreSide() {
    auto s = vtn::Store::open_store(":memory:", bench_key());
    if (!s) throw std::runtime_error(s.error().message());
    store_ = std::make_unique<vtn::Store>(std::move(*s));
    if (!store_->upsert_profile({"p", "Bench"})) throw std::runtime_error("profile");
  }
  bool upsert_all() {
    const auto& pts = points();
    for (int i = 0; i < kPoints; ++i) {
      const Point& p = pts[static_cast<std::size_t>(i)];
      if (!store_->upsert_data_point_at("p", {p.key, p.value}, i)) return false;
    }
    return true;
  }
  bool list_all() {
    auto l = store_->list_data_points("p");
    benchmark::DoNotOptimize(l);
    return l && l->size() == static_cast<std::size_t>(kPoints);
  }

 private:
  std::unique_ptr<vtn::Store> store_;
};

// Each round's times of both sides; the ratio reported is the median of the rounds' ratios.
struct Rounds {
  std::vector<double> store_ms, plain_ms;
  void add(double s, double p) {
    store_ms.push_back(s);
    plain_ms.push_back(p);
  }
  static double median(std::vector<double> v) {
    std::ranges::sort(v);
    return v.empty() ? 0 : v[v.size() / 2];
  }
  double ratio() const {
    std::vector<double> r;
    for (std::size_t i = 0; i < store_ms.size(); ++i) r.push_back(store_ms[i] / plain_ms[i]);
    return median(r);
  }
};

double time_ms(const std::function<bool()>& fn, benchmark::State& state) {
  const auto t0 = std::chrono::steady_clock::now();
  if (!fn()) state.SkipWithError("operation failed");
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

Rounds g_upsert, g_list;

// Each round upserts into fresh databases on both sides (the insert case), then upserts the same keys again
// (the update case) and lists them.
void BM_StoreAgainstPlain(benchmark::State& state) {
  points();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    StoreSide store;
    Plain plain;
    state.ResumeTiming();
    const bool store_first = round++ % 2 == 0;
    double s = 0, p = 0;
    for (int pass = 0; pass < 2; ++pass) {
      if (store_first) {
        s += time_ms([&] { return store.upsert_all(); }, state);
        p += time_ms([&] { return plain.upsert_all(); }, state);
      } else {
        p += time_ms([&] { return plain.upsert_all(); }, state);
        s += time_ms([&] { return store.upsert_all(); }, state);
      }
    }
    g_upsert.add(s / 2, p / 2);
    double ls = 0, lp = 0;
    if (store_first) {
      ls = time_ms([&] { return store.list_all(); }, state);
      lp = time_ms([&] { return plain.list_all(); }, state);
    } else {
      lp = time_ms([&] { return plain.list_all(); }, state);
      ls = time_ms([&] { return store.list_all(); }, state);
    }
    g_list.add(ls, lp);
  }
  state.counters["upsert_store_ms"] = Rounds::median(g_upsert.store_ms);
  state.counters["upsert_plain_ms"] = Rounds::median(g_upsert.plain_ms);
  state.counters["list_store_ms"] = Rounds::median(g_list.store_ms);
  state.counters["list_plain_ms"] = Rounds::median(g_list.plain_ms);
}
BENCHMARK(BM_StoreAgainstPlain)->Iterations(kRounds)->Unit(benchmark::kMillisecond);

void report(const char* what, const Rounds& r) {
  const double ratio = r.ratio();
  std::printf("ratio store / plain SQLite, %s = %.3f (median of %zu rounds; store %.2f ms, plain %.2f ms) "
              "(goal <= 1.50): %s\n",
              what, ratio, r.store_ms.size(), Rounds::median(r.store_ms), Rounds::median(r.plain_ms),
              ratio <= 1.5 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!g_upsert.store_ms.empty() && !g_list.store_ms.empty()) {
    report("10000 upserts in :memory:, plain with bare sealing", g_upsert);
    report("list 10000 values in :memory:, values opened on both sides", g_list);
  }
  return 0;
}
