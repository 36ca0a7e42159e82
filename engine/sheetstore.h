#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "appstate.h"
#include "rowset.h"

namespace quillon {

// The stored rows of one sheet as its window reads and writes them: the statements behind the
// sheet window besides its valuation (sheetvaluation.h) and totals (sheettotals.h). Every key and
// value reaches its statement as a bound parameter.

// The symbol's parameters in ScriptMaster.
struct SymbolParameters {
  double LotSize = 0;    // made whole; 0 when not set
  double ExpMargin = 0;  // exposure-margin rate in percent; 0 when not set
};
// Nothing when the symbol has no ScriptMaster row.
std::optional<SymbolParameters> ReadSymbolParameters(AppState& state, const std::string& Symbol);

// The columns of a sheet's TempSheetList row that opening the sheet shows, each as the plain
// decimal text its box shows ("0" for no value, a text that is no number as it is).
struct SheetOpeningRow {
  std::string Sheet, Balance, Expense, ExpFuture, ExpEquity, ExpOptions, Market, CallIV, PutIV,
      Delta, Gamma, Vega, Theta, Rho, Future, Traded, Equity, ETraded, FutR, EquR, CallR, PutR;
  std::string Expiry;  // as stored
  double IntRate = 0;  // percent; 0 when not set
};
// A sheet without its TempSheetList row is a failure.
SheetOpeningRow ReadSheetOpeningRow(AppState& state, const std::string& Sheet);

// Sets the stored days to expiry of a sheet.
void StoreSheetDays(AppState& state, const std::string& Sheet, int32_t Days);
// Sets the stored market level of a sheet.
void StoreSheetMarket(AppState& state, const std::string& Sheet, double Market);
// Sets the four values of the sheet window's input boxes in the stored row.
void StoreSheetInputs(AppState& state, const std::string& Sheet, double Market, double Days,
                      double CallIV, double PutIV);

// The strike rows of a sheet as the strike grid shows them, ordered by strike and type: every
// column of TempSheets by name. `openRowsOnly`: only the rows with units.
RowSet ReadStrikeGrid(AppState& state, const std::string& Sheet, bool openRowsOnly);

}  // namespace quillon
