/*
 * Adds up the totals of the open sheets that share a symbol, reading them from TempSheetList. A
 * symbol from AggregateSymbols goes to AggregateSheetsOf, and the sheets found there go to
 * SumSheetTotals. The functions only read the table and keep nothing between calls, so each sees
 * the rows as they are at that moment.
 */
#include "aggregatesums.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "quillonerror.h"
#include "sheetkey.h"

namespace quillon {
namespace {

std::string textOf(const SQLite::Column& c) { return c.isNull() ? std::string() : c.getString(); }

// The SELECT list, kFourDecimals and the fields array in SumSheetTotals must all have this length
// and the same order.
constexpr int kSums = 12;
// Which of the twelve columns keep four decimals (Gamma, SPAN Margin, Exposure).
constexpr std::array<bool, kSums> kFourDecimals = {false, false, true,  false, false, false,
                                                   false, false, false, false, true,  true};

}  // namespace

// Each symbol appears once, where its earliest row by ExpSort puts it. Rows whose key yields no
// symbol are passed over.
std::vector<std::string> AggregateSymbols(Database& db) {
  SQLite::Statement q(db.sql(), "SELECT [Sheet] FROM [TempSheetList] ORDER BY [ExpSort], [Symbol]");
  std::vector<std::string> symbols;
  while (q.executeStep()) {
    const std::string symbol = symbolOfKey(textOf(q.getColumn(0)));
    if (symbol.empty()) continue;
    if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end()) {
      symbols.push_back(symbol);
    }
  }
  return symbols;
}

// A row counts for anyRow by its Symbol column, but its sheet is listed only if the key yields the
// same symbol. So anyRow can be true with no sheets.
SymbolSheets AggregateSheetsOf(Database& db, const std::string& symbol) {
  SQLite::Statement q(db.sql(),
                      "SELECT [Sheet] FROM [TempSheetList] WHERE [Symbol] = ? ORDER BY [ExpSort]");
  q.bind(1, symbol);
  SymbolSheets out;
  while (q.executeStep()) {
    out.anyRow = true;
    const std::string sheet = textOf(q.getColumn(0));
    if (symbolOfKey(sheet) == symbol) out.sheets.push_back(sheet);
  }
  return out;
}

// An empty list gives zeros, and a sheet named twice is counted twice.
SheetTotalSums SumSheetTotals(Database& db, const std::vector<std::string>& sheets) {
  SQLite::Statement q(db.sql(),
                      "SELECT [DNeutral], [Delta], [Gamma], [Vega], [Theta], [Rho], [Future], "
                      "[Equity], [Balance], [Expense], [SPAN Margin], [Exposure] "
                      "FROM [TempSheetList] WHERE [Sheet] = ?");
  // Whole numbers as they are, four-decimal values in ten-thousandths: exact sums.
  std::array<int64_t, kSums> sums{};
  for (const std::string& sheet : sheets) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    q.reset();
    q.bind(1, sheet);
    if (!q.executeStep()) {
      throw QuillonError(errnum::Database, "QUILLON2007",
                         "Either BOF or EOF is True: no sheet " + sheet);
    }
    for (int i = 0; i < kSums; ++i) {
      const SQLite::Column c = q.getColumn(i);
      // SQLite would read a null as 0, which would pass unnoticed into the total.
      if (c.isNull()) {
        throw QuillonError(94, "QUILLON2007",
                           "Invalid use of Null: " + std::string(c.getName()) + " of " + sheet);
      }
      const auto k = static_cast<size_t>(i);
      // Adding 0.1 and 0.2 as 1000 and 2000 gives 3000, which value() turns back into 0.3 without
      // accumulated rounding error.
      sums[k] += kFourDecimals[k] ? std::llround(c.getDouble() * 10000) : c.getInt64();
    }
  }
  const auto value = [&sums](int i) {
    const auto k = static_cast<size_t>(i);
    return kFourDecimals[k] ? static_cast<double>(sums[k]) / 10000 : static_cast<double>(sums[k]);
  };
  SheetTotalSums s;
  double* fields[kSums] = {&s.DNeutral, &s.Delta,   &s.Gamma,      &s.Vega,
                           &s.Theta,    &s.Rho,     &s.Future,     &s.Equity,
                           &s.Balance,  &s.Expense, &s.SPANMargin, &s.Exposure};
  for (int i = 0; i < kSums; ++i) *fields[i] = value(i);
  return s;
}

}  // namespace quillon
