#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appstate.h"

namespace quillon {

// The totals of a sheet (the sheet window's RefreshMainForm): exposure, premium, the unrealised
// and realised results, the balance, the charges, the option units and the delta-neutral
// quantities, computed from the stored rows and the option totals of the last valuation.
//
// The design computes them through the window's text boxes: each result is written into its box
// as text and read back from there by later steps. The engine makes the same round trips
// (decimalText, then the number of that text), so every figure is the one the boxes give.

// What the totals read of the sheet's TempSheetList row.
struct StoredSheetInputs {
  double Market = 0, CallIV = 0, PutIV = 0, Days = 0;
  double Future = 0, Traded = 0, Equity = 0, ETraded = 0;
  double Expense = 0, ExpFuture = 0, ExpEquity = 0, ExpOptions = 0;
  std::optional<double> FutureRealised;  // Traded while Future = 0
  std::optional<double> EquityRealised;  // ETraded while Equity = 0
};

// The sums over the sheet's strike rows, each nothing when no row qualifies.
struct StrikeSums {
  // Units x Traded over the rows with Units <= 0 and Traded >= 0, Units <= 0 and Traded <= 0,
  // Units >= 0 and Traded >= 0, Units >= 0 and Traded <= 0.
  std::optional<double> shortPaid, shortReceived, longPaid, longReceived;
  std::optional<double> premium;                                 // Units x Traded, all rows
  std::optional<double> callValue, putValue;                     // Units x Price
  std::optional<double> callRealised, putRealised;               // Traded of the flat rows
  std::optional<double> callLong, callShort, putLong, putShort;  // Units
  std::optional<double> delta;                                   // Units x Delta
};

// The strike rows' delta-neutral quantities as a valuation wrote them together with the legs, for
// the totals that follow it (see RefreshSheetValuation): the sheet's quantity they were computed
// from, where the data stood after that write, and the former quantity of each row it changed.
struct DeltaNeutralAhead {
  int32_t DN = 0;
  ChangeStamp after;
  std::vector<std::pair<int64_t, std::optional<int64_t>>> before;
};

// Everything the totals start from.
struct TotalsInputs {
  StoredSheetInputs row;
  StrikeSums sums;
  // The option totals of the last valuation, as their boxes read.
  double Delta = 0, Gamma = 0, Vega = 0, Theta = 0, Rho = 0;
  double InitMargin = 0;  // the SPAN margin box
  double LotSize = 0;     // LotSize of the symbol
  double ExpMargin = 0;   // exposure-margin rate of the symbol, in percent
  // The quantities the valuation just run wrote ahead, if it did.
  const DeltaNeutralAhead* ahead = nullptr;
};

// The values written into the sheet's TempSheetList row, in the order of the statement.
struct StoredSheetTotals {
  double Balance = 0, Expense = 0, Market = 0, CallIV = 0, PutIV = 0, SpanMargin = 0, Exposure = 0,
         ExposureMargin = 0, DNeutral = 0, Delta = 0, Gamma = 0, Vega = 0, Theta = 0, Rho = 0,
         Future = 0, Traded = 0, Equity = 0, ETraded = 0, FutR = 0, EquR = 0, CallR = 0, PutR = 0,
         FutU = 0, EquU = 0, CallU = 0, PutU = 0, ExpFuture = 0, ExpEquity = 0, ExpOptions = 0,
         Days = 0, Prim = 0;
  int32_t PrimR = 0;
  double Stock = 0;
};

// The result: every box's text, the stored row, and what the strike rows' delta-neutral
// quantities are computed from.
struct SheetTotals {
  // The stored row's values, as their boxes show them.
  std::string Market, CallIV, PutIV, Days, Future, FutureTraded, Equity, EquityTraded, ExpTotal,
      ExpFuture, ExpEquity, ExpOption;
  // The results.
  std::string Exposure, PremiumGain, CallGainU, PutGainU, FutureGainU, EquityGainU, CallGainR,
      PutGainR, FutureGainR, EquityGainR, Balance, NetBalance, CallLong, CallShort, CallNet,
      PutLong, PutShort, PutNet, DeltaNeutral, DNFuture, DNEquity;
  StoredSheetTotals stored;
  // The delta-neutral quantity; each strike row with a Delta gets (DN / Delta) x 100 when the
  // sheet has strike rows, every row with Delta 0 gets 0.
  int32_t DN = 0;
  bool hasStrikeRows = false;
};

// The net balance the sheet window shows: whole(balance) - whole(expense total). The stored row
// keeps none (its NetBalance column stays as the sheet was created), so whatever prints a sheet's
// net balance computes it here from the stored Balance and Expense.
int64_t SheetNetBalance(double balance, double expenseTotal);

// The totals of one sheet. Fails (and computes nothing) on a whole number beyond 32 bits and on a
// lot size of 0.
SheetTotals ComputeSheetTotals(const TotalsInputs& in);

// The totals of the sheet on its stored rows: reads them, computes, and writes the strike rows'
// delta-neutral quantities and the stored row in one unit of work. `in`'s row and sums are read
// here; its option totals, margin, lot size and rate come from the caller. A sheet without its
// TempSheetList row is a failure. With `ahead`, the strike rows already hold the quantities of
// `ahead->DN`: while the data stand as that write left them and the sheet's quantity is the same,
// they are left as they are; otherwise they are written as without it, and when the totals fail,
// the rows `ahead` changed get their former quantities back, as if it had not written them.
SheetTotals RefreshSheetTotals(AppState& state, const std::string& Sheet, TotalsInputs in);

// Gives the rows `ahead` changed their former delta-neutral quantities, in one unit of work.
void RestoreDeltaNeutral(Database& db, const DeltaNeutralAhead& ahead);

}  // namespace quillon
