// Requests through the real orvanta-host over pipes, against a bare echo over the same kind of pipes, in
// the same run. Rounds alternate the four loads (their order rotates); a ratio is the median over the rounds
// of the two loads' times within one round, so a busy machine weighs on both alike:
//   ping                       the framing, parsing, session-flag and reply cost of one request;
//   echo                       native_host_echo: the frames written straight back (the pipes alone);
//   getField on 10 values      one value of a small profile;
//   getField on 10000 values   one value of a large profile.
// Goals: ping at least 0.25 of the echo's rate; getField on 10,000 values at most 1.5x the time on 10.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core-crypto/seal.h"
#include "support/host_sandbox.h"

#ifndef VTN_HOST_ECHO
#error "VTN_HOST_ECHO must name the built echo program"
#endif

namespace {

using vtn::host::testing::frame;
using vtn::host::testing::HostProcess;
using vtn::host::testing::HostSandbox;

constexpr int kBatch = 64;  // requests written at once, as a browser may queue them
constexpr std::size_t kMaxRounds = 400;
constexpr auto kBudget = std::chrono::seconds(20);

// Two profiles in one vault.db: "small" with 10 values, "large" with 10,000, written in one transaction.
void seed(const HostSandbox& box) {
  box.write_vault_key();
  { vtn::Store s = box.open_store(); }  // the schema
  sqlite3* db = nullptr;
  if (sqlite3_open(box.vault_path().c_str(), &db) != SQLITE_OK) throw std::runtime_error("open vault.db");
  sqlite3_exec(db, "BEGIN; INSERT INTO profiles(id, name) VALUES('small', 'Small'), ('large', 'Large');", nullptr,
               nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO data_points(profile_id, key, value_enc) VALUES(?1, ?2, ?3)", -1, &st, nullptr);
  for (const auto& [profile, n] : {std::pair<const char*, int>{"small", 10}, {"large", 10000}}) {
    for (int i = 0; i < n; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "field_%05d", i);
      const std::string value = "value number " + std::to_string(i) + " of the bench";
      const vtn::Bytes sealed = vtn::seal(box.key(), vtn::as_bytes(value));
      sqlite3_bind_text(st, 1, profile, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, key, -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob(st, 3, sealed.data(), static_cast<int>(sealed.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
      sqlite3_reset(st);
    }
  }
  sqlite3_finalize(st);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error("commit");
  sqlite3_close(db);
}

struct Load {
  const char* name;
  HostProcess* process;
  std::string batch;
  const char* expect;  // in every reply
  std::vector<double> seconds;
};

bool run_batch(Load& load) {
  const auto t0 = std::chrono::steady_clock::now();
  if (!load.process->send(load.batch)) return false;
  for (int i = 0; i < kBatch; ++i) {
    const auto reply = load.process->read_frame();
    if (!reply || reply->find(load.expect) == std::string::npos) return false;
  }
  load.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  return true;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::ranges::sort(v);
  return v[v.size() / 2];
}

double median_rate(const std::vector<double>& s) { return s.empty() ? 0 : kBatch / median(s); }

// The median over the rounds of a's time / b's time within the same round.
double median_round_ratio(const Load& a, const Load& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.seconds.size() && i < b.seconds.size(); ++i) r.push_back(a.seconds[i] / b.seconds[i]);
  return median(r);
}

std::vector<Load>* g_loads = nullptr;

const HostSandbox* g_box = nullptr;

// Rounds until kMaxRounds or kBudget, whichever comes first.
void BM_HostRounds(benchmark::State& state) {
  for (auto _ : state) {
    const auto stop = std::chrono::steady_clock::now() + kBudget;
    for (std::size_t round = 0; round < kMaxRounds && std::chrono::steady_clock::now() < stop; ++round) {
      g_box->mark_unlocked();  // as the desktop program's heartbeat keeps it fresh
      std::vector<Load>& loads = *g_loads;
      for (std::size_t j = 0; j < loads.size(); ++j) {
        Load& load = loads[(round + j) % loads.size()];
        if (!run_batch(load)) {
          state.SkipWithError((std::string(load.name) + ": no or unexpected reply").c_str());
          return;
        }
      }
    }
  }
  for (const Load& l : *g_loads) state.counters[l.name] = median_rate(l.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  HostSandbox box;
  seed(box);
  HostProcess host(box.env());
  HostProcess echo(VTN_HOST_ECHO, box.env());
  auto batch = [](const std::string& request) {
    std::string b;
    for (int i = 0; i < kBatch; ++i) b += frame(request);
    return b;
  };
  std::vector<Load> loads{
      {"ping", &host, batch(R"({"type":"ping"})"), R"({"ok":true,"pong":true})", {}},
      {"echo", &echo, batch(R"({"type":"ping"})"), R"({"type":"ping"})", {}},
      {"getField_10", &host, batch(R"({"type":"getField","profileId":"small","key":"field_00005"})"),
       R"({"ok":true,"value":"value number 5 of the bench"})", {}},
      {"getField_10000", &host, batch(R"({"type":"getField","profileId":"large","key":"field_05000"})"),
       R"({"ok":true,"value":"value number 5000 of the bench"})", {}},
  };
  g_loads = &loads;
  g_box = &box;
  benchmark::RegisterBenchmark("host_rounds", BM_HostRounds)->Iterations(1)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const double ping = median_rate(loads[0].seconds), echo_rate = median_rate(loads[1].seconds);
  const double small = median_rate(loads[2].seconds), large = median_rate(loads[3].seconds);
  if (ping > 0 && echo_rate > 0 && small > 0 && large > 0) {
    std::printf("ping %.0f, echo %.0f, getField on 10 values %.0f, on 10000 values %.0f replies/s\n", ping, echo_rate,
                small, large);
    std::printf("ping: %.0f replies/s (goal >= 20000): %s\n", ping, ping >= 20000 ? "met" : "NOT met");
    const double ping_ratio = 1 / median_round_ratio(loads[0], loads[1]);
    std::printf("ratio ping / bare echo (rate) = %.3f (goal >= 0.25): %s\n", ping_ratio,
                ping_ratio >= 0.25 ? "met" : "NOT met");
    const double field_ratio = median_round_ratio(loads[3], loads[2]);
    std::printf("ratio getField on 10000 values / on 10 values (time) = %.3f (goal <= 1.50): %s\n", field_ratio,
                field_ratio <= 1.5 ? "met" : "NOT met");
  }
  return 0;
}
