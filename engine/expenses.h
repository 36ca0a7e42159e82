#pragma once

#include <array>
#include <optional>
#include <string>

#include "appstate.h"
#include "dates.h"

namespace quillon {

// The charges of futures, equity and option trades in each of three expiry months.
struct ExpenseMonthTotals {
  std::array<double, 3> Future{};
  std::array<double, 3> Equity{};
  std::array<double, 3> Options{};
};

// Rebuilds TempExp for the sheets that Mode ("ALL", "SHEET", "SYMBOL") and Key choose, and sums
// the charges into the months ending at MonthEnds (when given).
ExpenseMonthTotals BuildExpenses(AppState& state, const std::string& Key, const std::string& Mode,
                                 const std::optional<std::array<Date, 3>>& MonthEnds);

}  // namespace quillon
