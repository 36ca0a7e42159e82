#include "trackdeletion.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tradebook_support.h"
#include "tradeposting.h"
#include "tradetrack.h"
#include "unloading.h"

namespace quillon {
namespace {

using test::TradeBook;

// NIFTYJAN (strikes 2400, 2500) and RELIANCEJAN, both windows open. Futures pay a brokerage of
// 0.0005 and, on sales, a transaction tax of 0.0002; options a brokerage of 0.001 on the premium.
struct DeleteBook : TradeBook {
  DeleteBook() {
    addSheet("NIFTYJAN", "NIFTY", "20070125");
    addSheet("RELIANCEJAN", "RELIANCE", "20070125");
    addStrike("NIFTYJAN", 2400);
    addStrike("NIFTYJAN", 2500);
    open("NIFTYJAN");
    open("RELIANCEJAN");
    state.rates.varChgBROK_F = 0.0005;
    state.rates.varChgSTT_F = 0.0002;
    state.rates.varChgBROK_O_P = 0.001;
  }

  void future(const std::string& sheet, int32_t qty, double price, int32_t no) {
    ASSERT_TRUE(ModifyFuture(state, Posting{sheet, 0, "", qty, price, no, std::to_string(no),
                                            "15/01/2007 10:00:0" + std::to_string(no % 10)}));
  }

  // Every trade of the sheet, listed as the trade track lists them.
  TrackedTrades listed(const std::string& sheet) {
    TrackChoices c;
    c.sheet = sheet;
    return ReadTrackedTrades(db, *BuildTrackQuery(c));
  }

  static std::vector<std::size_t> all(const TrackedTrades& t) {
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < t.rows.rows.size(); ++i) v.push_back(i);
    return v;
  }

  std::string tradeNums() {
    std::string s;
    SQLite::Statement q(db.sql(), "SELECT [TradeNum] FROM [TempTrack] ORDER BY rowid");
    while (q.executeStep()) s += q.getColumn(0).getString() + " ";
    return s;
  }
};

TEST(TrackDeletion, ABoughtFutureIsReversedWithItsChargesAndLeavesNoTradeRow) {
  DeleteBook b;
  b.future("NIFTYJAN", 50, 1000, 11);   // charges 50 x 1000 x 0.0005 = 25
  b.future("NIFTYJAN", -25, 1100, 12);  // 25 x 1100 x 0.0007 = 19.25: total 44.25, stored 44
  // After both: 25 units; net cash 50,000 - 27,500 = 22,500, so 900 a unit.
  ASSERT_EQ(b.sheetValue("NIFTYJAN", "Future"), 25);
  ASSERT_EQ(b.sheetValue("NIFTYJAN", "Traded"), 900);
  ASSERT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), 44);
  b.windows[0]->boolRefreshTempSheet = false;

  const TrackedTrades list = b.listed("NIFTYJAN");
  ASSERT_EQ(list.rows.text(1, 6), "11");  // newest first: 12, then 11
  const TrackDeleteOutcome out = DeleteTrackedTrades(b.state, list, {1});

  EXPECT_EQ(out.removed, 1);
  EXPECT_EQ(out.kept, 0);
  EXPECT_FALSE(out.failed);
  EXPECT_TRUE(out.messages.empty());
  // Undoing the purchase sells 50 at 1000: 25 - 50 = -25 units, net cash 22,500 - 50,000 =
  // -27,500, so a short at 1100 (the sale that is left); the purchase's 25 taken back: 44 - 25.
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), -25);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Traded"), 1100);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), 19);
  EXPECT_EQ(b.tradeNums(), "12 ");
  EXPECT_EQ(b.count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] = -1"), 0);
  EXPECT_TRUE(b.windows[0]->boolRefreshTempSheet);
  EXPECT_TRUE(b.app.boxes.empty());
}

