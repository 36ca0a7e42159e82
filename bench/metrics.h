#pragma once

// Runs the registered benchmarks and then prints the figures they recorded, one
// `metric value unit` line each, so that scripts can read them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillon::bench {

class Metrics {
 public:
  static Metrics& of() {
    static Metrics m;
    return m;
  }
  void set(const std::string& name, double value, const std::string& unit) {
    for (auto& e : entries_) {
      if (e.name == name) {
        e.value = value;
        e.unit = unit;
        return;
      }
    }
    entries_.push_back({name, value, unit});
  }
  void print() const {
    for (const auto& e : entries_)
      std::printf("%s %.6g %s\n", e.name.c_str(), e.value, e.unit.c_str());
  }

 private:
  struct Entry {
    std::string name;
    double value;
    std::string unit;
  };
  std::vector<Entry> entries_;
};

// Records each run's items per second and real time per iteration under the run's name. The table
// is printed without colour codes, so that every line of the output can be read by a script.
class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  CapturingReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const auto it = r.counters.find("items_per_second");
      Result res;
      res.itemsPerSecond = it == r.counters.end() ? 0 : double(it->second);
      res.secondsPerIteration =
          r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      results[r.benchmark_name()] = res;
    }
  }
  struct Result {
    double itemsPerSecond = 0;
    double secondsPerIteration = 0;
  };
  std::map<std::string, Result> results;
};

}  // namespace quillon::bench

// main() for a benchmark program: run, then hand the results to `summarise` and print the lines.
#define QUILLON_BENCHMARK_MAIN(summarise)         \
  int main(int argc, char** argv) {               \
    benchmark::Initialize(&argc, argv);           \
    quillon::bench::CapturingReporter reporter;   \
    benchmark::RunSpecifiedBenchmarks(&reporter); \
    benchmark::Shutdown();                        \
    summarise(reporter.results);                  \
    std::fputs("\n", stdout);                     \
    quillon::bench::Metrics::of().print();        \
    return 0;                                     \
  }
