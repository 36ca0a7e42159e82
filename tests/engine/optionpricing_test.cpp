/*
 * Checks AllGreeks, which turns a model code, an option type and the market inputs into a price
 * with its sensitivities, or returns nothing on failure. Known values cover the usual path,
 * closed-form limits cover zero time and zero volatility, and random inputs are compared with a
 * separate formula built on erfc. A wrong code raises a message box and failed arithmetic writes a
 * log line, so the tests look at both.
 */
#include "optionpricing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "testdb.h"

namespace quillon {
namespace {

struct PricingFixture : ::testing::Test {
  // Declared before pricing because members are built in this order and pricing takes t.app and
  // t.log.
  test::TestInstallation t;
  OptionPricing pricing{t.app, t.log};
};

TEST(NormalFunctions, StoredConstants) {
  // The approximation misses 0.5 by about 2e-10 at zero; its own figure is pinned so that a swap
  // to a more precise function is noticed.
  EXPECT_DOUBLE_EQ(CumNormDist(0), 0.49999999979341636);
  EXPECT_NEAR(CumNormDist(1), 0.8413447402, 1e-10);
  EXPECT_NEAR(CumNormDist(-1), 0.1586552598, 1e-10);
  EXPECT_EQ(NormDist(0.3), CumNormDist(0.3));
  EXPECT_NEAR(NormDensity(0), 0.3989422804014, 1e-13);
  EXPECT_EQ(Max(0, -3), 0);
  EXPECT_EQ(Max(0, 5), 5);
  EXPECT_EQ(Max(std::nan(""), 7), 7);
}

TEST_F(PricingFixture, CallAndPutAtTheMoney) {
  auto call = pricing.AllGreeks("BAS", "CE", 100, 100, 0.5, 0.10, 0, 0.20);
  ASSERT_TRUE(call);
  EXPECT_NEAR(call->OptPrice, 8.2778, 5e-5);
  EXPECT_NEAR(call->OptDelta, 0.66431, 5e-6);
  EXPECT_NEAR(call->OptGamma, 0.025782, 5e-7);
  // Theta is per calendar day, the yearly figure of about -10.97 divided by 365; vega and rho are
  // per percentage point.
  EXPECT_NEAR(call->OptTheta, -0.030059, 5e-7);
  EXPECT_NEAR(call->OptVega, 0.25782, 5e-6);
  EXPECT_NEAR(call->OptRho, 0.29077, 5e-6);
  auto put = pricing.AllGreeks("BAS", "PE", 100, 100, 0.5, 0.10, 0, 0.20);
  ASSERT_TRUE(put);
  // Put-call parity ties the two prices: 8.2778 - 3.4007 = 4.8771, which is 100 - 100 *
  // exp(-0.05).
  EXPECT_NEAR(put->OptPrice, 3.4007, 5e-5);
  EXPECT_NEAR(put->OptDelta, -0.33569, 5e-6);
  EXPECT_NEAR(put->OptGamma, 0.025782, 5e-7);
  EXPECT_NEAR(put->OptTheta, -0.0039983, 5e-8);
  EXPECT_NEAR(put->OptVega, 0.25782, 5e-6);
  EXPECT_NEAR(put->OptRho, -0.18485, 5e-6);
  EXPECT_TRUE(t.app.boxes.empty());
}

TEST_F(PricingFixture, LimitValuesAtExpiryAndZeroVolatility) {
  const struct {
    const char* type;
    double S, X, T, v, price, delta;
  } cases[] = {
      {"CE", 5100, 5000, 0, 0.2, 100, 1},  {"PE", 5100, 5000, 0, 0.2, 0, 0},
      {"PE", 4900, 5000, 0, 0.2, 100, -1}, {"CE", 5000, 5000, 0, 0.2, 0, 0.5},
      {"PE", 5000, 5000, 0, 0.2, 0, -0.5},
  };
  // With no time left only S against X counts; at equality delta is one half, with the sign of the
  // type.
  for (const auto& c : cases) {
    auto g = pricing.AllGreeks("BAS", c.type, c.S, c.X, c.T, 0.1, 0, c.v);
    ASSERT_TRUE(g) << c.type << c.S;
    EXPECT_DOUBLE_EQ(g->OptPrice, c.price) << c.type << c.S;
    EXPECT_DOUBLE_EQ(g->OptDelta, c.delta);
    EXPECT_EQ(g->OptGamma, 0);
    EXPECT_EQ(g->OptTheta, 0);
    EXPECT_EQ(g->OptVega, 0);
    EXPECT_EQ(g->OptRho, 0) << c.type << c.S;
  }
  // The 30 days are 0.08219 years, but the expected figures use 0.082, the value rounded to three
  // decimals; the discount exponent is then 0.10 * 0.082 = 0.0082.
  auto z = pricing.AllGreeks("BAS", "CE", 5100, 5000, 30.0 / 365, 0.10, 0, 0);
  ASSERT_TRUE(z);
  EXPECT_NEAR(z->OptPrice, 5100 - 5000 * std::exp(-0.0082), 1e-9);
  EXPECT_NEAR(z->OptPrice, 140.83, 5e-3);
  EXPECT_EQ(z->OptDelta, 1);
  // Vega uses the normal density at zero, 1 / sqrt(2 * pi), even though this call is in the money.
  EXPECT_NEAR(z->OptVega, 0.01 * 5100 * std::sqrt(0.082) / std::sqrt(6.2831853071796), 1e-12);
  EXPECT_NEAR(z->OptVega, 5.8262, 5e-5);
  EXPECT_NEAR(z->OptRho, 4.0665, 5e-5);
  // A negative rate counts as 0 on the limit path.
  auto neg = pricing.AllGreeks("BAS", "CE", 5100, 5000, 30.0 / 365, -0.10, 0, 0);
  ASSERT_TRUE(neg);
  EXPECT_DOUBLE_EQ(neg->OptPrice, 100);
}

TEST_F(PricingFixture, CodesAndFailures) {
  EXPECT_TRUE(pricing.AllGreeks("bas", "ce", 100, 100, 0.5, 0.1, 0, 0.2));
  EXPECT_TRUE(pricing.AllGreeks("BASIC", "Put", 100, 100, 0.5, 0.1, 0, 0.2));
  EXPECT_TRUE(t.app.boxes.empty());
  EXPECT_FALSE(pricing.AllGreeks("CRR", "CE", 100, 100, 0.5, 0.1, 0, 0.2));
  EXPECT_FALSE(pricing.AllGreeks("BA", "CE", 100, 100, 0.5, 0.1, 0, 0.2));
  EXPECT_FALSE(pricing.AllGreeks("BAS", "XE", 100, 100, 0.5, 0.1, 0, 0.2));
  EXPECT_FALSE(pricing.AllGreeks("BAS", "", 100, 100, 0, 0.1, 0, 0.2));
  // One box for each of the four refusals; the last has T = 0, so the type is checked on the limit
  // path too.
  EXPECT_EQ(t.app.boxTexts(), std::vector<std::string>(4, "Not valid."));
  EXPECT_EQ(t.logText(), "");

  // Arithmetic failures are logged, never shown.
  EXPECT_FALSE(pricing.AllGreeks("BAS", "CE", 100, 0, 0.5, 0.1, 0, 0.2));
  EXPECT_FALSE(pricing.AllGreeks("BAS", "CE", -100, 100, 0.5, 0.1, 0, -0.2));
  EXPECT_FALSE(pricing.AllGreeks("BAS", "PE", -100, 100, -0.5, 0.1, 0, 0.2));
  EXPECT_EQ(t.app.boxes.size(), 4u);
  const std::string log = t.logText();
  size_t lines = 0;
  for (size_t p = 0; (p = log.find(" in ALL_GREEKS\r\n", p)) != std::string::npos; ++p) ++lines;
  EXPECT_EQ(lines, 3u) << log;
}

// Full-precision Black-Scholes with a yield, for comparison.
Greeks exactBlackScholes(bool call, double S, double X, double T, double r, double q, double v) {
  const double d1 = (std::log(S / X) + (r - q + v * v / 2) * T) / (v * std::sqrt(T));
  const double d2 = d1 - v * std::sqrt(T);
  auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
  const double n1 = std::exp(-d1 * d1 / 2) / std::sqrt(2 * M_PI);
  Greeks g;
  const double eq = std::exp(-q * T), er = std::exp(-r * T);
  if (call) {
    g.OptPrice = S * eq * N(d1) - X * er * N(d2);
    g.OptDelta = eq * N(d1);
    g.OptRho = X * T * er * N(d2) / 100;
  } else {
    g.OptPrice = X * er * N(-d2) - S * eq * N(-d1);
    g.OptDelta = eq * (N(d1) - 1);
    g.OptRho = -X * T * er * N(-d2) / 100;
  }
  g.OptGamma = n1 * eq / (S * v * std::sqrt(T));
  g.OptVega = S * eq * n1 * std::sqrt(T) / 100;
  return g;
}

TEST_F(PricingFixture, AgreesWithFullPrecisionModelWithinTheApproximation) {
  std::mt19937_64 rng(20070125);
  // Time and volatility stay above zero, so neither the limit path nor a division by zero is
  // reached.
  std::uniform_real_distribution<double> spot(50, 20000), moneyness(0.7, 1.3), years(1.0 / 365, 1),
      rate(0, 0.15), yield(0, 0.05), vol(0.05, 0.8);
  for (int i = 0; i < 20000; ++i) {
    const double S = spot(rng), X = S * moneyness(rng), T = years(rng), r = rate(rng),
                 q = yield(rng), v = vol(rng);
    const bool call = (i % 2) == 0;
    auto g = pricing.AllGreeks("BAS", call ? "CE" : "PE", S, X, T, r, q, v);
    ASSERT_TRUE(g);
    const Greeks e = exactBlackScholes(call, S, X, T, r, q, v);
    // The polynomial's error is below 7.5e-8 in N(x); the price errs by at most that times S + X.
    EXPECT_NEAR(g->OptPrice, e.OptPrice, 1.5e-7 * (S + X)) << S << " " << X;
    EXPECT_NEAR(g->OptDelta, e.OptDelta, 1e-7);
    // Gamma and vega rest on the density, not on the polynomial, hence the far tighter bounds;
    // they would also fail if T were rounded to three decimals here.
    EXPECT_NEAR(g->OptGamma, e.OptGamma, 1e-12 + 1e-9 * e.OptGamma);
    EXPECT_NEAR(g->OptVega, e.OptVega, 1e-9 * (1 + e.OptVega));
    // Rho scales the error in N(x) by X * T / 100, so 7.5e-8 becomes 7.5e-10 * X * T; the bound
    // allows twice that.
    EXPECT_NEAR(g->OptRho, e.OptRho, 1.5e-9 * X * T + 1e-9);
  }
}

}  // namespace
}  // namespace quillon
