#include "tradetrack.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <string>

#include "testdb.h"

namespace quillon {
namespace {

// A book where one sheet holds most of the trades (read by going through the table) and another
// a few (read through the sheet's index): both come newest first, equal keys in book order.
TEST(TradeTrack, ABigAndASmallSheetAreListedNewestFirst) {
  test::TestInstallation t;
  {
    Savepoint sp(t.db);
    SQLite::Statement q(t.db.sql(),
                        "INSERT INTO [TempTrack] VALUES ('01/01/2007', 'FUT', 0, 1, 100, ?, ?, "
                        "'01/01/2007 10:00:00', ?, 0, ?)");
    const auto add = [&](int tradeNo, const std::string& label, int datedSort, const char* sheet) {
      q.bind(1, tradeNo);
      q.bind(2, label);
      q.bind(3, datedSort);
      q.bind(4, sheet);
      q.exec();
      q.reset();
    };
    // BIGJAN: trade i on day 1 + i % 3.
    for (int i = 0; i < 24000; ++i) add(i, std::to_string(i), 20070101 + i % 3, "BIGJAN");
    add(5, "first of two", 20070102, "SMALLJAN");
    add(7, "seven", 20070101, "SMALLJAN");
    add(5, "second of two", 20070102, "SMALLJAN");
    add(9, "nine", 20070103, "SMALLJAN");
    sp.release();
  }
  TrackChoices c;
  c.sheet = "BIGJAN";
  const TrackedTrades big = ReadTrackedTrades(t.db, *BuildTrackQuery(c));
  ASSERT_EQ(big.rows.rows.size(), 24000u);
  ASSERT_EQ(big.ids.size(), 24000u);
  // Day 3 holds 2, 5, ..., 23999; day 1 holds 0, 3, ..., 23997.
  EXPECT_EQ(big.rows.text(0, 6), "23999");
  EXPECT_EQ(big.rows.text(1, 6), "23996");
  EXPECT_EQ(big.rows.text(8000, 6), "23998");  // the first of day 2
  EXPECT_EQ(big.rows.text(23999, 6), "0");
  EXPECT_EQ(big.rows.columns.size(), 11u);
  EXPECT_EQ(big.rows.columns[6], "TradeNum");

  c.sheet = "SMALLJAN";
  const TrackedTrades small = ReadTrackedTrades(t.db, *BuildTrackQuery(c));
  std::string order;
  for (std::size_t r = 0; r < small.rows.rows.size(); ++r) order += small.rows.text(r, 6) + ";";
  EXPECT_EQ(order, "nine;first of two;second of two;seven;");
  // The identities are the rows' own: the first inserted has the lowest.
  EXPECT_LT(small.ids[1], small.ids[2]);
}

}  // namespace
}  // namespace quillon
