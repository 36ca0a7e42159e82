// Options priced per second, price and all five Greeks, on one thread, on the same 1,000,000
// inputs for each of:
// - AllGreeks, the program's own valuation;
// - QuantLib's analytic European engine (price, delta, gamma, theta, vega and rho), where the
//   benchmark was built with QuantLib: its instrument-and-engine framework;
// - QuantLib's BlackCalculator, the same formulas without the framework (what a bulk user of
//   QuantLib would call): forward, standard deviation and discount worked out per input;
// - a floor loop that only calls the transcendental functions one valuation needs (one log, one
//   sqrt and three exp) on the arguments a valuation gives them.
// The times to expiry are whole days over 365, so that QuantLib's dates give the same year
// fractions and the prices of the two valuations can be compared.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "clslog.h"
#include "metrics.h"
#include "optionpricing.h"
#include "ports.h"
#include "silentport.h"

#ifdef QUILLON_HAVE_QUANTLIB
#include <ql/exercise.hpp>
#include <ql/instruments/payoffs.hpp>
#include <ql/instruments/vanillaoption.hpp>
#include <ql/pricingengines/blackcalculator.hpp>
#include <ql/pricingengines/vanilla/analyticeuropeanengine.hpp>
#include <ql/processes/blackscholesprocess.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>
#endif

