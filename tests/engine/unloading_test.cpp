/*
 * Checks that unloading a day takes its trades out of the book and puts positions and charge
 * totals back where they were. Each test posts trades through ModifyFuture, ModifyOption or
 * ModifyEquity, unloads one kind for one date, then compares the sheets and counts the rows left
 * in TempTrack. Trade number 0 marks a manual trade, while loaded trades carry a number of their
 * own. Where a snapshot serves as the expected result, it must be taken after the trades that stay
 * and before those that go. The later tests cover a refused reversal and a failing delete, where a
 * trade and its position must stay together.
 */
#include "unloading.h"

#include <gtest/gtest.h>

#include <string>

#include "tradebook_support.h"
#include "tradeposting.h"

namespace quillon {
namespace {

using test::TradeBook;

// NIFTYJAN (strike 2900), ACCJAN and INFYJAN, every window open, charged at futures, option and
// equity rates, with the trades of the example day and a few around it.
struct UnloadBook : TradeBook {
  // The windows have to be open before anything is posted or unloaded: the reversal of a trade
  // whose sheet has its window closed is refused, as a later test relies on.
  UnloadBook() {
    addSheet("NIFTYJAN", "NIFTY", "20090129");
    addSheet("ACCJAN", "ACC", "20090129");
    addSheet("INFYJAN", "INFY", "20090129");
    addStrike("NIFTYJAN", 2900);
    open("NIFTYJAN");
    open("ACCJAN");
    open("INFYJAN");
    // The rates are not zero so that trades can move the charge totals too. With zero rates, a
    // reversal that forgot the charges would go unnoticed in the snapshot.
    auto& r = state.rates;
    r.varChgTC_F = 0.00002;
    r.varChgSTT_F = 0.00017;
    r.varChgTC_O_P = 0.0005;
    r.varChgSTT_O_P = 0.00017;
    r.varChgTC_O_SP = 0.00001;
    r.varChgBROK_E_SQUP = 0.001;
    r.varChgSTT_E_SQUP = 0.001;
  }

  // The state every unload is measured against: the positions and charge totals.
  std::string snapshot() {
    // TempTrack is left out on purpose, since its rows are counted separately. Values are compared
    // as text, so a total has to come back to the same printed figure and not merely close to it.
    std::string s;
    // The fixed sort order makes two snapshots comparable as plain strings, whatever order the
    // rows were written in.
    SQLite::Statement a(db.sql(),
                        "SELECT [Sheet], [Future], [Traded], [Equity], [ETraded], [ExpFuture], "
                        "[ExpEquity], [ExpOptions] FROM [TempSheetList] ORDER BY [Sheet]");
    while (a.executeStep()) {
      for (int i = 0; i < 8; ++i) s += a.getColumn(i).getString() + " ";
      s += "\n";
    }
    SQLite::Statement b(db.sql(),
                        "SELECT [Sheet], [Strike], [C_P], [Units], [Traded] FROM [TempSheets] "
                        "ORDER BY [Sheet], [Strike], [C_P]");
    while (b.executeStep()) {
      for (int i = 0; i < 5; ++i) s += b.getColumn(i).getString() + " ";
      s += "\n";
    }
    return s;
  }

