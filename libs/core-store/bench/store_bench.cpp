// Upsert then list 10,000 data points of one profile through Store, against the same SQL on the same
// schema with the values unsealed (raw sqlite3 calls, one prepared statement per operation as the
// Store does, same connection settings), measured in the same run. Goal: Store / raw at most 1.5.
//
// The two sides run interleaved in chunks of 10 upserts, alternating which goes first, each into its
// own fresh vault on the same file system, so both see the same disk and machine load. (On a shared
// machine fsync latency drifts by 2x within seconds: back-to-back runs, or chunks of 500, gave disk
// ratios anywhere from 0.5 to 1.4 although both sides make exactly the same system calls.)
//
// Settings: vault.db on disk (the real case; every upsert is its own autocommit transaction, so the
// file system's sync cost is in both sides) and ":memory:" (no I/O: the pure sealing and wrapper
// overhead). In the memory setting a third side, the raw calls plus seal/open, splits the overhead
// into sealing and the Store's own layer.
#include <sqlite3.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core-crypto/seal.h"
#include "core-store/store.h"
#include "bench_points.h"

namespace {

using namespace vtn::bench;

constexpr int kChunk = 10;

// The same schema and connection settings the Store uses.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS profiles( id TEXT PRIMARY KEY, name TEXT NOT NULL );"
    "CREATE TABLE IF NOT EXISTS data_points( profile_id TEXT NOT NULL, key TEXT NOT NULL, value_enc BLOB NOT NULL,"
    " updated_at INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(profile_id, key),"
    " FOREIGN KEY(profile_id) REFERENCES profiles(id) );"
    "CREATE TABLE IF NOT EXISTS form_instances( id TEXT PRIMARY KEY, profile_id TEXT NOT NULL, entry_id TEXT NOT NULL,"
    " created_at INTEGER NOT NULL );"
    "CREATE TABLE IF NOT EXISTS form_versions( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL,"
    " values_enc BLOB NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY(instance_id, version_no) );"
    "CREATE TABLE IF NOT EXISTS form_blobs( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL,"
    " blob_enc BLOB NOT NULL, PRIMARY KEY(instance_id, version_no) );"
    "CREATE TABLE IF NOT EXISTS history_events( instance_id TEXT NOT NULL, kind TEXT NOT NULL, at INTEGER NOT NULL );"
    "CREATE TABLE IF NOT EXISTS signatures( instance_id TEXT NOT NULL, version_no INTEGER NOT NULL,"
    " signer_public TEXT NOT NULL, signature TEXT NOT NULL, alg TEXT NOT NULL, created_at INTEGER NOT NULL,"
    " PRIMARY KEY(instance_id, version_no, signer_public) );";


// A fresh vault location: a private folder holding vault.db, or ":memory:".
class Location {
 public:
  explicit Location(bool on_disk) {
    if (!on_disk) {
      path_ = ":memory:";
      return;
    }
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vtn-bench-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    path_ = dir_ + "/vault.db";
  }
  ~Location() {
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  Location(const Location&) = delete;
  Location& operator=(const Location&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

// One side of the comparison: upserts a range of points, then lists them all.
class Side {
 public:
  virtual ~Side() = default;
  virtual bool upsert(int from, int to) = 0;
  virtual bool list() = 0;
};

class StoreSide final : public Side {
 public:
  explicit StoreSide(bool on_disk) : loc_(on_disk) {
    auto s = vtn::Store::open_store(loc_.path(), bench_key());
    if (!s) throw std::runtime_error(s.error().message());
    store_ = std::make_unique<vtn::Store>(std::move(*s));
    if (!store_->upsert_profile({"p", "Bench"})) throw std::runtime_error("profile");
  }
  bool upsert(int from, int to) override {
    const auto& pts = points();
    for (int i = from; i < to; ++i) {
      const Point& p = pts[static_cast<std::size_t>(i)];
      if (!store_->upsert_data_point_at("p", {p.key, p.value}, i)) return false;
    }
    return true;
  }
  bool list() override {
    auto l = store_->list_data_points("p");
    benchmark::DoNotOptimize(l);
    return l && l->size() == static_cast<std::size_t>(kPoints);
  }

 private:
  Location loc_;
  std::unique_ptr<vtn::Store> store_;
};

// The baseline: raw sqlite3 calls with the Store's statements; `sealing` adds seal/open (analysis).
class RawSide final : public Side {
 public:
  RawSide(bool on_disk, bool sealing) : loc_(on_disk), sealing_(sealing), key_(bench_key()) {
    if (sqlite3_open_v2(loc_.path().c_str(), &db_, 0x8046, nullptr) != SQLITE_OK) throw std::runtime_error("open");
    sqlite3_busy_timeout(db_, 5000);
    int fkeys = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &fkeys);
    sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "INSERT INTO profiles(id, name) VALUES('p', 'Bench')", nullptr, nullptr, nullptr);
  }
  ~RawSide() override { sqlite3_close_v2(db_); }
  RawSide(const RawSide&) = delete;
  RawSide& operator=(const RawSide&) = delete;

  bool upsert(int from, int to) override {
    const auto& pts = points();
    for (int i = from; i < to; ++i) {
      const Point& p = pts[static_cast<std::size_t>(i)];
      vtn::Bytes v = sealing_ ? vtn::seal(key_, vtn::as_bytes(p.value)) : vtn::Bytes(p.value.begin(), p.value.end());
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db_, kUpsert, -1, &st, nullptr);
      sqlite3_bind_text(st, 1, "p", 1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, p.key.data(), static_cast<int>(p.key.size()), SQLITE_STATIC);
      sqlite3_bind_blob(st, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      sqlite3_bind_int64(st, 4, i);
      int rc = sqlite3_step(st);
      sqlite3_finalize(st);
      if (rc != SQLITE_DONE) return false;
    }
    return true;
  }
  bool list() override {
    std::vector<vtn::DataPoint> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, kList, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "p", 1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      auto kn = static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
      const auto* v = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 1));
      auto vn = static_cast<std::size_t>(sqlite3_column_bytes(st, 1));
      std::string value;
      if (sealing_) {
        auto plain = vtn::open_sealed(key_, vtn::ByteView(v, vn));
        if (plain) value = vtn::to_string(*plain);
      } else {
        value.assign(reinterpret_cast<const char*>(v), vn);
      }
      out.push_back({std::string(k, kn), std::move(value)});
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(out);
    return out.size() == static_cast<std::size_t>(kPoints);
  }

