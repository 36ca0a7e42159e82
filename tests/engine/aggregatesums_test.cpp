/*
 * Checks how the rows of the working sheet list are grouped by symbol and how the totals of a
 * chosen set of sheets are added up. Each test fills a fresh trade book with addSheet and passes
 * its database straight to the functions, so no sheet window takes part. The list of sheets that
 * AggregateSheetsOf returns has the form that SumSheetTotals takes.
 */
#include "aggregatesums.h"

#include <gtest/gtest.h>

#include "numbers.h"
#include "quillonerror.h"
#include "tradebook_support.h"

namespace quillon {
namespace {

TEST(AggregateSums, SymbolsOnceByNearestExpiryAndTheirOwnSheetsOnly) {
  test::TradeBook b;
  b.addSheet("RELIANCEFEB", "RELIANCE", "20070222");
  b.addSheet("NIFTYFEB", "NIFTY", "20070222");
  b.addSheet("RELIANCEJAN", "RELIANCE", "20070125");
  b.addSheet("NIFTYMAR", "NIFTY", "20070329");
  // Filed under NIFTY, but its key names another symbol: never one of NIFTY's sheets.
  b.addSheet("BANKNIFTYJAN", "NIFTY", "20070125");
  // The order follows the earliest expiry of each symbol: RELIANCE counts with 20070125 although
  // its February sheet was entered first, and NIFTY comes last with 20070222. BANKNIFTY is taken
  // from the sheet's key, since that row's Symbol says NIFTY.
  EXPECT_EQ(AggregateSymbols(b.db), (std::vector<std::string>{"BANKNIFTY", "RELIANCE", "NIFTY"}));
  const SymbolSheets nifty = AggregateSheetsOf(b.db, "NIFTY");
  EXPECT_TRUE(nifty.anyRow);
  EXPECT_EQ(nifty.sheets, (std::vector<std::string>{"NIFTYFEB", "NIFTYMAR"}));
  // BANKNIFTY has no row of that Symbol.
  const SymbolSheets bank = AggregateSheetsOf(b.db, "BANKNIFTY");
  // A symbol that AggregateSymbols lists can therefore still have no sheets, and callers must cope
  // with the empty list.
  EXPECT_FALSE(bank.anyRow);
  EXPECT_TRUE(bank.sheets.empty());
}

TEST(AggregateSums, SumsAreExactAndAMissingSheetOrValueIsAFailure) {
  test::TradeBook b;
  b.addSheet("NIFTYJAN", "NIFTY", "20070125");
  b.addSheet("NIFTYFEB", "NIFTY", "20070222");
  const auto set = [&b](const char* key, std::vector<std::pair<const char*, double>> values) {
    for (const auto& [column, value] : values) b.setSheetValue(key, column, value);
  };
  set("NIFTYJAN", {{"DNeutral", -195},
                   {"Delta", 65},
                   {"Gamma", 0.1},
                   {"Vega", 12},
                   {"Theta", -30},
                   {"Rho", 4},
                   {"Future", 130},
                   {"Equity", 0},
                   {"Balance", -260},
                   {"Expense", 168},
                   {"SPAN Margin", 1234.5678},
                   {"Exposure", 0.0475}});
  set("NIFTYFEB", {{"DNeutral", 50},
                   {"Delta", -20},
                   {"Gamma", 0.2},
                   {"Vega", -2},
                   {"Theta", 5},
                   {"Rho", -1},
                   {"Future", -65},
                   {"Equity", 10},
                   {"Balance", 1000},
                   {"Expense", 2},
                   {"SPAN Margin", 0.0001},
                   {"Exposure", 0.0125}});
  // Each expected total below is the plain sum of the two sheets, for example DNeutral -195 + 50 =
  // -145.
  const SheetTotalSums s = SumSheetTotals(b.db, {"NIFTYJAN", "NIFTYFEB"});
  // 0.1 + 0.2 is 0.3 exactly as the boxes show it; 1234.5678 + 0.0001 = 1234.5679;
  // 0.0475 + 0.0125 = 0.06.
  EXPECT_EQ(decimalText(s.Gamma), "0.3");
  EXPECT_EQ(decimalText(s.SPANMargin), "1234.5679");
  EXPECT_EQ(decimalText(s.Exposure), "0.06");
  EXPECT_EQ(s.DNeutral, -145);
  EXPECT_EQ(s.Delta, 45);
  EXPECT_EQ(s.Vega, 10);
  EXPECT_EQ(s.Theta, -25);
  EXPECT_EQ(s.Rho, 3);
  EXPECT_EQ(s.Future, 65);
  EXPECT_EQ(s.Equity, 10);
  EXPECT_EQ(s.Balance, 740);
  EXPECT_EQ(s.Expense, 170);
  // An empty list is no failure; its sums are zero.
  const SheetTotalSums none = SumSheetTotals(b.db, {});
  EXPECT_EQ(none.Balance, 0);

  // NIFTYMAR was never added. One unknown key fails the whole call, even though NIFTYJAN is found.
  EXPECT_THROW(SumSheetTotals(b.db, {"NIFTYJAN", "NIFTYMAR"}), QuillonError);
  // The row stays and just one value goes, which shows that NULL is not counted as 0.
  b.db.exec("UPDATE [TempSheetList] SET [Exposure] = NULL WHERE [Sheet] = 'NIFTYFEB'");
  EXPECT_THROW(SumSheetTotals(b.db, {"NIFTYJAN", "NIFTYFEB"}), QuillonError);
}

}  // namespace
}  // namespace quillon
