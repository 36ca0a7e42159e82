#pragma once

#include <optional>
#include <string>
#include <vector>

#include "appstate.h"
#include "optionpricing.h"
#include "sheettotals.h"

namespace quillon {

// The valuation of a sheet's strikes (the sheet window's RefreshTempSheet): every call strike's
// two legs valued with the Black-Scholes model, their price and Greeks stored in the strike rows,
// and the option totals of the sheet.

// The inputs of one valuation, as the sheet window's boxes hold them.
struct ValuationInputs {
  double market = 0;  // level of the underlying
  double days = 0;    // calendar days to expiry
  double callIV = 0;  // volatility of the call legs, in percent
  double putIV = 0;   // volatility of the put legs, in percent
  double rate = 0;    // interest rate as a fraction (the sheet's IntRate / 100)
};

// One leg of a strike: its Greeks, or nothing when the model could not value it.
struct LegValuation {
  double strike = 0;
  std::string type;  // "CE" or "PE"
  std::optional<Greeks> greeks;
};

// The sums of Units x Greek over a sheet's strike rows (Delta, Gamma, Vega and Rho as stored,
// 100 times the model's); nothing when the sheet has no strike rows.
struct GreekSums {
  double delta = 0, gamma = 0, vega = 0, theta = 0, rho = 0;
};

// The option totals of a sheet in natural units, as their boxes show them.
struct OptionTotals {
  std::string Delta = "0", Gamma = "0", Theta = "0", Vega = "0", Rho = "0";
};

// The result of one valuation: the inputs' box texts, every leg, and the totals.
struct SheetValuation {
  std::string Market, Days, CallIV, PutIV;
  std::vector<LegValuation> legs;
  OptionTotals totals;
  // The delta-neutral quantities written with the legs, for the totals that follow.
  std::optional<DeltaNeutralAhead> ahead;
};

// Values the call and the put leg of every strike, in the order given.
std::vector<LegValuation> ValueStrikeLegs(const OptionPricing& pricing, const ValuationInputs& in,
                                          const std::vector<double>& callStrikes);

// The totals of the sums: Delta, Vega and Rho divided by 100 and made whole, Gamma divided by 100
// to two decimals, Theta made whole; all halves to even. No sums: every total "0".
OptionTotals OptionTotalsOf(const std::optional<GreekSums>& sums);

// The whole valuation of a sheet on its stored inputs (Market, Days, CallIV, PutIV of its
// TempSheetList row): the volatilities into every strike row, each valued leg's price and Greeks
// into its row, in one unit of work; a leg the model cannot value keeps its row and sets panel 2
// to "Invalid Option Pricing". `rate` is the sheet's interest rate as a fraction. A sheet without
// its TempSheetList row is a failure.
// `totalsFollow`: the sheet's totals (RefreshSheetTotals) run right after, with nothing written in
// between. Each strike row then takes its delta-neutral quantity in the same write as its leg,
// computed from the legs being written as the totals will compute it (their sum of Units x Delta,
// the box round trips, the stored Future and Equity), and `ahead` says so for the totals. Where it
// cannot be computed so (a stored value that is no number, a sum or quantity beyond its range),
// nothing is written ahead and the totals write the quantities.
SheetValuation RefreshSheetValuation(AppState& state, const std::string& Sheet, double rate,
                                     bool totalsFollow = false);

}  // namespace quillon
