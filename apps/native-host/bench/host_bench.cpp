// Requests per second through the real orvanta-host over pipes: getField on a profile of 1,000 data points
// against ping in the same run. ping is the framing, parsing and session-flag cost alone; getField adds the
// store (every value of the profile is opened for each request).
#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>

#include "support/host_sandbox.h"

namespace {

using vtn::host::testing::frame;
using vtn::host::testing::HostProcess;
using vtn::host::testing::HostSandbox;

constexpr int kDataPoints = 1000;
constexpr int kBatch = 64;  // requests written at once, as a browser may queue them

void seed(const HostSandbox& box) {
  box.write_vault_key();
  vtn::Store s = box.open_store();
  (void)s.upsert_profile({"p1", "Bench"});
  for (int i = 0; i < kDataPoints; ++i) {
    (void)s.upsert_data_point("p1", {"field_" + std::to_string(i), "value number " + std::to_string(i) + " of the bench"});
  }
}

void run_requests(benchmark::State& state, const HostSandbox& box, const std::string& request) {
  box.mark_unlocked();
  HostProcess host(box.env());
  std::string batch;
  for (int i = 0; i < kBatch; ++i) batch += frame(request);
  for (auto _ : state) {
    if (!host.send(batch)) {
      state.SkipWithError("host stopped reading");
      break;
    }
    for (int i = 0; i < kBatch; ++i) {
      const auto reply = host.read_frame();
      if (!reply || reply->find("\"ok\":true") == std::string::npos) {
        state.SkipWithError("unexpected reply");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// Keeps each benchmark's requests per second for the summary.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (auto it = r.counters.find("items_per_second"); it != r.counters.end()) rates[r.benchmark_name()] = it->second;
    }
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  HostSandbox box;
  seed(box);
  const std::string ping_request = R"({"type":"ping"})";
  const std::string field_request = R"({"type":"getField","profileId":"p1","key":"field_500"})";
  benchmark::RegisterBenchmark("ping", [&](benchmark::State& st) { run_requests(st, box, ping_request); })
      ->UseRealTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark("getField", [&](benchmark::State& st) { run_requests(st, box, field_request); })
      ->UseRealTime()
      ->MinTime(1.0);
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ping = reporter.rates.find("ping/min_time:1.000/real_time");
  const auto field = reporter.rates.find("getField/min_time:1.000/real_time");
  if (ping != reporter.rates.end() && field != reporter.rates.end()) {
    std::cout << "ping: " << static_cast<long long>(ping->second) << " replies/s (goal >= 20000)\n"
              << "getField on " << kDataPoints << " data points: " << static_cast<long long>(field->second)
              << " replies/s\n"
              << "getField / ping: " << field->second / ping->second << "\n";
  }
  benchmark::Shutdown();
  return 0;
}
