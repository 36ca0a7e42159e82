#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "appstate.h"
#include "dates.h"
#include "rowset.h"

namespace quillon {

// What the expense window shows: its list, the three month ends, the four-by-four block of
// charges and the rows of TempExp.

// The last Thursday of the calendar month before the month of `d` (no holidays; a January date
// gives the previous December's).
Date LastThursdayBefore(const Date& d);

// The three dates that close months 1 to 3, oldest first: month 3 ends on `expiry` when there is
// one, otherwise on the last Thursday of the month of `today`; the two before end on the last
// Thursdays of the two months before that.
std::array<Date, 3> ExpenseMonthEnds(const std::optional<Date>& expiry, const Date& today);

// The list entries after "---ALL---": the sheet keys by expiry, or each symbol once.
std::vector<std::string> ExpenseListEntries(Database& db, bool bySymbol);

// The stored Expiry text of a sheet, or of a symbol's nearest sheet; nothing when there is no
// such row (it may have left TempSheetList since the list was filled).
std::optional<std::string> ExpenseEntryExpiry(Database& db, const std::string& entry,
                                              bool bySymbol);

// The block of boxes: rows futures, equity, options and their total; columns months 1 to 3 and
// the row's total. Each month total is rounded to two decimals (halves to even); every sum adds
// the rounded values and is rounded again.
struct ExpenseBlock {
  std::array<std::array<double, 4>, 4> cell{};
};

// Rebuilds TempExp for the scope (mode "ALL", "SHEET" or "SYMBOL" with its key) and gives the
// block for the three month ends.
ExpenseBlock ComputeExpenseBlock(AppState& state, const std::string& key, const std::string& mode,
                                 const std::array<Date, 3>& monthEnds);

// The rows of TempExp: those of one sheet, or all of them.
RowSet ExpenseRows(Database& db, const std::optional<std::string>& sheet);

}  // namespace quillon
