/*
 * Turns the rebuilt TempExp table and its month totals into what the expense window displays.
 * ComputeExpenseBlock has BuildExpenses rewrite TempExp and rounds the totals it returns, so
 * ExpenseRows afterwards shows the scope computed last. The list and expiry queries read
 * TempSheetList and leave TempExp alone.
 */
#include "expenseview.h"

#include <SQLiteCpp/Statement.h>

#include <chrono>

#include "expenses.h"
#include "numbers.h"

namespace quillon {
namespace {

std::string textOf(const SQLite::Column& c) { return c.isNull() ? std::string() : c.getString(); }

}  // namespace

Date LastThursdayBefore(const Date& d) {
  using namespace std::chrono;
  // From the first day of d's month, back at least one day to a Thursday.
  sys_days day = sys_days{d.year() / d.month() / 1} - days{1};
  while (weekday{day} != Thursday) day -= days{1};
  // For 15 March 2024 the search starts on 29 February, itself a Thursday, and stops there.
  return Date{day};
}

std::array<Date, 3> ExpenseMonthEnds(const std::optional<Date>& expiry, const Date& today) {
  using namespace std::chrono;
  // Filled from the newest end back, as each date derives from the later one. With no expiry and
  // today 10 May 2024 the ends are 28 March, 25 April and 30 May.
  std::array<Date, 3> ends{};
  // The last Thursday of today's month is the last Thursday before the next month.
  ends[2] =
      expiry ? *expiry : LastThursdayBefore(Date{today.year() / today.month() / 1} + months{1});
  ends[1] = LastThursdayBefore(ends[2]);
  ends[0] = LastThursdayBefore(ends[1]);
  return ends;
}

std::vector<std::string> ExpenseListEntries(Database& db, bool bySymbol) {
  SQLite::Statement q(
      db.sql(), bySymbol ? "SELECT DISTINCT [Symbol] FROM [TempSheetList] ORDER BY [Symbol]"
                         : "SELECT [Sheet] FROM [TempSheetList] ORDER BY [ExpSort], [Symbol]");
  std::vector<std::string> entries;
  while (q.executeStep()) entries.push_back(textOf(q.getColumn(0)));
  return entries;
}

std::optional<std::string> ExpenseEntryExpiry(Database& db, const std::string& entry,
                                              bool bySymbol) {
  SQLite::Statement q(db.sql(), bySymbol
                                    ? "SELECT [Expiry] FROM [TempSheetList] WHERE [Symbol] = "
                                      "? ORDER BY [ExpSort], [Symbol]"
                                    : "SELECT [Expiry] FROM [TempSheetList] WHERE [Sheet] = ?");
  q.bind(1, entry);
  // One row is read; for a symbol the ordering makes it the one with the lowest ExpSort. A NULL
  // Expiry gives an empty text, which differs from nothing, the answer for no row.
  if (!q.executeStep()) return std::nullopt;
  return textOf(q.getColumn(0));
}

ExpenseBlock ComputeExpenseBlock(AppState& state, const std::string& key, const std::string& mode,
                                 const std::array<Date, 3>& monthEnds) {
  const ExpenseMonthTotals t = BuildExpenses(state, key, mode, monthEnds);
  ExpenseBlock b;
  auto& c = b.cell;
  for (size_t m = 0; m < 3; ++m) {
    c[0][m] = roundEven(t.Future[m], 2);
    c[1][m] = roundEven(t.Equity[m], 2);
    c[2][m] = roundEven(t.Options[m], 2);
    // Adding the rounded cells keeps the shown figures consistent: three charges of 0.125 show as
    // 0.12 each and total 0.36, not 0.38.
    c[3][m] = roundEven(c[0][m] + c[1][m] + c[2][m], 2);
  }
  // Runs after the month loop because its last row sums the totals made there.
  for (size_t r = 0; r < 4; ++r) c[r][3] = roundEven(c[r][0] + c[r][1] + c[r][2], 2);
  return b;
}

RowSet ExpenseRows(Database& db, const std::optional<std::string>& sheet) {
  SQLite::Statement q(
      db.sql(), sheet ? "SELECT * FROM [TempExp] WHERE [Sheet] = ?" : "SELECT * FROM [TempExp]");
  // The query for all rows has no placeholder, and binding to it would throw.
  if (sheet) q.bind(1, *sheet);
  return readRowSet(q);
}

}  // namespace quillon
