/*
 * Prices one option and its sensitivities in a single pass. AllGreeks checks the model code, then
 * either evaluates the closed formulas or, when the product of spot, volatility and time is not
 * positive, the limit values. Both branches fill the same Greeks, which must pass a finiteness
 * test before it is returned. Arithmetic failures are thrown inside the method and caught at its
 * end, so a caller sees only an empty result.
 */
#include "optionpricing.h"

#include <cmath>

#include "numbers.h"
#include "quillonerror.h"

namespace quillon {
namespace {

constexpr double kTwoPi = 6.2831853071796;
constexpr double kP = 0.2316419;
constexpr double kB1 = 0.31938153;
constexpr double kB2 = -0.356563782;
constexpr double kB3 = 1.78147793799999;
constexpr double kB4 = -1.82125597800001;
constexpr double kB5 = 1.33027442983335;
constexpr double kDaysPerYear = 365;

const double kSqrtTwoPi = std::sqrt(kTwoPi);
const double kInvSqrtTwoPi = 1.0 / std::sqrt(kTwoPi);
constexpr double kPerDay = 1.0 / kDaysPerYear;

// The polynomial's upper tail value w for |x|, given e^(-x^2/2) of that x.
inline double upperW(double absX, double expHalfSquare) {
  // At absX 0, k is 1 and the coefficients sum to about 1.2533, so w comes out at about 0.5; as
  // absX grows, w rises towards 1.
  const double k = 1.0 / (1.0 + kP * absX);
  const double poly = k * (kB1 + k * (kB2 + k * (kB3 + k * (kB4 + k * kB5))));
  return 1.0 - (expHalfSquare * kInvSqrtTwoPi) * poly;
}

// The codes are compared letter by letter without the C library's locale-aware call: only the
// ASCII letters a to z have capitals here, and these codes are ASCII letters.
inline char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// An empty text gives a zero character, which matches neither C nor P and so ends as "Not valid.".
inline char upperFirst(std::string_view s) { return s.empty() ? '\0' : upperAscii(s[0]); }

bool modelIsBas(std::string_view model) {
  if (model.size() < 3) return false;
  return upperAscii(model[0]) == 'B' && upperAscii(model[1]) == 'A' && upperAscii(model[2]) == 'S';
}

[[noreturn]] void fail(int32_t number, const char* description) {
  throw QuillonError(number, "QUILLON2007", description);
}

}  // namespace

double NormDensity(double x) { return kInvSqrtTwoPi * std::exp(-x * x / 2.0); }

double CumNormDist(double x) {
  // The polynomial holds for non-negative arguments only, so a negative x is mirrored: for -1, w
  // is about 0.8413 and the result about 0.1587.
  const double l = std::fabs(x);
  const double w = upperW(l, std::exp(-l * l / 2.0));
  return x >= 0 ? w : 1.0 - w;
}

std::optional<Greeks> OptionPricing::AllGreeks(std::string_view Model, std::string_view CallPut,
                                               double S, double X, double T, double r, double q,
                                               double v) const {
  if (!modelIsBas(Model)) {
    app_.MsgBox("Not valid.");
    return std::nullopt;
  }
  const char type = upperFirst(CallPut);
  try {
    Greeks g;
    // A zero in any factor leads to the limit branch, but two negative factors still give a
    // positive product, so the sign of T is tested again below.
    const double p = S * v * T;
    if (p > 0) {
      if (type != 'C' && type != 'P') {
        app_.MsgBox("Not valid.");
        return std::nullopt;
      }
      // Dividing doubles by zero raises no exception, hence the explicit test.
      if (X == 0) fail(errnum::DivisionByZero, "Division by zero");
      const double ratio = S / X;
      // Written as a negation so that a NaN ratio is refused too, before the logarithm.
      if (!(ratio > 0) || T < 0) fail(errnum::InvalidCall, "Invalid procedure call or argument");
      const double sqrtT = std::sqrt(T);
      const double lnSX = std::log(ratio);
      const double vSqrtT = v * sqrtT;
      const double invVSqrtT = 1.0 / vSqrtT;
      const double d1 = (lnSX + (r - q + v * v / 2.0) * T) * invVSqrtT;
      const double d2 = (lnSX + (r - q - v * v / 2.0) * T) * invVSqrtT;
      // Each exponential serves both the density and the tail value.
      const double e1 = std::exp(-d1 * d1 / 2.0);
      const double e2 = std::exp(-d2 * d2 / 2.0);
      const double nd1 = kInvSqrtTwoPi * e1;
      // N(x) and N(-x) come from the same tail value, as the polynomial gives them.
      const double w1 = upperW(std::fabs(d1), e1);
      const double w2 = upperW(std::fabs(d2), e2);
      const double Nd1 = d1 >= 0 ? w1 : 1.0 - w1;
      const double Nmd1 = -d1 >= 0 ? w1 : 1.0 - w1;
      const double Nd2 = d2 >= 0 ? w2 : 1.0 - w2;
      const double Nmd2 = -d2 >= 0 ? w2 : 1.0 - w2;
      const double erT = std::exp(-r * T);
      const double eqT = q == 0 ? 1.0 : std::exp(-q * T);
      // -S n(d1) v e^(-qT) / (2 sqrt T), with v / sqrt T written as v^2 / (v sqrt T).
      const double common = -S * nd1 * eqT * (0.5 * v * v * invVSqrtT);
      if (type == 'C') {
        g.OptPrice = S * eqT * Nd1 - X * erT * Nd2;
        g.OptDelta = eqT * Nd1;
        g.OptTheta = (common + q * S * eqT * Nd1 - r * X * erT * Nd2) * kPerDay;
        g.OptRho = X * T * erT * Nd2 * 0.01;
      } else {
        g.OptPrice = X * erT * Nmd2 - S * eqT * Nmd1;
        // Nd1 - 1 equals -N(-d1), so a put's delta is never positive.
        g.OptDelta = eqT * (Nd1 - 1.0);
        g.OptTheta = (common + r * X * erT * Nmd2 - q * S * eqT * Nmd1) * kPerDay;
        g.OptRho = -X * T * erT * Nmd2 * 0.01;
      }
      g.OptGamma = nd1 * eqT * invVSqrtT / S;
      g.OptVega = S * eqT * nd1 * sqrtT * 0.01;
    } else {
      // Time and rate are rounded to three decimals here only: 0.0004 years becomes 0, and a
      // negative time becomes 0 before the square root.
      const double t = Max(0.0, roundEven(T, 3));
      const double rr = Max(0.0, roundEven(r, 3));
      double cp = 0;
      if (type == 'C') {
        cp = 1;
      } else if (type == 'P') {
        cp = -1;
      } else {
        app_.MsgBox("Not valid.");
        return std::nullopt;
      }
      // The weight is 1 in the money, 0 out of it and 0.5 at the strike: a put with S 90 and X 100
      // gets 0.5 * (1 + 1) = 1, and at t = 0 a price of 10.
      const double w = S < X ? 0.5 * (1 - cp) : (S > X ? 0.5 * (1 + cp) : 0.5);
      const double disc = std::exp(-rr * t);
      g.OptPrice = cp * (S * w - X * disc * w);
      g.OptDelta = cp * w;
      g.OptGamma = 0;
      g.OptTheta = 0;
      g.OptVega = 0.01 * S * std::sqrt(t) / kSqrtTwoPi;
      g.OptRho = cp * 0.01 * X * t * disc * w;
    }
    // Overflow in doubles passes silently as infinity or NaN, so every result is checked here.
    for (double value : {g.OptPrice, g.OptDelta, g.OptTheta, g.OptGamma, g.OptVega, g.OptRho}) {
      if (!std::isfinite(value)) fail(errnum::Overflow, "Overflow");
    }
    return g;
  } catch (const std::exception& e) {
    log_.LogError(e, "ALL_GREEKS");
    return std::nullopt;
  }
}

}  // namespace quillon
