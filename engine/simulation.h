#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "appstate.h"
#include "rowset.h"

namespace quillon {

// The market-level simulation: a sheet's whole position valued at a ladder of levels, today (the
// sheet's days to expiry) and at expiry, one SimMin row per level:
//   Market, Today, DN_Today, D_Today, G_Today, T_Today, V_Today, R_Today,
//   Expiry, DN_Expiry, D_Expiry, G_Expiry, T_Expiry, V_Expiry, R_Expiry, Sheet.
// After a run TempSim holds a copy of every SimMin row in Sheet, Market order.
//
// A run is one unit of work: a failure (logged "SIMMIN" / "SIMMINSYM") leaves SimMin and TempSim
// as they were. A sheet whose step is not above 0 (the PriceStep of a manual run, the sheet's own
// PriceDiff in "AUTO") is refused alone: logged, its rows are removed and none written, and the
// other sheets of the run go on. An option row that cannot be priced puts "Invalid Option Pricing"
// on status panel 2 and adds nothing to the sums. A fractional level (an "AUTO" run on a sheet
// whose PriceDiff has a fraction) is priced as it is and held in Market rounded, halves to even.

// Simulates one sheet (`Scope` is its key, as stored) or every sheet (`Scope` "ALL", blanks and
// letter case aside). "AUTO" `Mode` gives each sheet 41 levels around its own market, cut towards
// zero to a multiple of 10, PriceDiff apart, and ignores the four numbers; any other mode uses
// `Centre` cut towards zero to a multiple of 10, `StepsBelow` and `StepsAbove` levels of
// `PriceStep` around it. At most 100 levels per sheet, from the lowest up.
void FillSimMin(AppState& state, const std::string& Scope, int32_t Centre, int32_t PriceStep,
                int32_t StepsAbove, int32_t StepsBelow, const std::string& Mode);

// The same for every sheet whose Symbol is `Scope`; their figures are added into one row per
// level, keyed by the symbol. `Kind` has no effect. A symbol without sheets is a failure.
void FillSimMinBySymbol(AppState& state, const std::string& Scope, int32_t Centre,
                        int32_t PriceStep, int32_t StepsAbove, int32_t StepsBelow,
                        const std::string& Mode, const std::string& Kind);

// The column sets the simulation window shows after Market, by its chart choice: "Balance" and
// "DNeutral" (the delta-neutral quantity), "Delta", "Gamma", "Theta", "Vega", "Rho", "All".
const std::vector<std::string>& SimulationCharts();
// The SimMin columns of a chart choice after Market; the first choice's for a text that is none.
std::vector<std::string> SimulationChartColumns(const std::string& chart);
// SimMin's rows of `key` (a sheet key or a symbol) by level: Market and the chart's columns.
RowSet SimulationRows(Database& db, const std::string& key, const std::string& chart);

// What the simulation window fills its boxes with for a sheet, or for a symbol's first sheet.
struct SimulationDefaults {
  int32_t middle = 0;  // the market rounded (halves to even), cut towards zero to a multiple of 10
  double priceDiff = 0;
  int32_t below = 0;
  int32_t above = 0;
};
// Nothing when no TempSheetList row has that key (or symbol).
std::optional<SimulationDefaults> SimulationDefaultsOf(Database& db, const std::string& key,
                                                       bool bySymbol);
// Every symbol of TempSheetList once, in alphabetical order.
std::vector<std::string> SheetSymbols(Database& db);

}  // namespace quillon
