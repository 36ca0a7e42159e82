// Options priced per second, price and all five Greeks, on one thread, against a floor loop that
// only calls the transcendental functions one valuation needs.
#include <cmath>
#include <random>
#include <vector>

#include "clslog.h"
#include "metrics.h"
#include "optionpricing.h"
#include "ports.h"

namespace {

using namespace quillon;

class SilentPort : public AppPort {
 public:
  MsgAnswer MsgBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
    return MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  void DoEvents() override {}
};

struct Input {
  double S, X, T, r, v;
  bool call;
};

const std::vector<Input>& inputs() {
  static const std::vector<Input> data = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> spot(1000, 20000), m(0.8, 1.2), t(1.0 / 365, 0.25),
        r(0.05, 0.10), v(0.1, 0.6);
    std::vector<Input> d(1000000);
    for (size_t i = 0; i < d.size(); ++i) {
      const double s = spot(rng);
      d[i] = {s, s * m(rng), t(rng), r(rng), v(rng), (i & 1) == 0};
    }
    return d;
  }();
  return data;
}

void BM_AllGreeks(benchmark::State& st) {
  SilentPort port;
  clsLog log("/tmp");
  OptionPricing pricing(port, log);
  const auto& in = inputs();
  for (auto _ : st) {
    double sum = 0;
    for (const auto& x : in) {
      auto g = pricing.AllGreeks("BAS", x.call ? "CE" : "PE", x.S, x.X, x.T, x.r, 0, x.v);
      sum += g->OptPrice + g->OptDelta + g->OptGamma + g->OptTheta + g->OptVega + g->OptRho;
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_AllGreeks)->Unit(benchmark::kMillisecond);

// One log, one sqrt and three exp per option: the least any valuation of this model calls.
void BM_TranscendentalFloor(benchmark::State& st) {
  const auto& in = inputs();
  for (auto _ : st) {
    double sum = 0;
    for (const auto& x : in) {
      const double l = std::log(x.S / x.X);
      const double s = std::sqrt(x.T);
      sum += l + s + std::exp(-l * l) + std::exp(-s * l) + std::exp(-x.r * x.T);
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_TranscendentalFloor)->Unit(benchmark::kMillisecond);

void summarise(const std::map<std::string, bench::CapturingReporter::Result>& r) {
  auto ours = r.find("BM_AllGreeks");
  auto floor = r.find("BM_TranscendentalFloor");
  if (ours == r.end() || floor == r.end()) return;
  bench::Metrics::of().set("pricing_options_per_s", ours->second.itemsPerSecond, "1/s");
  bench::Metrics::of().set("pricing_ratio_to_floor",
                           floor->second.itemsPerSecond / ours->second.itemsPerSecond, "x");
}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