  // The condition is pasted into the statement as it stands, so callers write their own quotes
  // around text values.
  int trades(const std::string& where) {
    return count("SELECT COUNT(*) FROM [TempTrack] WHERE " + where);
  }
};

TEST(Unloading, ManualTradesOfTheDayAreReversedAndRemoved) {
  UnloadBook b;
  // Other days and the loaded trades of the same day stay.
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 100,
                                            .Price = 2750,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "14/01/2009 11:00:00"}));
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = -25,
                                            .Price = 2810,
                                            .TradeNo = 5001,
                                            .TradeNo2 = "77",
                                            .Timed = "15/01/2009 09:55:00"}));
  // NIFTYJAN's future position is 100 - 25 = 75 at this point. The purchase of 50 below takes it
  // to 125, and the unload must bring it back to 75. A filter that ignored either the date or the
  // trade number would also undo one of the two earlier trades.
  const std::string before = b.snapshot();
  // The example day: a buy of 50 futures at 2800 and a sale of 100 calls 2900 at 45.5, with an
  // equity trade that went into ACCJAN.
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 50,
                                            .Price = 2800,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "15/01/2009 10:00:00"}));
  ASSERT_TRUE(ModifyOption(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .Strike = 2900,
                                            .OptionType = "CE",
                                            .QTY = -100,
                                            .Price = 45.5,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "15/01/2009 10:01:00"}));
  ASSERT_TRUE(ModifyEquity(b.state, Posting{.Sheet = "ACCJAN",
                                            .QTY = -30,
                                            .Price = 412.35,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "15/01/2009 10:02:00"}));
  // Without this check the comparison after the unload would also pass if the three postings had
  // changed nothing.
  ASSERT_NE(b.snapshot(), before);
  // This brings every window's counter to 1, so the 2 expected at the end means exactly one
  // refresh by the unload.
  for (auto& w : b.windows) w->RefreshFlexGrids();

  UnloadManualTradesAndRefresh(b.state, "15/01/2009");
  EXPECT_EQ(b.snapshot(), before);
  EXPECT_EQ(b.trades("[TradeNo] = 0 AND [Dated] = '15/01/2009'"), 0);
  EXPECT_EQ(b.trades("[TradeNo] = 5001"), 1);
  EXPECT_EQ(b.trades("[Dated] = '14/01/2009'"), 1);
  // Trade number -1 stands for a reversal. Reversals must move the position without leaving rows
  // of their own in the book.
  EXPECT_EQ(b.trades("[TradeNo] = -1"), 0);
  // The two rows left are the manual trade of 14 January and loaded trade 5001.
  EXPECT_EQ(b.trackRows(), 2);
  EXPECT_TRUE(b.app.status.empty());
  EXPECT_EQ(b.logText(), "");
  // Every open window refreshed once, after the reversals set their flags.
  for (const auto& w : b.windows) EXPECT_EQ(w->refreshes, 2) << w->caption();
  EXPECT_FALSE(b.windows[0]->boolRefreshMainForm);
}

// The mirror image of the manual case: here the manual trade is posted before the snapshot and has
// to survive, while three loaded trades on two sheets go.
TEST(Unloading, LoadedTradesOfTheDayAreReversedAndRemoved) {
  UnloadBook b;
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 10,
                                            .Price = 2700,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "15/01/2009 09:00:00"}));
  const std::string before = b.snapshot();
  ASSERT_TRUE(ModifyOption(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .Strike = 2900,
                                            .OptionType = "PE",
                                            .QTY = 50,
                                            .Price = 12.25,
                                            .TradeNo = 7001,
                                            .TradeNo2 = "1",
                                            .Timed = "15/01/2009 "
                                                     "10:00:00"}));
  // This sale takes the future position through zero, from 10 to -50, so its reversal has to cross
  // back to 10.
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = -60,
                                            .Price = 2790.5,
                                            .TradeNo = 7002,
                                            .TradeNo2 = "2",
                                            .Timed = "15/01/2009 10:05:00"}));
  ASSERT_TRUE(ModifyEquity(b.state, Posting{.Sheet = "INFYJAN",
                                            .QTY = 40,
                                            .Price = 1500,
                                            .TradeNo = 7003,
                                            .TradeNo2 = "3",
                                            .Timed = "15/01/2009 10:06:00"}));
  UnloadLoadedTrades(b.state, "15/01/2009");
  EXPECT_EQ(b.snapshot(), before);
  EXPECT_EQ(b.trackRows(), 1);
  EXPECT_EQ(b.trades("[TradeNo] = 0"), 1);
  // Without the ...AndRefresh form no window is refreshed.
  for (const auto& w : b.windows) EXPECT_EQ(w->refreshes, 0);
}

// Nothing to unload is reported in the status and is not treated as a failure. The last two cases
// show that the date must be given as it is booked: "15-01-2009" finds nothing although a trade of
// that day exists.
TEST(Unloading, ADayWithoutTradesOfTheKindChangesNothing) {
  struct Case {
    bool manual;
    const char* date;
    const char* status;
  };
  const Case cases[] = {
      {true, "16/01/2009", "Manual trade Doesnot exists : 16/01/2009"},
      {false, "15/01/2009", "Traded trade Doesnot exists : 15/01/2009"},  // only manual ones
      {true, "15-01-2009", "Manual trade Doesnot exists : 15-01-2009"},
      {true, "1/15/2009", "Manual trade Doesnot exists : 1/15/2009"},
  };
  for (const auto& c : cases) {
    // A fresh book for each case keeps the status text and the refresh counter of one case out of
    // the next.
    UnloadBook b;
    ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                              .QTY = 50,
                                              .Price = 2800,
                                              .TradeNo = 0,
                                              .TradeNo2 = "0",
                                              .Timed = "15/01/2009 10:00:00"}));
    const std::string before = b.snapshot();
    if (c.manual) {
      UnloadManualTradesAndRefresh(b.state, c.date);
    } else {
      UnloadLoadedTradesAndRefresh(b.state, c.date);
    }
    EXPECT_EQ(b.app.status[2], c.status);
    EXPECT_EQ(b.snapshot(), before) << c.date;
    EXPECT_EQ(b.trackRows(), 1) << c.date;
    // The windows are refreshed even though no trade was found.
    EXPECT_EQ(b.windows[0]->refreshes, 1) << c.date;
  }
}

