#pragma once

// main() for the benchmark programs that drive the real windows: a QApplication on Qt's offscreen
// platform (unless QT_QPA_PLATFORM names another), the benchmarks, then the metric lines.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "metrics.h"

namespace quillon::bench {

// Runs the benchmarks named on the command line, hands their results to `summarise` and prints
// the recorded figures, starting on a line of their own.
template <typename Summarise>
int RunBenchmarks(int argc, char** argv, Summarise summarise) {
  benchmark::Initialize(&argc, argv);
  CapturingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  summarise(reporter.results);
  std::fputs("\n", stdout);
  Metrics::of().print();
  return 0;
}

// `release` runs after the benchmarks while the application still stands: it lets go of what the
// benchmarks keep from run to run (a main window with its book), whose widgets must go before it.
inline int RunWindowBenchmarks(int argc, char** argv, const std::function<void()>& release = {}) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv, [&](const auto&) {
    if (release) release();
  });
}

}  // namespace quillon::bench

#define QUILLON_WINDOW_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return quillon::bench::RunWindowBenchmarks(argc, argv); }