// The Delete runs on the shared state itself: a load's batch under way is the one it posts in
// (what the batch holds is written before the reversal reads the position), and the application
// port is the real one again afterwards.
TEST(TrackDeletion, RunsOnTheSharedStateWithTheLoadsBatchAndGivesThePortBack) {
  DeleteBook b;
  b.future("NIFTYJAN", 50, 1000, 11);
  Savepoint load(b.db);
  {
    PostingBatch batch(b.state);
    b.future("NIFTYJAN", 30, 1000, 12);  // held by the batch, not yet in the sheet's row
    ASSERT_EQ(b.sheetValue("NIFTYJAN", "Future"), 50);

    const TrackedTrades list = b.listed("NIFTYJAN");
    ASSERT_EQ(list.rows.text(1, 6), "11");
    const TrackDeleteOutcome out = DeleteTrackedTrades(b.state, list, {1});
    EXPECT_EQ(out.removed, 1);
    EXPECT_FALSE(out.failed);
    EXPECT_EQ(b.state.postingBatch, &batch);
    batch.writeHeld();
    // 50 + 30 - 50: the held trade is not lost under the reversal.
    EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 30);
    EXPECT_FALSE(batch.torn());
  }
  load.release();
  EXPECT_EQ(b.tradeNums(), "12 ");

  b.state.app.MsgBox("after the Delete");
  ASSERT_EQ(b.app.boxes.size(), 1u);
}

TEST(TrackDeletion, TwoRowsEqualInEveryColumnAreTwoTrades) {
  DeleteBook b;
  b.future("NIFTYJAN", 10, 1000, 7);
  b.future("NIFTYJAN", 10, 1000, 7);  // the same trade again, column for column
  ASSERT_EQ(b.trackRows(), 2);
  ASSERT_EQ(b.sheetValue("NIFTYJAN", "Future"), 20);

  // One of them: one reversal, one row.
  EXPECT_EQ(DeleteTrackedTrades(b.state, b.listed("NIFTYJAN"), {0}).removed, 1);
  EXPECT_EQ(b.trackRows(), 1);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 10);

  // Listed twice in one Delete, the same row is removed and reversed once.
  b.future("NIFTYJAN", 10, 1000, 7);
  const TrackedTrades list = b.listed("NIFTYJAN");
  const TrackDeleteOutcome out = DeleteTrackedTrades(b.state, list, {0, 1, 0});
  EXPECT_EQ(out.removed, 2);
  EXPECT_EQ(out.missing, 1);
  EXPECT_EQ(b.trackRows(), 0);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 0);
}

TEST(TrackDeletion, ARefusedReversalKeepsItsTradeAndTheOthersGoOn) {
  DeleteBook b;
  b.future("NIFTYJAN", 10, 1000, 1);
  b.future("RELIANCEJAN", 5, 1300, 2);
  b.future("NIFTYJAN", 20, 1010, 3);
  // A list of both sheets' trades (as after the sheet box changed), then RELIANCEJAN's window
  // closes.
  TrackedTrades list = b.listed("NIFTYJAN");
  const TrackedTrades reliance = b.listed("RELIANCEJAN");
  list.rows.rows.push_back(reliance.rows.rows[0]);
  list.ids.push_back(reliance.ids[0]);
  b.close("RELIANCEJAN");

  const TrackDeleteOutcome out = DeleteTrackedTrades(b.state, list, DeleteBook::all(list));
  EXPECT_EQ(out.removed, 2);
  EXPECT_EQ(out.kept, 1);
  EXPECT_FALSE(out.failed);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0].rfind("Trades Kept : 1\r", 0), 0u) << out.messages[0];
  EXPECT_EQ(b.tradeNums(), "2 ");
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 0);
  EXPECT_EQ(b.sheetValue("RELIANCEJAN", "Future"), 5);
}

