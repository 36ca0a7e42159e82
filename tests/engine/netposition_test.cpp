#include "netposition.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "trackrows.h"
#include "tradebook_support.h"

namespace quillon {
namespace {

struct NetPositionBook : test::TradeBook {
  void trade(const std::string& sheet, const std::string& dated, const std::string& type,
             double strike, int units, double price, const std::string& tradeNum = "") {
    test::insertTrackRow(db, sheet, dated, type, strike, units, price, tradeNum);
  }
  void setOptionPrice(const std::string& sheet, double strike, const std::string& type,
                      double price) {
    SQLite::Statement q(db.sql(),
                        "UPDATE [TempSheets] SET [Price] = ? WHERE [Sheet] = ? AND [Strike] = ? "
                        "AND [C_P] = ?");
    q.bind(1, price);
    q.bind(2, sheet);
    q.bind(3, strike);
    q.bind(4, type);
    q.exec();
  }

  // The book worked out below: trades on 13/01 (outside), 14/01 and 15/01 (the two bounds).
  void fill() {
    addSheet("NIFTYJAN", "NIFTY", "20070125");
    addSheet("RELIANCEJAN", "RELIANCE", "20070125");
    setSheetValue("NIFTYJAN", "Market", 11);
    setSheetValue("RELIANCEJAN", "Market", 123.125);
    addStrike("NIFTYJAN", 4000);
    setOptionPrice("NIFTYJAN", 4000, "CE", 123.375);
    setOptionPrice("NIFTYJAN", 4000, "PE", 25);

    trade("NIFTYJAN", "13/01/2007", "FUT", 0, 500, 99);  // outside the range
    trade("NIFTYJAN", "14/01/2007", "FUT", 0, 100, 10);
    trade("NIFTYJAN", "15/01/2007", "FUT", 0, -100, 12);
    trade("NIFTYJAN", "15/01/2007", "FUT", 0, 200, 10);
    trade("NIFTYJAN", "14/01/2007", "CE", 4000, 100, 10);
    trade("NIFTYJAN", "15/01/2007", "CE", 4000, -100, 12);
    trade("NIFTYJAN", "15/01/2007", "PE", 4000, -50, 30);
    trade("RELIANCEJAN", "14/01/2007", "EQ", 0, 100, 10);
    trade("RELIANCEJAN", "15/01/2007", "EQ", 0, 300, 20);
    trade("RELIANCEJAN", "15/01/2007", "FUT", 0, 0, 55);
    trade("GONEJAN", "15/01/2007", "FUT", 0, 10, 5);  // a sheet no longer listed: passed over
  }

