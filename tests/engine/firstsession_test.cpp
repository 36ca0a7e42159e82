// The README's first session on any date: the sheets its steps create take the current month, and
// a trade file generated for that month with tools/tradefilegen books into them whole.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "sheetcreation.h"
#include "testdb.h"
#include "tradefilegen.h"
#include "tradeloader.h"

namespace quillon {
namespace {

NewSheetInput sheetOf(const std::string& symbol, const char* middle, const char* below,
                      const char* above, const char* step, const Date& expiry) {
  NewSheetInput in;
  in.key = symbol + "JAN";
  in.symbol = symbol;
  in.name = in.key + "2007";
  in.middle = middle;
  in.below = below;
  in.above = above;
  in.priceDiff = step;
  in.intRate = "10";
  in.expiry = expiry;
  return in;
}

TEST(FirstSession, AGeneratedFileForTheMonthBooksIntoTheReadmesSheets) {
  test::TestInstallation t;  // the clock stands at 15/01/2007
  // The month's last Thursday, as the new-sheet window proposes it: 25/01/2007.
  const Date expiry = LastThursday(t.state.today());
  ASSERT_FALSE(
      CreateNewSheet(t.db, sheetOf("NIFTY", "3600", "4", "4", "50", expiry), t.state.today()));
  ASSERT_FALSE(
      CreateNewSheet(t.db, sheetOf("RELIANCE", "1300", "2", "2", "20", expiry), t.state.today()));

  // Their windows are open, as after the new-sheet window's OK.
  std::vector<std::unique_ptr<test::FakeSheetWindow>> windows;
  for (const char* key : {"NIFTYJAN", "RELIANCEJAN"}) {
    windows.push_back(std::make_unique<test::FakeSheetWindow>(key));
    t.state.registry.setWindow(t.state.registry.AllocateSheetWindowSlot(), windows.back().get());
    ++t.state.registry.OpenSheetCount;
  }

  using namespace tradefilegen;
  Series nifty, reliance;
  ASSERT_TRUE(seriesOfMonth("NIFTY:3600:50:9", "15/01/2007", nifty));
  ASSERT_TRUE(seriesOfMonth("RELIANCE:1300:20:5", "15/01/2007", reliance));
  EXPECT_EQ(nifty.sheet(), "NIFTYJAN");
  EXPECT_EQ(nifty.expiryText, "25JAN2007");
  EXPECT_EQ(reliance.expiryDate, "25/01/2007");
  EXPECT_TRUE(nifty.index);
  EXPECT_FALSE(reliance.index);
  // The ladders are the sheets' strikes: 3400 to 3800 by 50, 1260 to 1340 by 20.
  EXPECT_EQ(nifty.ladder().front(), 3400);
  EXPECT_EQ(nifty.ladder().back(), 3800);
  EXPECT_EQ(reliance.ladder().front(), 1260);
  EXPECT_EQ(reliance.ladder().back(), 1340);

  Options opt;
  opt.records = 40;
  opt.date = "15/01/2007";
  {
    std::ofstream out(t.folder.file("today.txt"), std::ios::binary);
    writeDerivatives(out, {nifty, reliance}, opt);
  }
  LoadTradeRecords(t.state, t.folder.file("today.txt"));
  EXPECT_TRUE(t.app.boxes.empty()) << t.app.boxTexts().front();
  SQLite::Statement q(t.db.sql(), "SELECT COUNT(*) FROM [TempTrack]");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getInt(), 40);
  // No strike was added: every option record found its strike on the ladder (9 + 5 strikes).
  SQLite::Statement strikes(t.db.sql(), "SELECT COUNT(*) FROM [TempSheets]");
  ASSERT_TRUE(strikes.executeStep());
  EXPECT_EQ(strikes.getColumn(0).getInt(), 2 * (9 + 5));

  // A date that is no date, or a series that is not four fields, is refused.
  Series bad;
  EXPECT_FALSE(seriesOfMonth("NIFTY:3600:50", "15/01/2007", bad));
  EXPECT_FALSE(seriesOfMonth("NIFTY:x:50:9", "15/01/2007", bad));
  EXPECT_FALSE(seriesOfMonth("NIFTY:3600:50:9", "15/13/2007", bad));
}

}  // namespace
}  // namespace quillon