namespace {

using namespace quillon;

using bench::SilentPort;

struct Input {
  double S, X, T, r, v;
  int days;  // T = days / 365
  bool call;
};

constexpr size_t kOptions = 1000000;

const std::vector<Input>& inputs() {
  static const std::vector<Input> data = [] {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> spot(1000, 20000), m(0.8, 1.2), r(0.05, 0.10),
        v(0.1, 0.6);
    std::uniform_int_distribution<int> days(1, 91);
    std::vector<Input> d(kOptions);
    for (size_t i = 0; i < d.size(); ++i) {
      const double s = spot(rng);
      const int n = days(rng);
      d[i] = {s, s * m(rng), n / 365.0, r(rng), v(rng), n, (i & 1) == 0};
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

// One log, one sqrt and three exp per option, on the arguments of a valuation: ln(S/X), T, the two
// normal densities' exponents -d1^2/2 and -d2^2/2 and the discount exponent -rT. Every result is
// summed, so none of the calls can be left out.
void BM_TranscendentalFloor(benchmark::State& st) {
  const auto& in = inputs();
  for (auto _ : st) {
    double sum = 0;
    for (const auto& x : in) {
      const double l = std::log(x.S / x.X);
      const double vs = x.v * std::sqrt(x.T);
      const double d1 = (l + (x.r + 0.5 * x.v * x.v) * x.T) / vs;
      const double d2 = d1 - vs;
      sum += std::exp(-0.5 * d1 * d1) + std::exp(-0.5 * d2 * d2) + std::exp(-x.r * x.T);
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_TranscendentalFloor)->Unit(benchmark::kMillisecond);

#ifdef QUILLON_HAVE_QUANTLIB

namespace ql = QuantLib;

// One Black-Scholes-Merton process whose spot, rate and volatility quotes are set to each input in
// turn, one vanilla option per input on the analytic engine: QuantLib's usual way of valuing a
// book of differing options.
class QuantLibPricer {
 public:
  QuantLibPricer()
      : today_(15, ql::January, 2007),
        spot_(ql::ext::make_shared<ql::SimpleQuote>(100.0)),
        rate_(ql::ext::make_shared<ql::SimpleQuote>(0.05)),
        vol_(ql::ext::make_shared<ql::SimpleQuote>(0.2)) {
    ql::Settings::instance().evaluationDate() = today_;
    const ql::DayCounter dc = ql::Actual365Fixed();
    ql::Handle<ql::YieldTermStructure> rates(
        ql::ext::make_shared<ql::FlatForward>(today_, ql::Handle<ql::Quote>(rate_), dc));
    ql::Handle<ql::YieldTermStructure> yield(
        ql::ext::make_shared<ql::FlatForward>(today_, 0.0, dc));
    ql::Handle<ql::BlackVolTermStructure> vols(ql::ext::make_shared<ql::BlackConstantVol>(
        today_, ql::NullCalendar(), ql::Handle<ql::Quote>(vol_), dc));
    auto process = ql::ext::make_shared<ql::BlackScholesMertonProcess>(ql::Handle<ql::Quote>(spot_),
                                                                       yield, rates, vols);
    engine_ = ql::ext::make_shared<ql::AnalyticEuropeanEngine>(process);
  }

  // The price and the Greeks in the program's units: theta per calendar day, vega and rho per
  // point.
  Greeks value(const Input& x) {
    spot_->setValue(x.S);
    rate_->setValue(x.r);
    vol_->setValue(x.v);
    auto payoff = ql::ext::make_shared<ql::PlainVanillaPayoff>(
        x.call ? ql::Option::Call : ql::Option::Put, x.X);
    auto exercise = ql::ext::make_shared<ql::EuropeanExercise>(today_ + x.days);
    ql::VanillaOption option(payoff, exercise);
    option.setPricingEngine(engine_);
    Greeks g;
    g.OptPrice = option.NPV();
    g.OptDelta = option.delta();
    g.OptGamma = option.gamma();
    g.OptTheta = option.theta() / 365.0;
    g.OptVega = option.vega() * 0.01;
    g.OptRho = option.rho() * 0.01;
    return g;
  }

 private:
  ql::Date today_;
  ql::ext::shared_ptr<ql::SimpleQuote> spot_, rate_, vol_;
  ql::ext::shared_ptr<ql::PricingEngine> engine_;
};

double largestPriceGap = 0;

void BM_QuantLibAnalyticEuropean(benchmark::State& st) {
  QuantLibPricer pricer;
  const auto& in = inputs();
  for (auto _ : st) {
    double sum = 0;
    for (const auto& x : in) {
      const Greeks g = pricer.value(x);
      sum += g.OptPrice + g.OptDelta + g.OptGamma + g.OptTheta + g.OptVega + g.OptRho;
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(in.size()));

  // Both valuations must agree, or the comparison means nothing: the program's normal
  // distribution is a polynomial good to about 1e-7, so prices differ by about that times S + X.
  SilentPort port;
  clsLog log("/tmp");
  OptionPricing pricing(port, log);
  for (size_t i = 0; i < in.size(); i += 97) {
    const Input& x = in[i];
    const Greeks q = pricer.value(x);
    const auto g = pricing.AllGreeks("BAS", x.call ? "CE" : "PE", x.S, x.X, x.T, x.r, 0, x.v);
    const double gap = std::fabs(g->OptPrice - q.OptPrice) / (x.S + x.X);
    largestPriceGap = std::max(largestPriceGap, gap);
    if (gap > 1e-6 || std::fabs(g->OptDelta - q.OptDelta) > 1e-6 ||
        std::fabs(g->OptVega - q.OptVega) > 1e-6 * x.S) {
      st.SkipWithError("AllGreeks and QuantLib disagree");
      return;
    }
  }
}
BENCHMARK(BM_QuantLibAnalyticEuropean)->Unit(benchmark::kMillisecond)->Iterations(1);

// The price and the Greeks in the program's units from QuantLib's BlackCalculator.
Greeks blackCalculator(const Input& x) {
  const double discount = std::exp(-x.r * x.T);
  const ql::BlackCalculator black(x.call ? ql::Option::Call : ql::Option::Put, x.X, x.S / discount,
                                  x.v * std::sqrt(x.T), discount);
  Greeks g;
  g.OptPrice = black.value();
  g.OptDelta = black.delta(x.S);
  g.OptGamma = black.gamma(x.S);
  g.OptTheta = black.theta(x.S, x.T) / 365.0;
  g.OptVega = black.vega(x.T) * 0.01;
  g.OptRho = black.rho(x.T) * 0.01;
  return g;
}

void BM_QuantLibBlackCalculator(benchmark::State& st) {
  const auto& in = inputs();
  for (auto _ : st) {
    double sum = 0;
    for (const auto& x : in) {
      const Greeks g = blackCalculator(x);
      sum += g.OptPrice + g.OptDelta + g.OptGamma + g.OptTheta + g.OptVega + g.OptRho;
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(in.size()));
  // The same check as for the framework's path.
  SilentPort port;
  clsLog log("/tmp");
  OptionPricing pricing(port, log);
  for (size_t i = 0; i < in.size(); i += 97) {
    const Input& x = in[i];
    const Greeks q = blackCalculator(x);
    const auto g = pricing.AllGreeks("BAS", x.call ? "CE" : "PE", x.S, x.X, x.T, x.r, 0, x.v);
    if (std::fabs(g->OptPrice - q.OptPrice) / (x.S + x.X) > 1e-6 ||
        std::fabs(g->OptDelta - q.OptDelta) > 1e-6 ||
        std::fabs(g->OptVega - q.OptVega) > 1e-6 * x.S ||
        std::fabs(g->OptTheta - q.OptTheta) > 1e-6 * x.S) {
      st.SkipWithError("AllGreeks and BlackCalculator disagree");
      return;
    }
  }
}
BENCHMARK(BM_QuantLibBlackCalculator)->Unit(benchmark::kMillisecond);

#endif

void summarise(const std::map<std::string, bench::CapturingReporter::Result>& r) {
  auto find = [&](const std::string& name) {
    for (auto it = r.begin(); it != r.end(); ++it) {
      if (it->first == name || it->first.rfind(name + "/", 0) == 0) return it;
    }
    return r.end();
  };
  const auto ours = find("BM_AllGreeks");
  const auto floor = find("BM_TranscendentalFloor");
  const auto quantlib = find("BM_QuantLibAnalyticEuropean");
  const auto black = find("BM_QuantLibBlackCalculator");
  if (ours == r.end() || ours->second.itemsPerSecond <= 0) return;
  auto& m = bench::Metrics::of();
  m.set("pricing_options_per_s", ours->second.itemsPerSecond, "1/s");
  if (floor != r.end()) {
    m.set("pricing_floor_options_per_s", floor->second.itemsPerSecond, "1/s");
    m.set("pricing_ratio_to_floor", floor->second.itemsPerSecond / ours->second.itemsPerSecond,
          "x");
  }
  if (quantlib != r.end() && quantlib->second.itemsPerSecond > 0) {
    m.set("pricing_quantlib_options_per_s", quantlib->second.itemsPerSecond, "1/s");
    m.set("pricing_speedup_vs_quantlib",
          ours->second.itemsPerSecond / quantlib->second.itemsPerSecond, "x");
#ifdef QUILLON_HAVE_QUANTLIB
    m.set("pricing_price_gap_vs_quantlib", largestPriceGap, "of_S+X");
#endif
  }
  if (black != r.end() && black->second.itemsPerSecond > 0) {
    m.set("pricing_blackcalculator_options_per_s", black->second.itemsPerSecond, "1/s");
    m.set("pricing_speedup_vs_blackcalculator",
          ours->second.itemsPerSecond / black->second.itemsPerSecond, "x");
  }
}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