// ACCJAN's trade is posted between the two on NIFTYJAN, so whichever end the unload starts from,
// it has to carry on past the refusal to clear both others.
TEST(Unloading, ATradeWhoseReversalIsRefusedStaysInTheBook) {
  UnloadBook b;
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 50,
                                            .Price = 2800,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "15/01/2009 10:00:00"}));
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "ACCJAN",
                                            .QTY = 20,
                                            .Price = 410,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "15/01/2009 10:01:00"}));
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 30,
                                            .Price = 2810,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "15/01/2009 10:02:00"}));
  // Closing the window after posting is what makes the reversal of this sheet's trade fail.
  b.close("ACCJAN");
  UnloadManualTradesAndRefresh(b.state, "15/01/2009");
  // NIFTYJAN's two trades are undone and gone; ACCJAN's trade and its position stay together.
  EXPECT_EQ(b.trackRows(), 1);
  EXPECT_EQ(b.trades("[Sheet] = 'ACCJAN' AND [Units] = 20"), 1);
  EXPECT_EQ(b.sheetValue("ACCJAN", "Future"), 20);
  // Both purchases are undone, 50 + 30 - 80 = 0, and the charges they added are gone as well.
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 0);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), 0);

  // Once the window is open again the next unload takes it out as well.
  b.open("ACCJAN");
  UnloadManualTrades(b.state, "15/01/2009");
  EXPECT_EQ(b.trackRows(), 0);
  EXPECT_EQ(b.sheetValue("ACCJAN", "Future"), 0);
  EXPECT_EQ(b.sheetValue("ACCJAN", "ExpFuture"), 0);
}

// Here the reversal itself is possible, but deleting the row fails. The unload must then not leave
// ACCJAN's position reversed while its trade is still in the book.
TEST(Unloading, AFailureIsLoggedAndLeavesEveryTradeWithItsPosition) {
  UnloadBook b;
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 50,
                                            .Price = 2800,
                                            .TradeNo = 9001,
                                            .TradeNo2 = "1",
                                            .Timed = "15/01/2009 10:00:00"}));
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "ACCJAN",
                                            .QTY = 20,
                                            .Price = 410,
                                            .TradeNo = 9002,
                                            .TradeNo2 = "2",
                                            .Timed = "15/01/2009 10:01:00"}));
  const std::string before = b.snapshot();
  // The trade book refuses to lose ACCJAN's row.
  b.db.exec(
      "CREATE TEMP TRIGGER [keep] BEFORE DELETE ON [TempTrack] WHEN OLD.[Sheet] = 'ACCJAN' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  UnloadLoadedTradesAndRefresh(b.state, "15/01/2009");
  // The log has to carry the database's own message together with the name of the routine, which
  // is what lets a reader trace the failure.
  EXPECT_NE(b.logText().find("disk I/O error in MDIUNLOADTradedALL"), std::string::npos)
      << b.logText();
  // NIFTYJAN's trade went out with its reversal; ACCJAN's is still booked, with its position.
  EXPECT_EQ(b.trackRows(), 1);
  EXPECT_EQ(b.trades("[Sheet] = 'ACCJAN'"), 1);
  EXPECT_EQ(b.sheetValue("ACCJAN", "Future"), 20);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 0);
  // The day is not undone as a whole: NIFTYJAN's finished reversal stays in force, so the book
  // differs from the state before the unload.
  EXPECT_NE(b.snapshot(), before);
  // The refresh still runs.
  for (const auto& w : b.windows) EXPECT_EQ(w->refreshes, 1);

  b.db.exec("DROP TRIGGER [keep]");
  // The second attempt finds only trade 9002. The row of 9001 left together with its reversal, so
  // repeating the unload cannot reverse that trade twice.
  UnloadLoadedTrades(b.state, "15/01/2009");
  EXPECT_EQ(b.trackRows(), 0);
  EXPECT_EQ(b.sheetValue("ACCJAN", "Future"), 0);
}

}  // namespace
}  // namespace quillon
