/*
 * Checks how the sums over a symbol's sheets reach the aggregate boxes of its open windows. Rows
 * go into TempSheetList, fake windows go into the registry of the application state, and
 * AggregateGreeks joins the two by sheet key. The rows and windows must be in place before the
 * call, because the boxes are read straight after it. Futures, equity and delta-neutral units are
 * summed per symbol, while the split into lots depends on each window's own lot size.
 */
#include "aggregation.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <deque>

#include "testdb.h"

namespace quillon {
namespace {

using test::FakeSheetWindow;
using test::TestInstallation;

// Tests fill this by position, so the order of the fields matters. Trailing fields may be left out
// and are then zero, which means a sheet without positions.
struct SheetRow {
  std::string sheet;
  std::string symbol;
  // The expiry as year, month and day digits, so that text order is date order.
  std::string expSort;
  int dNeutral = 0;
  int future = 0;
  // The price per unit while future is not 0. For a flat position it is the realised amount
  // instead; eTraded has the same double meaning for equity.
  double traded = 0;
  int equity = 0;
  double eTraded = 0;
};

// Parameter numbers start at 1 and follow the column list, so a new column needs a place in the
// list, a question mark and a bind.
void addSheet(Database& db, const SheetRow& r) {
  SQLite::Statement ins(db.sql(),
                        "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [ExpSort], [DNeutral], "
                        "[Future], [Traded], [Equity], [ETraded]) VALUES (?, ?, ?, ?, ?, ?, ?, "
                        "?)");
  ins.bind(1, r.sheet);
  ins.bind(2, r.symbol);
  ins.bind(3, r.expSort);
  ins.bind(4, r.dNeutral);
  ins.bind(5, r.future);
  ins.bind(6, r.traded);
  ins.bind(7, r.equity);
  ins.bind(8, r.eTraded);
  ins.exec();
}

// Open sheet windows, registered as the opener registers them.
struct Windows {
  explicit Windows(AppState& s) : state(s) {}
  FakeSheetWindow& open(const std::string& sheet, double lotSize = 100) {
    FakeSheetWindow& w = windows.emplace_back(sheet);
    w.varLotSize = lotSize;
    // The slot has to be allocated first, as setWindow files the window under it. The count of
    // open sheets is raised separately.
    const int slot = state.registry.AllocateSheetWindowSlot();
    state.registry.setWindow(slot, &w);
    ++state.registry.OpenSheetCount;
    return w;
  }
  AppState& state;
  // A deque keeps its elements in place when it grows at the end. The pointers in the registry and
  // the references returned by open would dangle with a vector.
  std::deque<FakeSheetWindow> windows;
};

// Futures units and price come first, then equity units and price, then the delta-neutral sum with
// its lot part and its equity part. The expected lists below rely on this order.
std::vector<std::string> aggregateTexts(const FakeSheetWindow& w) {
  std::vector<std::string> out;
  for (const char* box :
       {"txtFutureAgg", "txtFutureTradedAgg", "txtEquityAgg", "txtEquityTradedAgg",
        "txtDeltaNeutralAgg", "txtDNFutureAgg", "txtDNEquityAgg"}) {
    out.push_back(w.boxText(box));
  }
  return out;
}

// The sum is divided by the lot size, rounded to a whole number with halves going to even, and
// multiplied back; equity takes the rest. For 49 with lots of 50, 0.98 rounds to 1, giving 50 and
// -1. The two parts add up to the sum again.
TEST(AggregateGreeks, DeltaNeutralSumSplitsIntoWholeLotsAndEquity) {
  struct Case {
    int dNeutral;
    double lotSize;
    std::string lots, equity;
  };
  const Case cases[] = {
      {250, 100, "200", "50"},   // 2.5 lots rounds to 2
      {350, 100, "400", "-50"},  // 3.5 lots rounds to 4
      {-120, 100, "-100", "-20"}, {-250, 100, "-200", "-50"}, {49, 50, "50", "-1"},
      {250, 0, "0", "250"},  // no lot size loaded: all of it stays equity
      {-7, 0, "0", "-7"},
  };
  for (const auto& c : cases) {
    // A fresh installation for each case, or the sheets of earlier cases would join the sum.
    TestInstallation t;
    addSheet(t.db, {"NIFTYJAN", "NIFTY", "20070125", c.dNeutral});
    Windows w(t.state);
    auto& win = w.open("NIFTYJAN", c.lotSize);
    AggregateGreeks(t.state, "NIFTYJAN");
    EXPECT_EQ(win.boxText("txtDeltaNeutralAgg"), std::to_string(c.dNeutral));
    EXPECT_EQ(win.boxText("txtDNFutureAgg"), c.lots) << c.dNeutral << " / " << c.lotSize;
    EXPECT_EQ(win.boxText("txtDNEquityAgg"), c.equity) << c.dNeutral << " / " << c.lotSize;
  }
}

// Positions on the same side get a weighted average: (50 x 100 + 50 x 110) / 100 = 105. Opposite
// ones that cancel leave the gain, 50 x (110 - 100) = 500. A gain already realised lowers the cost
// of a new position: (100 x 110 - 1500) / 100 = 95.
TEST(AggregateGreeks, PositionsOfTheSymbolsSheetsCombineByThePositionRule) {
  struct Case {
    const char* what;
    int q1;
    double p1;
    int q2;
    double p2;
    std::string units, price;
  };
  const Case cases[] = {
      {"two longs", 50, 100, 50, 110, "100", "105"},
      {"long and short cancel: flat with the realised amount", 50, 100, -50, 110, "0", "500"},
      {"first sheet untouched", 0, 0, -30, 95.5, "-30", "95.5"},
      {"first sheet flat with a realised gain", 0, 1500, 100, 110, "100", "95"},
      {"second sheet untouched", 40, 101.25, 0, 0, "40", "101.25"},
  };
  for (const auto& c : cases) {
    TestInstallation t;
    // The same positions in futures and in equity; equity is booked on the
    // first sheet only in practice, but the sums do not depend on that.
    addSheet(t.db, {"ACCFEB", "ACC", "20070222", 10, c.q2, c.p2, c.q2, c.p2});
    addSheet(t.db, {"ACCJAN", "ACC", "20070125", 5, c.q1, c.p1, c.q1, c.p1});
    Windows w(t.state);
    auto& jan = w.open("ACCJAN");
    AggregateGreeks(t.state, "ACCJAN");
    // The delta-neutral sum is 10 + 5 = 15, and 0.15 of the default lot of 100 rounds to no lot,
    // so all 15 stay in equity.
    const std::vector<std::string> expected = {c.units, c.price, c.units, c.price, "15", "0", "15"};
    EXPECT_EQ(aggregateTexts(jan), expected) << c.what;
  }
}

TEST(AggregateGreeks, EveryOpenWindowOfTheSymbolGetsTheSameSumsAndItsOwnLotSplit) {
  TestInstallation t;
  addSheet(t.db, {"BANKJAN", "BANK", "20070125", 300, 10, 200, 0, 0});
  addSheet(t.db, {"BANKFEB", "BANK", "20070222", 60, 10, 210, 5, 1000});
  addSheet(t.db, {"BANKMAR", "BANK", "20070329", -10, 0, 0, 0, 0});
  // A symbol whose name starts with the other symbol's name.
  addSheet(t.db, {"BANKNIFTYJAN", "BANKNIFTY", "20070125", 999, 99, 9, 9, 9});
  Windows w(t.state);
  auto& jan = w.open("BANKJAN", 100);
  auto& feb = w.open("BANKFEB", 25);
  auto& mar = w.open("BANKMAR", 0);
  auto& other = w.open("BANKNIFTYJAN", 50);

  // The key names one sheet, but the update covers its whole symbol: 10 at 200 and 10 at 210 make
  // 20 at 205, and 300 + 60 - 10 = 350. Lots of 100 give 400 and -50, while lots of 25 fit 14
  // times and leave 0.
  AggregateGreeks(t.state, "BANKFEB");

  EXPECT_EQ(aggregateTexts(jan),
            (std::vector<std::string>{"20", "205", "5", "1000", "350", "400", "-50"}));
  EXPECT_EQ(aggregateTexts(feb),
            (std::vector<std::string>{"20", "205", "5", "1000", "350", "350", "0"}));
  EXPECT_EQ(aggregateTexts(mar),
            (std::vector<std::string>{"20", "205", "5", "1000", "350", "0", "350"}));
  EXPECT_EQ(other.boxText("txtFutureAgg"), "");

  // "ALL" updates every window, each with its own symbol's sums.
  AggregateGreeks(t.state, "ALL");
  // 999 / 50 = 19.98 rounds to 20 lots, so 1000 units and -1 in equity.
  EXPECT_EQ(aggregateTexts(other),
            (std::vector<std::string>{"99", "9", "9", "9", "999", "1000", "-1"}));
  EXPECT_EQ(jan.boxText("txtDeltaNeutralAgg"), "350");
}

TEST(AggregateGreeks, ASheetWithoutAWindowEndsThePass) {
  TestInstallation t;
  addSheet(t.db, {"INFYJAN", "INFY", "20070125", 100, 1, 1000});
  addSheet(t.db, {"INFYFEB", "INFY", "20070222", 100, 1, 1000});
  addSheet(t.db, {"INFYMAR", "INFY", "20070329", 100, 1, 1000});
  Windows w(t.state);
  auto& jan = w.open("INFYJAN");
  auto& mar = w.open("INFYMAR");  // INFYFEB has no window

  AggregateGreeks(t.state, "INFYMAR");

  // The sum counts all three sheets, the one without a window included; just the writing to
  // windows stops at the gap.
  EXPECT_EQ(jan.boxText("txtFutureAgg"), "3");
  // Even the sheet named in the call gets nothing, as its window comes after the gap.
  EXPECT_EQ(mar.boxText("txtFutureAgg"), "");
  // Nothing of another symbol, and no table, is touched.
  AggregateGreeks(t.state, "TCSJAN");
  EXPECT_EQ(jan.boxText("txtFutureAgg"), "3");
}

}  // namespace
}  // namespace quillon