TEST(TrackDeletion, TheOptionRowsMessageWaitsForTheEndOfTheUnit) {
  DeleteBook b;
  ASSERT_TRUE(ModifyOption(
      b.state, Posting{"NIFTYJAN", 2400, "PE", 100, 40, 21, "21", "15/01/2007 10:01:00"}));
  // A trade whose strike the ladder can never hold (more than two decimals).
  b.db.exec(
      "INSERT INTO [TempTrack] VALUES ('15/01/2007', 'CE', 2400.125, 30, 12, 22, '22', "
      "'15/01/2007 10:02:00', 20070115, 0, 'NIFTYJAN')");
  const int strikeRows = b.count("SELECT COUNT(*) FROM [TempSheets]");

  const TrackedTrades list = b.listed("NIFTYJAN");
  const TrackDeleteOutcome out = DeleteTrackedTrades(b.state, list, DeleteBook::all(list));
  // Nothing was shown while the unit was open: the box comes back to be shown after it.
  EXPECT_TRUE(b.app.boxes.empty());
  ASSERT_EQ(out.messages.size(), 2u);
  EXPECT_EQ(out.messages[0], "Record Not Found :\rStrike = 2400.125\rOption = CE");
  EXPECT_EQ(out.messages[1].rfind("Trades Kept : 1\r", 0), 0u);
  EXPECT_EQ(out.removed, 1);
  EXPECT_EQ(b.tradeNums(), "22 ");
  // The put is reversed (100 - 100 = 0, its charge 100 x 40 x 0.001 = 4 taken back); the pair
  // of rows the refused posting added goes with it.
  EXPECT_EQ(b.strikeRow("NIFTYJAN", 2400, "PE").units, 0);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpOptions"), 0);
  EXPECT_EQ(b.count("SELECT COUNT(*) FROM [TempSheets]"), strikeRows);
}

TEST(TrackDeletion, ADatabaseFailureAnywhereUndoesTheWholeDelete) {
  struct Case {
    const char* where;
    const char* trigger;
  };
  const Case cases[] = {
      {"removing the third trade",
       "CREATE TEMP TRIGGER fail BEFORE DELETE ON [TempTrack] WHEN old.[TradeNum] = '3' "
       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"},
      {"posting the second reversal",
       "CREATE TEMP TRIGGER fail BEFORE UPDATE ON [TempSheetList] WHEN new.[Future] = 30 "
       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    DeleteBook b;
    b.future("NIFTYJAN", 10, 1000, 1);
    b.future("NIFTYJAN", 20, 1000, 2);
    b.future("NIFTYJAN", 30, 1000, 3);
    // Charges 1000 x 0.0005 a unit: 5 + 10 + 15.
    ASSERT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), 30);
    b.db.exec(c.trigger);
    // Listed newest first (3, 2, 1) and deleted oldest first: 60 units become 50, 30, 0.
    const TrackedTrades list = b.listed("NIFTYJAN");
    const TrackDeleteOutcome out = DeleteTrackedTrades(b.state, list, {2, 1, 0});
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.removed, 0);
    ASSERT_FALSE(out.messages.empty());
    EXPECT_EQ(out.messages.back().rfind("Trades Not Deleted\r", 0), 0u);
    EXPECT_EQ(b.tradeNums(), "1 2 3 ");
    EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 60);
    EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), 30);
    EXPECT_NE(b.logText().find("TRACKDELETE"), std::string::npos);
    EXPECT_TRUE(b.app.boxes.empty());
  }
}

TEST(TrackDeletion, ATradeGoneSinceItWasListedIsNotReversedAgain) {
  DeleteBook b;
  ASSERT_TRUE(
      ModifyFuture(b.state, Posting{"NIFTYJAN", 0, "", 10, 1000, 0, "0", "15/01/2007 10:00:00"}));
  const TrackedTrades list = b.listed("NIFTYJAN");
  UnloadManualTrades(b.state, "15/01/2007");
  ASSERT_EQ(b.sheetValue("NIFTYJAN", "Future"), 0);

  const TrackDeleteOutcome out = DeleteTrackedTrades(b.state, list, {0});
  EXPECT_EQ(out.missing, 1);
  EXPECT_EQ(out.removed, 0);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 0);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0].rfind("Trades Not Found : 1\r", 0), 0u);
}

TEST(TrackDeletion, ARowOfNoInstrumentIsRemovedWithoutAPosting) {
  DeleteBook b;
  b.db.exec(
      "INSERT INTO [TempTrack] VALUES ('15/01/2007', 'XX', 0, 10, 5, 9, '9', "
      "'15/01/2007 10:02:00', 20070115, 0, 'NIFTYJAN')");
  const TrackDeleteOutcome out = DeleteTrackedTrades(b.state, b.listed("NIFTYJAN"), {0});
  EXPECT_EQ(out.removed, 1);
  EXPECT_EQ(b.trackRows(), 0);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 0);
  EXPECT_FALSE(b.windows[0]->boolRefreshMainForm);
}

}  // namespace
}  // namespace quillon
