#pragma once

#include <string>
#include <vector>

#include "database.h"

namespace quillon {

// The stored totals of several sheets of one symbol added up, for the aggregate window. The sums
// are exact: whole-number columns add as whole numbers, four-decimal columns in ten-thousandths.

// Every symbol that has a sheet, once, in the order of its first sheet by expiry and then symbol
// (the symbol being the sheet key without its three-letter month).
std::vector<std::string> AggregateSymbols(Database& db);

// The sheets of a symbol, by expiry.
struct SymbolSheets {
  bool anyRow = false;              // TempSheetList has rows of that Symbol
  std::vector<std::string> sheets;  // those whose key without its month is the symbol too
};
SymbolSheets AggregateSheetsOf(Database& db, const std::string& symbol);

struct SheetTotalSums {
  double DNeutral = 0, Delta = 0, Gamma = 0, Vega = 0, Theta = 0, Rho = 0;
  double Future = 0, Equity = 0, Balance = 0, Expense = 0, SPANMargin = 0, Exposure = 0;
};

// Adds up the twelve totals of the sheets, in the given order. A sheet without a TempSheetList
// row, or with no value in one of the columns, is a failure: nothing is summed then.
SheetTotalSums SumSheetTotals(Database& db, const std::vector<std::string>& sheets);

}  // namespace quillon