  // The row's 17 values by the key (C_P, Sheet, Strike); fails the test when there is none.
  std::vector<CellValue> row(const RowSet& r, const std::string& type, const std::string& sheet,
                             double strike) {
    for (const auto& cells : r.rows) {
      if (cellText(cells[4]) == type && cellText(cells[1]) == sheet &&
          cellNumber(cells[3]) == strike) {
        return cells;
      }
    }
    ADD_FAILURE() << "no row " << type << " " << sheet << " " << strike;
    return std::vector<CellValue>(17);
  }
};

// Columns 6 to 17 of a row: BuyQty, BuyAvg, BuyValue, SellQty, SellAvg, SellValue, NetQty,
// NetAvg, NetValue, MarketPrice, MTMVPosition, MTMG_L.
using Figures = std::array<double, 12>;
Figures figures(const std::vector<CellValue>& cells) {
  Figures f{};
  for (int i = 0; i < 12; ++i) f[i] = cellNumber(cells[5 + i]);
  return f;
}

TEST(NetPosition, ABookWorkedOutByHand) {
  NetPositionBook book;
  book.fill();
  ASSERT_TRUE(BuildNetPosition(book.state, "14/01/2007", "15/01/2007"));
  const RowSet r = ReadNetPosition(book.state);
  ASSERT_EQ(r.columns.size(), 17u);
  EXPECT_EQ(r.columns.front(), "Symbol");
  EXPECT_EQ(r.columns.back(), "MTMG_L");
  ASSERT_EQ(r.rows.size(), 5u);

  // Future: bought 100 + 200 at 10, sold 100 at 12 (the 13/01 buy is outside); mark 11.
  // NetQty 200, NetAvg (3000 - 1200) / 200 = 9, NetValue 1200 - 3000 = -1800,
  // MTMVPosition 11 x 200 = 2200, MTMG_L 400.
  const auto fut = book.row(r, "FUT", "NIFTYJAN", 0);
  EXPECT_EQ(cellText(fut[0]), "NIFTY");
  EXPECT_EQ(cellText(fut[2]), "25JAN2007");
  EXPECT_EQ(figures(fut), (Figures{300, 10, 3000, 100, 12, 1200, 200, 9, -1800, 11, 2200, 400}));

  // Flat call: bought 100 at 10, sold 100 at 12: the realised 200 in NetAvg; the model price
  // 123.375 is stored as 123.38 (a half to the even neighbour).
  EXPECT_EQ(figures(book.row(r, "CE", "NIFTYJAN", 4000)),
            (Figures{100, 10, 1000, 100, 12, 1200, 0, 200, 200, 123.38, 0, 200}));

  // Put, sold 50 at 30, marked at its model price 25: NetValue 1500, MTMVPosition 25 x -50 =
  // -1250, MTMG_L 250; only sells, so NetAvg is the sell average.
  EXPECT_EQ(figures(book.row(r, "PE", "NIFTYJAN", 4000)),
            (Figures{0, 0, 0, 50, 30, 1500, -50, 30, 1500, 25, -1250, 250}));

  // Equity: 100 at 10 and 300 at 20 average (1000 + 6000) / 400 = 17.5; the market 123.125 is
  // stored as 123.12; MTMVPosition 123.12 x 400 = 49248, MTMG_L 49248 - 7000 = 42248.
  const auto eq = book.row(r, "EQ", "RELIANCEJAN", 0);
  const Figures e = figures(eq);
  EXPECT_EQ((std::array<double, 9>{e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]}),
            (std::array<double, 9>{400, 17.5, 7000, 0, 0, 0, 400, 17.5, -7000}));
  EXPECT_DOUBLE_EQ(e[9], 123.12);
  EXPECT_NEAR(e[10], 49248, 1e-6);
  EXPECT_NEAR(e[11], 42248, 1e-6);

  // A zero-unit trade makes its row and leaves quantities and averages at 0: merging 0 units at
  // 55 into nothing gives -(-1 x 0 + 0 x 55) / 1 = 0.
  EXPECT_EQ(figures(book.row(r, "FUT", "RELIANCEJAN", 0)),
            (Figures{0, 0, 0, 0, 0, 0, 0, 0, 0, 123.12, 0, 0}));
  EXPECT_TRUE(book.app.status[2].empty());