 private:
  Location loc_;
  bool sealing_;
  vtn::Key32 key_;
  sqlite3* db_ = nullptr;
};

// Milliseconds per iteration of each side, kept for the final ratio lines.
struct Totals {
  double store = 0, raw = 0, raw_sealed = 0;
  std::int64_t iterations = 0;
};
std::map<bool, Totals> g_totals;

void BM_UpsertThenList(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const bool on_disk = state.range(0) != 0;
  const bool third = state.range(1) != 0;  // raw + sealing as a third side (analysis)
  std::array<double, 3> ms{};   // store, raw, raw + sealing
  points();
  for (auto _ : state) {
    state.PauseTiming();
    std::array<std::unique_ptr<Side>, 3> sides;
    sides[0] = std::make_unique<StoreSide>(on_disk);
    sides[1] = std::make_unique<RawSide>(on_disk, false);
    if (third) sides[2] = std::make_unique<RawSide>(on_disk, true);
    const int n_sides = third ? 3 : 2;
    state.ResumeTiming();

    auto timed = [&](int side, auto&& fn) {
      auto t0 = Clock::now();
      bool ok = fn(*sides[static_cast<std::size_t>(side)]);
      ms[static_cast<std::size_t>(side)] += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      if (!ok) state.SkipWithError("operation failed");
    };
    for (int c = 0; c * kChunk < kPoints; ++c) {
      for (int j = 0; j < n_sides; ++j) {
        int side = (c + j) % n_sides;  // rotate who goes first
        timed(side, [&](Side& s) { return s.upsert(c * kChunk, std::min(kPoints, (c + 1) * kChunk)); });
      }
    }
    for (int j = 0; j < n_sides; ++j) timed(j, [](Side& s) { return s.list(); });

    state.PauseTiming();
    for (auto& s : sides) s.reset();
    state.ResumeTiming();
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["store_ms"] = ms[0] / it;
  state.counters["raw_ms"] = ms[1] / it;
  state.counters["ratio"] = ms[1] > 0 ? ms[0] / ms[1] : 0;
  if (third) {
    state.counters["raw_sealed_ms"] = ms[2] / it;
  }
  Totals& t = g_totals[on_disk];
  t.store = ms[0] / it;
  t.raw = ms[1] / it;
  t.raw_sealed = ms[2] / it;
  t.iterations = state.iterations();
}

// Sealing and opening alone, 10,000 values: the cost the Store adds over raw SQL by design.
void BM_SealOpenOnly(benchmark::State& state) {
  const auto& pts = points();
  const vtn::Key32 key = bench_key();
  for (auto _ : state) {
    for (const Point& p : pts) {
      vtn::Bytes sealed = vtn::seal(key, vtn::as_bytes(p.value));
      auto plain = vtn::open_sealed(key, sealed);
      benchmark::DoNotOptimize(plain);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_UpsertThenList)->ArgNames({"disk", "raw_sealed"})->Args({1, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpsertThenList)->ArgNames({"disk", "raw_sealed"})->Args({0, 1})->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SealOpenOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // VTN_STORE_BENCH_ANALYSIS=1 adds the raw + seal/open side on disk too (a 30,000-fsync run).
  if (const char* a = std::getenv("VTN_STORE_BENCH_ANALYSIS"); a != nullptr && *a == '1') {
    benchmark::RegisterBenchmark("BM_UpsertThenList", BM_UpsertThenList)
        ->ArgNames({"disk", "raw_sealed"})->Args({1, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (bool on_disk : {true, false}) {
    auto it = g_totals.find(on_disk);
    if (it == g_totals.end() || it->second.raw <= 0) continue;
    const Totals& t = it->second;
    const double ratio = t.store / t.raw;
    std::printf("ratio store / raw, 10000 data points, %s = %.3f (store %.1f ms, raw %.1f ms)", 
                on_disk ? "vault.db on disk" : ":memory:", ratio, t.store, t.raw);
    if (on_disk) {
      std::printf(" (goal <= 1.50): %s\n", ratio <= 1.5 ? "met" : "NOT met");
    } else {
      std::printf(" [no I/O; information only]\n");
    }
    if (t.raw_sealed > 0 && t.store - t.raw > 0.02 * t.raw) {
      std::printf("  of which sealing (raw + seal/open = %.1f ms): %.0f%% of the store's extra time\n", t.raw_sealed,
                  t.store > t.raw ? 100.0 * (t.raw_sealed - t.raw) / (t.store - t.raw) : 0.0);
    }
  }
  return 0;
}
