#include "carryforward.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dates.h"
#include "tradebook_support.h"

namespace quillon {
namespace {

using test::TradeBook;

struct CarryBook : TradeBook {
  // One TempTrack row, all 11 columns in table order; Units_CF starts at a stale value.
  void trade(const std::string& sheet, const std::string& dated, const std::string& fo,
             double strike, int units, int tradeNo, const std::string& timed = "",
             double traded = 100, int staleCF = 77) {
    SQLite::Statement q(db.sql(),
                        "INSERT INTO [TempTrack] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, dated);
    q.bind(2, fo);
    q.bind(3, strike);
    q.bind(4, units);
    q.bind(5, traded);
    q.bind(6, tradeNo);
    q.bind(7, std::to_string(tradeNo));
    q.bind(8, timed.empty() ? dated + " 10:00:00" : timed);
    q.bind(9, DateSortKey(dated));
    q.bind(10, staleCF);
    q.bind(11, sheet);
    q.exec();
  }

  // Units_CF of the rows with this trade number, in the order they were entered.
  std::vector<int> carried(const std::string& sheet, int tradeNo) {
    SQLite::Statement q(db.sql(),
                        "SELECT [Units_CF] FROM [TempTrack] WHERE [Sheet] = ? AND [TradeNo] = ? "
                        "ORDER BY rowid");
    q.bind(1, sheet);
    q.bind(2, tradeNo);
    std::vector<int> out;
    while (q.executeStep()) out.push_back(q.getColumn(0).getInt());
    return out;
  }
  int carriedOne(const std::string& sheet, int tradeNo) {
    const auto v = carried(sheet, tradeNo);
    return v.size() == 1 ? v[0] : -999999;
  }
};

TEST(CarryForward, TheWorkedExample) {
  CarryBook b;
  b.addSheet("NIFTYJAN", "NIFTY", "20090129");
  b.trade("NIFTYJAN", "05/01/2009", "FUT", 0, 50, 101);
  b.trade("NIFTYJAN", "05/01/2009", "FUT", 0, -20, 102);
  b.trade("NIFTYJAN", "05/01/2009", "FUT", 0, 30, 103);
  b.trade("NIFTYJAN", "05/01/2009", "FUT", 0, -10, 104);
  b.trade("NIFTYJAN", "06/01/2009", "FUT", 0, -40, 105);
  CarryForwardUnits(b.state);
  EXPECT_EQ(b.carriedOne("NIFTYJAN", 103), 30);
  EXPECT_EQ(b.carriedOne("NIFTYJAN", 101), 20);
  EXPECT_EQ(b.carriedOne("NIFTYJAN", 102), 0);
  EXPECT_EQ(b.carriedOne("NIFTYJAN", 104), 0);
  EXPECT_EQ(b.carriedOne("NIFTYJAN", 105), -40);
  EXPECT_TRUE(b.app.boxes.empty());
  EXPECT_EQ(b.logText(), "");
}

// Groups are one instrument of one sheet on one day; each case is a group of its own.
TEST(CarryForward, GroupsAndCandidates) {
  struct Trade {
    const char* sheet;
    const char* dated;
    const char* fo;
    double strike;
    int units;
    int tradeNo;
    int expected;
  };
  const Trade trades[] = {
      // buys and sells cancel exactly
      {"NIFTYJAN", "07/01/2009", "FUT", 0, 50, 201, 0},
      {"NIFTYJAN", "07/01/2009", "FUT", 0, -50, 202, 0},
      // a net below the last buy: that buy alone carries it
      {"NIFTYJAN", "08/01/2009", "FUT", 0, 50, 301, 0},
      {"NIFTYJAN", "08/01/2009", "FUT", 0, 50, 302, 30},
      {"NIFTYJAN", "08/01/2009", "FUT", 0, -70, 303, 0},
      // a candidate equal to what is left ends the allocation
      {"NIFTYJAN", "09/01/2009", "FUT", 0, 5, 400, 0},
      {"NIFTYJAN", "09/01/2009", "FUT", 0, 10, 401, 10},
      {"NIFTYJAN", "09/01/2009", "FUT", 0, 30, 402, 30},
      {"NIFTYJAN", "09/01/2009", "FUT", 0, -5, 403, 0},
      // a short net goes to the latest sales
      {"NIFTYJAN", "12/01/2009", "FUT", 0, -30, 601, -20},
      {"NIFTYJAN", "12/01/2009", "FUT", 0, -20, 602, -20},
      {"NIFTYJAN", "12/01/2009", "FUT", 0, 10, 603, 0},
      // a trade of 0 units is never a candidate
      {"NIFTYJAN", "07/01/2009", "CE", 2900, 0, 501, 0},
      {"NIFTYJAN", "07/01/2009", "CE", 2900, 10, 500, 10},
      // the put of the same strike, equity, another strike and another sheet: groups of their own
      {"NIFTYJAN", "07/01/2009", "PE", 2900, -10, 502, -10},
      {"NIFTYJAN", "07/01/2009", "CE", 3000, 15, 503, 15},
      {"NIFTYJAN", "07/01/2009", "EQ", 0, -25, 504, -25},
      {"NIFTYFEB", "07/01/2009", "FUT", 0, -50, 505, -50},
  };
  CarryBook b;
  b.addSheet("NIFTYJAN", "NIFTY", "20090129");
  b.addSheet("NIFTYFEB", "NIFTY", "20090226");
  for (const auto& t : trades) b.trade(t.sheet, t.dated, t.fo, t.strike, t.units, t.tradeNo);
  CarryForwardUnits(b.state);
  for (const auto& t : trades) {
    EXPECT_EQ(b.carriedOne(t.sheet, t.tradeNo), t.expected) << "trade " << t.tradeNo;
  }
}

TEST(CarryForward, TradesWithoutNumbersAndIdenticalRowsEachGetTheirShare) {
  CarryBook b;
  b.addSheet("ACCJAN", "ACC", "20090129");
  // Manual trades all carry number 0: the later entered comes first.
  b.trade("ACCJAN", "05/01/2009", "FUT", 0, 10, 0, "05/01/2009 10:00:00");
  b.trade("ACCJAN", "05/01/2009", "FUT", 0, 10, 0, "05/01/2009 11:00:00");
  b.trade("ACCJAN", "05/01/2009", "FUT", 0, -5, 0, "05/01/2009 12:00:00");
  // Two rows alike in every column: between them they carry the whole net of 100.
  for (int i = 0; i < 2; ++i) b.trade("ACCJAN", "06/01/2009", "EQ", 0, 60, 0, "06/01/2009 10:00");
  b.trade("ACCJAN", "06/01/2009", "EQ", 0, -20, 0, "06/01/2009 11:00:00");
  CarryForwardUnits(b.state);
  const auto v = b.carried("ACCJAN", 0);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(std::vector<int>(v.begin(), v.begin() + 3), (std::vector<int>{5, 10, 0}));
  std::vector<int> alike(v.begin() + 3, v.begin() + 5);
  std::sort(alike.begin(), alike.end());
  EXPECT_EQ(alike, (std::vector<int>{40, 60}));
  EXPECT_EQ(v[5], 0);
}

TEST(CarryForward, EverySheetWithoutTradesGivesOneMessage) {
  CarryBook b;
  b.addSheet("INFYJAN", "INFY", "20090129");
  b.addSheet("NIFTYJAN", "NIFTY", "20090129");
  b.addSheet("ACCJAN", "ACC", "20090129");
  b.addSheet("TCSJAN", "TCS", "20090129");
  b.trade("NIFTYJAN", "05/01/2009", "FUT", 0, 50, 1);
  CarryForwardUnits(b.state);
  ASSERT_EQ(b.app.boxes.size(), 3u);
  for (const auto& box : b.app.boxes) {
    EXPECT_EQ(box.text, "RECORD 0");
    EXPECT_EQ(box.buttons, MsgButtons::OK);
    EXPECT_EQ(box.title, "");
  }
  EXPECT_EQ(b.carriedOne("NIFTYJAN", 1), 50);
}

TEST(CarryForward, AFailureIsLoggedAndLeavesTheSheetAsItWas) {
  CarryBook b;
  b.addSheet("ACCJAN", "ACC", "20090129");
  b.addSheet("INFYJAN", "INFY", "20090129");
  b.addSheet("TCSJAN", "TCS", "20090129");
  for (const char* sheet : {"ACCJAN", "INFYJAN", "TCSJAN"}) {
    b.trade(sheet, "05/01/2009", "FUT", 0, 40, 1);
    b.trade(sheet, "05/01/2009", "FUT", 0, 10, 2);
  }
  b.db.exec(
      "CREATE TEMP TRIGGER [refuse] BEFORE UPDATE OF [Units_CF] ON [TempTrack] "
      "WHEN NEW.[Sheet] = 'INFYJAN' AND NEW.[TradeNo] = 1 "
      "BEGIN SELECT RAISE(ABORT, 'database disk image is malformed'); END");
  CarryForwardUnits(b.state);
  EXPECT_NE(b.logText().find("database disk image is malformed in MDICARRYFW"), std::string::npos)
      << b.logText();
  EXPECT_EQ(b.carried("ACCJAN", 1), std::vector<int>{40});
  EXPECT_EQ(b.carried("ACCJAN", 2), std::vector<int>{10});
  // INFYJAN's first write went back with the failure; the run stopped there.
  EXPECT_EQ(b.carried("INFYJAN", 2), std::vector<int>{77});
  EXPECT_EQ(b.carried("TCSJAN", 2), std::vector<int>{77});

  // The working copies stay usable: the next run completes.
  b.db.exec("DROP TRIGGER [refuse]");
  CarryForwardUnits(b.state);
  EXPECT_EQ(b.carried("INFYJAN", 1), std::vector<int>{40});
  EXPECT_EQ(b.carried("TCSJAN", 2), std::vector<int>{10});
}

}  // namespace
}  // namespace quillon
