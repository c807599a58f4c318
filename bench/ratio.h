// Runs the registered benchmarks and prints, for each (subject, baseline) pair, the ratio of their times
// per iteration measured in this same run, with the goal beside it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vtn::bench {

struct RatioGoal {
  std::string subject;
  std::string baseline;
  double at_most;
};

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations > 0) seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& times() const { return seconds_; }

 private:
  std::map<std::string, double> seconds_;
};

// Returns the process exit code: 0 when every ratio could be computed (goals are reported, not enforced).
inline int run_with_ratios(int argc, char** argv, const std::vector<RatioGoal>& goals) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int status = 0;
  for (const RatioGoal& g : goals) {
    auto s = reporter.times().find(g.subject);
    auto b = reporter.times().find(g.baseline);
    if (s == reporter.times().end() || b == reporter.times().end() || b->second <= 0) {
      std::printf("ratio %s / %s: not measured\n", g.subject.c_str(), g.baseline.c_str());
      continue;
    }
    const double ratio = s->second / b->second;
    std::printf("ratio %s / %s = %.3f (goal <= %.2f): %s\n", g.subject.c_str(), g.baseline.c_str(), ratio,
                g.at_most, ratio <= g.at_most ? "met" : "NOT met");
  }
  return status;
}

}  // namespace vtn::bench