  // A range over the whole book (read straight through the table) takes the 13/01 buy of 500 at
  // 99 too: 800 bought for 49500 + 3000, average 52500 / 800 = 65.625; the other rows as before.
  ASSERT_TRUE(BuildNetPosition(book.state, "01/01/2007", "31/12/2007"));
  const RowSet all = ReadNetPosition(book.state);
  ASSERT_EQ(all.rows.size(), 5u);
  const Figures whole = figures(book.row(all, "FUT", "NIFTYJAN", 0));
  EXPECT_EQ((std::array<double, 3>{whole[0], whole[1], whole[2]}),
            (std::array<double, 3>{800, 65.625, 52500}));
  EXPECT_EQ(figures(book.row(all, "PE", "NIFTYJAN", 4000)),
            (Figures{0, 0, 0, 50, 30, 1500, -50, 30, 1500, 25, -1250, 250}));
}

// The rows come sheet by sheet in the order of the sheet list's own rows, and within a sheet in
// the order its trades first appear in the trade table's own rows, whatever the range; a trade
// counts by its Dated text alone, whatever its DatedSort holds.
TEST(NetPosition, OneOrderForEveryRangeAndTheTradeDateAlone) {
  NetPositionBook book;
  book.addSheet("RELIANCEJAN", "RELIANCE", "20070125");  // listed first, though later by name
  book.addSheet("NIFTYJAN", "NIFTY", "20070125");
  book.addStrike("NIFTYJAN", 4000);
  book.trade("NIFTYJAN", "15/01/2007", "FUT", 0, 10, 100);
  book.trade("NIFTYJAN", "14/01/2007", "CE", 4000, 10, 20);
  book.trade("NIFTYJAN", "15/01/2007", "PE", 4000, 10, 30);
  book.trade("RELIANCEJAN", "15/01/2007", "EQ", 0, 10, 40);
  book.trade("NIFTYJAN", "14/01/2007", "FUT", 0, 30, 200, "wrong key");
  book.trade("NIFTYJAN", "01/03/2007", "FUT", 0, 1000, 1, "march");
  // A trade of 14/01 whose sort key says March, and one of March whose key says 14/01.
  book.db.exec("UPDATE [TempTrack] SET [DatedSort] = 20070301 WHERE [TradeNum] = 'wrong key'");
  book.db.exec("UPDATE [TempTrack] SET [DatedSort] = 20070114 WHERE [TradeNum] = 'march'");

  struct Range {
    const char* from;
    const char* to;
    double futuresBought;  // 10 + 30, and the March 1000 where the range holds March
  };
  const Range ranges[] = {{"14/01/2007", "15/01/2007", 40},
                          {"13/01/2007", "28/02/2007", 40},
                          {"01/01/2007", "31/12/2007", 1040}};  // the whole book
  for (const Range& range : ranges) {
    SCOPED_TRACE(std::string(range.from) + " - " + range.to);
    ASSERT_TRUE(BuildNetPosition(book.state, range.from, range.to));
    const RowSet r = ReadNetPosition(book.state);
    std::string order;
    for (const auto& cells : r.rows) order += cellText(cells[1]) + ":" + cellText(cells[4]) + " ";
    EXPECT_EQ(order, "RELIANCEJAN:EQ NIFTYJAN:FUT NIFTYJAN:CE NIFTYJAN:PE ");
    EXPECT_EQ(figures(book.row(r, "FUT", "NIFTYJAN", 0))[0], range.futuresBought);
  }
}

// A range of up to 31 days is read day by day through the index of the trades' date text, its
// trades taken in the table's order; a longer one, or one holding more than an eighth of the
// table, reads the whole table. Every range makes the net position that the whole table's read
// makes (the index dropped): the same rows in the same order with the same figures, whatever
// form of a date the trades' texts take and whatever their sort keys say.
TEST(NetPosition, AShortRangeThroughTheDateIndexMakesWhatTheWholeTableMakes) {
  NetPositionBook book;
  book.addSheet("RELIANCEJAN", "RELIANCE", "20070125");
  book.addSheet("NIFTYJAN", "NIFTY", "20070125");
  book.addStrike("NIFTYJAN", 4000);
  book.setOptionPrice("NIFTYJAN", 4000, "CE", 21);
  const char* const dates[] = {"14/01/2007",    "5/1/2007",    "15/01/2007", "05/1/2007",
                               "0005/001/2007", "31/01/2007",  "14/1/2007",  "01/02/2007",
                               "13/01/2007",    "005/01/2007", "28/02/2007", "1/2/2007"};
  const char* const types[] = {"FUT", "CE", "PE", "EQ", "CE", "FUT", "PE"};
  int n = 0;
  for (int round = 0; round < 3; ++round) {
    for (const char* dated : dates) {
      const char* type = types[n % 7];
      const bool option = type[1] == 'E' && type[0] != 'E';
      book.trade(n % 3 == 0 ? "RELIANCEJAN" : "NIFTYJAN", dated, type, option ? 4000 : 0,
                 (n % 5 - 2) * 25, 10 + n);
      ++n;
    }
  }
  // A trade of 14/01 whose sort key says March, and one of March whose key says 14/01.
  book.trade("NIFTYJAN", "14/01/2007", "FUT", 0, 30, 200, "wrong key");
  book.trade("NIFTYJAN", "01/03/2007", "FUT", 0, 1000, 1, "march");
  book.db.exec("UPDATE [TempTrack] SET [DatedSort] = 20070301 WHERE [TradeNum] = 'wrong key'");
  book.db.exec("UPDATE [TempTrack] SET [DatedSort] = 20070114 WHERE [TradeNum] = 'march'");
  // Trades of another day, so that a short range holds less than an eighth of the table.
  book.db.exec("BEGIN");
  for (int i = 0; i < 2000; ++i) book.trade("NIFTYJAN", "10/06/2007", "FUT", 0, 25, 5);
  book.db.exec("COMMIT");

  const std::pair<const char*, const char*> ranges[] = {
      {"14/01/2007", "14/01/2007"}, {"05/01/2007", "05/01/2007"}, {"31/01/2007", "01/02/2007"},
      {"14/01/2007", "15/01/2007"}, {"01/01/2007", "31/01/2007"}, {"01/03/2007", "01/03/2007"},
      {"13/01/2007", "28/02/2007"}, {"10/06/2007", "10/06/2007"}, {"01/01/2007", "31/12/2007"},
      {"16/01/2007", "30/01/2007"}};
  auto positions = [&] {
    std::vector<std::string> out;
    for (const auto& [from, to] : ranges) {
      EXPECT_TRUE(BuildNetPosition(book.state, from, to));
      std::string text = std::string(from) + " - " + to + ":";
      for (const auto& cells : ReadNetPosition(book.state).rows) {
        for (const auto& cell : cells) text += " " + cellText(cell);
        text += " |";
      }
      out.push_back(text);
    }
    return out;
  };
  // What one day costs, in the database's own steps: through the index it reads that day's trades
  // only.
  auto steps = [&] {
    long n = 0;
    sqlite3* handle = book.db.sql().getHandle();
    sqlite3_progress_handler(
        handle, 1, [](void* count) { return ++*static_cast<long*>(count), 0; }, &n);
    EXPECT_TRUE(BuildNetPosition(book.state, "14/01/2007", "14/01/2007"));
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    return n;
  };
  const long dayThroughIndex = steps();
  const std::vector<std::string> indexed = positions();
  book.db.exec("DROP INDEX [TempTrack_Dated]");
  const long dayThroughTable = steps();
  EXPECT_LT(dayThroughIndex * 4, dayThroughTable);
  const std::vector<std::string> whole = positions();
  ASSERT_EQ(indexed.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(indexed[i], whole[i]);
  // The ranges found their trades: 14/01 has both sheets' rows; the last range has none.
  EXPECT_NE(whole[0].find("RELIANCEJAN"), std::string::npos);
  EXPECT_NE(whole[0].find("NIFTYJAN"), std::string::npos);
  EXPECT_EQ(whole.back(), "16/01/2007 - 30/01/2007:");
}

TEST(NetPosition, EmptyRangesLeaveAnEmptyTableAndSaySo) {
  struct Case {
    const char* from;
    const char* to;
  };
  for (const Case c : {Case{"01/02/2007", "28/02/2007"}, Case{"15/01/2007", "14/01/2007"}}) {
    NetPositionBook book;
    book.fill();
    ASSERT_TRUE(BuildNetPosition(book.state, "14/01/2007", "15/01/2007"));
    ASSERT_TRUE(BuildNetPosition(book.state, c.from, c.to));
    EXPECT_TRUE(ReadNetPosition(book.state).rows.empty()) << c.from << " " << c.to;
    EXPECT_EQ(book.app.status[2], "RECORD 0 FOR NET POSITION");
  }
}

TEST(NetPosition, AFailedBuildLeavesThePreviousTableLogsAndShowsIt) {
  NetPositionBook book;
  book.fill();
  ASSERT_TRUE(BuildNetPosition(book.state, "14/01/2007", "15/01/2007"));
  const RowSet before = ReadNetPosition(book.state);
  // Two buys of 2,000,000,000 units: their sum is beyond a 32-bit quantity.
  book.trade("NIFTYJAN", "16/01/2007", "FUT", 0, 2000000000, 1);
  book.trade("NIFTYJAN", "16/01/2007", "FUT", 0, 2000000000, 1);

  EXPECT_FALSE(BuildNetPosition(book.state, "14/01/2007", "16/01/2007"));
  const RowSet after = ReadNetPosition(book.state);
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_NE(book.logText().find("Overflow in NETPOSITION"), std::string::npos) << book.logText();
  ASSERT_EQ(book.app.boxes.size(), 1u);
  EXPECT_EQ(book.app.boxes[0].text, "Overflow");
}

TEST(NetPosition, ExpiryCodes) {
  EXPECT_EQ(ExpiryCode("27/01/2011"), "27JAN2011");
  EXPECT_EQ(ExpiryCode("1/12/2007"), "01DEC2007");
  EXPECT_EQ(ExpiryCode("no date"), "no date");
}

}  // namespace
}  // namespace quillon
