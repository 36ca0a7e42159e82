#pragma once

#include <optional>
#include <string_view>

#include "clslog.h"
#include "ports.h"

namespace quillon {

// Price and sensitivities of one European option.
struct Greeks {
  double OptPrice = 0;  // in price units of the underlying
  double OptDelta = 0;  // per unit of the underlying
  double OptTheta = 0;  // per calendar day
  double OptGamma = 0;  // change of Delta per unit move of the underlying
  double OptVega = 0;   // per volatility point
  double OptRho = 0;    // per rate point
};

// Standard normal cumulative probability by the five-term polynomial with the stored constants.
double CumNormDist(double x);
inline double NormDist(double x) { return CumNormDist(x); }
double NormDensity(double x);
// a when a >= b, otherwise b (also when the comparison fails on a value that is no number).
inline double Max(double a, double b) { return a >= b ? a : b; }

// Black-Scholes with a continuous yield. A model code not starting with "BAS", or an option type
// starting with neither C nor P (any case), shows "Not valid." and gives nothing; an arithmetic
// failure (a zero strike, a ratio S/X that is not positive, a negative time, an overflow) is
// logged as "ALL_GREEKS" and gives nothing. At expiry, at zero volatility or at a level that is
// not positive the limit values apply.
class OptionPricing {
 public:
  OptionPricing(AppPort& app, const clsLog& log) : app_(app), log_(log) {}

  std::optional<Greeks> AllGreeks(std::string_view Model, std::string_view CallPut, double Spot,
                                  double StrikePrice, double Years, double Rate, double Yield,
                                  double Volatility) const;

 private:
  AppPort& app_;
  const clsLog& log_;
};

}  // namespace quillon
