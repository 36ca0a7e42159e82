/*
 * Exercises the posting of futures, equity and option trades into an in-test book, and checks what
 * each posting leaves in the position rows, charge totals, trade book, window flags and log.
 * PostingBook sets up sheets, strikes and open windows; Instrument then lets one test body run the
 * same trade through the three posting functions and read back the matching row. Expected prices
 * follow one cost rule: the price of an open position is its net cost per unit, and at zero units
 * the price column holds the realised result instead. Later tests cover trades that are turned
 * down or fail part way, the batch used by a load, and a seeded random series that is reversed in
 * shuffled order.
 */
#include "tradeposting.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quillonerror.h"
#include "tradebook_support.h"

namespace quillon {
namespace {

using test::TradeBook;

// The part before the space becomes the trade row's date, so it has to be a real day in
// day/month/year order; tests of failing dates pass their own text instead.
constexpr const char* kTimed = "15/01/2007 10:30:00";

// NIFTYJAN with strikes 2900 and 3000, ACCJAN and ACCFEB, all with open windows.
struct PostingBook : TradeBook {
  PostingBook() {
    addSheet("NIFTYJAN", "NIFTY", "20070125");
    // ACCFEB is added, and its window opened, before ACCJAN although it expires later. The name
    // also sorts first, so a lookup that went by insertion, window or name order instead of expiry
    // would pick the wrong sheet.
    addSheet("ACCFEB", "ACC", "20070222");
    addSheet("ACCJAN", "ACC", "20070125");
    addStrike("NIFTYJAN", 2900);
    addStrike("NIFTYJAN", 3000);
    // The order of these calls fixes the indices the tests use: windows[0] is NIFTYJAN, windows[1]
    // is ACCFEB and windows[2] is ACCJAN. A window opened by a test itself has to come after them.
    open("NIFTYJAN");
    open("ACCFEB");
    open("ACCJAN");
  }

  // Rates of every class, each different, so that a trade charged at another class's rates shows.
  void setRates() {
    auto& r = state.rates;
    // The ST rate works on the BROK charge, not on the turnover, so with BROK at zero the 0.1224
    // below adds nothing. The futures rate is then 0.00002 + 0.00002 + 0.000001 + 0.000002 =
    // 0.000043, and STT lifts it to 0.000213 for a sale.
    r.varChgBROK_F = 0;
    r.varChgST_F = 0.1224;
    r.varChgSD_F = 0.00002;
    r.varChgTC_F = 0.00002;
    r.varChgIPF_F = 0.000001;
    r.varChgTOC_F = 0.000002;
    r.varChgSTT_F = 0.00017;
    // Expected charges leave the CARRYFW rates out. The value is large on purpose of contrast:
    // applied to a turnover of 250000 it would add 125000 to a charge of 11.
    r.varChgCARRYFW_F = 0.5;
    // Equity comes to 0.001 x (1 + 0.1) + 0.0001 = 0.0012 for a purchase, and to 0.0022 for a sale
    // once STT is added.
    r.varChgBROK_E_SQUP = 0.001;
    r.varChgST_E_SQUP = 0.1;
    r.varChgSD_E_SQUP = 0.0001;
    r.varChgSTT_E_SQUP = 0.001;
    r.varChgCARRYFW_E_SQUP = 0.5;
    // These two belong to the other equity class. At 0.3 on a turnover of 25000 either would give
    // 7500 where 30 or 55 is expected, so a mix-up cannot hide in the rounding.
    r.varChgBROK_E_CARRYFW = 0.3;
    r.varChgSTT_E_CARRYFW = 0.3;
    // The _O_SP rates apply to strike plus premium and the _O_P rates to the premium alone, so an
    // option trade has two turnovers and its charge is the sum of both parts.
    r.varChgTC_O_SP = 0.00001;
    r.varChgSTT_O_SP = 0.0001;
    r.varChgBROK_O_P = 0.01;
    r.varChgST_O_P = 0.1;
    r.varChgSTT_O_P = 0.001;
    r.varChgCARRYFW_O_P = 0.5;
  }
};

enum class Kind { Future, Equity, Option };

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Future:
      return "future";
    case Kind::Equity:
      return "equity";
    default:
      return "option";
  }
}

// Reads and writes the position of one instrument kind in the book.
struct Instrument {
  Kind kind;
  std::string sheet;
  // Strike and type matter for options alone; the futures and equity branches ignore them.
  double strike = 0;
  std::string type;

  // Posts one trade through the function for this kind. A trade number of -1 marks a reversal,
  // which takes charges back and writes no trade row; the default of 7 stands for an ordinary
  // trade. The result is the posting function's own: false when nothing was booked.
  bool post(PostingBook& b, int32_t qty, double price, int32_t tradeNo = 7, bool dbEntry = true,
            bool calExpense = true) const {
    // The text number is derived from the numeric one, so a reversal passes "-1" in both fields.
    const std::string no = std::to_string(tradeNo);
    switch (kind) {
      case Kind::Future:
        return ModifyFuture(b.state, Posting{.Sheet = sheet,
                                             .QTY = qty,
                                             .Price = price,
                                             .TradeNo = tradeNo,
                                             .TradeNo2 = no,
                                             .Timed = kTimed,
                                             .DBEntry = dbEntry,
                                             .CalExpense = calExpense});
      case Kind::Equity:
        return ModifyEquity(b.state, Posting{.Sheet = sheet,
                                             .QTY = qty,
                                             .Price = price,
                                             .TradeNo = tradeNo,
                                             .TradeNo2 = no,
                                             .Timed = kTimed,
                                             .DBEntry = dbEntry,
                                             .CalExpense = calExpense});
      default:
        return ModifyOption(b.state, Posting{.Sheet = sheet,
                                             .Strike = strike,
                                             .OptionType = type,
                                             .QTY = qty,
                                             .Price = price,
                                             .TradeNo = tradeNo,
                                             .TradeNo2 = no,
                                             .Timed = kTimed,
                                             .DBEntry = dbEntry,
                                             .CalExpense = calExpense});
    }
  }
  // Returns units and price as stored in the row named by this instrument's own sheet. Equity
  // posted through a later sheet lands in the symbol's earliest sheet, so for such an instrument
  // this reads a row the trade never touched.
  std::pair<double, double> position(PostingBook& b) const {
    switch (kind) {
      case Kind::Future:
        return {b.sheetValue(sheet, "Future"), b.sheetValue(sheet, "Traded")};
      case Kind::Equity:
        return {b.sheetValue(sheet, "Equity"), b.sheetValue(sheet, "ETraded")};
      default: {
        const auto row = b.strikeRow(sheet, strike, type);
        return {row.units, row.traded};
      }
    }
  }
  // Writes the starting position straight into the tables, bypassing the posting functions, so it
  // adds no charge, trade row or window flag. With units 0 the price argument is a realised
  // result, not a price per unit.
  void setPosition(PostingBook& b, double units, double price) const {
    switch (kind) {
      case Kind::Future:
        b.setSheetValue(sheet, "Future", units);
        b.setSheetValue(sheet, "Traded", price);
        break;
      case Kind::Equity:
        b.setSheetValue(sheet, "Equity", units);
        b.setSheetValue(sheet, "ETraded", price);
        break;
      default:
        b.setStrikeRow(sheet, strike, type, units, price);
    }
  }
  // Names the charge total for this kind. It is a column of the sheet's row even for options, so
  // all strikes of a sheet add to one ExpOptions total.
  const char* chargeColumn() const {
    return kind == Kind::Future ? "ExpFuture" : kind == Kind::Equity ? "ExpEquity" : "ExpOptions";
  }
};

const Instrument kFuture{Kind::Future, "NIFTYJAN", 0, ""};
// Equity sits on ACCJAN because index sheets such as NIFTYJAN turn equity down, and because ACCJAN
// is the earliest ACC sheet, so position() reads the row the trade is booked into.
const Instrument kEquity{Kind::Equity, "ACCJAN", 0, ""};
const Instrument kCall{Kind::Option, "NIFTYJAN", 2900, "CE"};

TEST(WeightedAvgPrice, MergesAHoldingWithATrade) {
  struct Case {
    int32_t oldQty;
    double oldPrice;
    int32_t addQty;
    double addPrice;
    double expected;
  };
  // Cost is quantity times price, summed over holding and trade and divided by the net quantity:
  // 10 at 100 plus 30 at 104 is 4120 / 40 = 103. At net zero the negated cost comes back: 1000 -
  // 1040 gives a profit of 40. Starting from zero, the old price is such a result and lowers the
  // new cost: (11000 - 1500) / 100 = 95.
  const Case cases[] = {
      {0, 0, 5, 20, 20},       {0, 1500, 100, 110, 95},     {10, 100, 30, 104, 103},
      {10, 100, -10, 104, 40}, {-100, 120, 100, 105, 1500}, {100, 105, -150, 120, 150},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(WeightedAvgPrice(c.oldQty, c.oldPrice, c.addQty, c.addPrice, 1), c.expected)
        << c.oldQty << " at " << c.oldPrice << " and " << c.addQty << " at " << c.addPrice;
  }
  // When the quantities cancel out, the last argument decides whether there is a result: 1 gave 40
  // for these same numbers above, while 0 raises an error.
  EXPECT_THROW(WeightedAvgPrice(10, 100, -10, 104, 0), QuillonError);
  // The summed quantity must fit 32 bits; 2147483647 + 1 has to raise an error instead of wrapping
  // to a negative holding.
  EXPECT_THROW(WeightedAvgPrice(2147483647, 1, 1, 1, 1), QuillonError);
}

// The position rule, case by case, in each of the three position rows.
TEST(TradePosting, PositionRuleTable) {
  struct Case {
    const char* reading;
    double units, price;
    int32_t qty;
    double tradePrice;
    int32_t tradeNo;
    double newUnits, newPrice;
  };
  // Rows can be read as a running story: 100 at 105 less 40 at 120 leaves 10500 - 4800 = 5700 over
  // 60 units, or 95; selling those 60 at 120 brings 7200 - 5700 = 1500, stored as the price at
  // zero units. The last row buys the 60 back as a reversal and returns to 60 at 95.
  const Case cases[] = {
      {"open from nothing", 0, 0, 50, 100, 7, 50, 100},
      {"add to a position", 50, 100, 50, 110, 7, 100, 105},
      {"reduce a position", 100, 105, -40, 120, 7, 60, 95},
      {"close a position", 60, 95, -60, 120, 7, 0, 1500},
      {"close at a loss", 100, 105, -100, 100, 7, 0, -500},
      {"reopen after closing", 0, 1500, 100, 110, 7, 100, 95},
      {"open a short", 0, 0, -100, 120, 7, -100, 120},
      {"close a short", -100, 120, 100, 105, 7, 0, 1500},
      {"reverse through zero", 100, 105, -150, 120, 7, -50, 150},
      {"zero quantity, open", 50, 100, 0, 130, 7, 50, 100},
      {"zero quantity, flat", 0, 1500, 0, 130, 7, 0, 1500},
      {"reversal of the last trade", 0, 1500, 60, 120, -1, 60, 95},
  };
  for (const Instrument& in : {kFuture, kEquity, kCall}) {
    for (const auto& c : cases) {
      // A new book for each case keeps the trade-row count at 0 or 1 and stops one kind's position
      // from reaching the next.
      PostingBook b;
      in.setPosition(b, c.units, c.price);
      ASSERT_TRUE(in.post(b, c.qty, c.tradePrice, c.tradeNo)) << kindName(in.kind);
      const auto [units, price] = in.position(b);
      EXPECT_EQ(units, c.newUnits) << kindName(in.kind) << ": " << c.reading;
      EXPECT_NEAR(price, c.newPrice, 1e-9) << kindName(in.kind) << ": " << c.reading;
      // A trade of zero quantity still leaves its row in the trade book; the reversal alone leaves
      // none.
      EXPECT_EQ(b.trackRows(), c.tradeNo == -1 ? 0 : 1) << kindName(in.kind) << ": " << c.reading;
    }
  }
}

TEST(TradePosting, ChargesFollowTheSignTableAndTheTradesClass) {
  struct Case {
    Instrument in;
    int32_t qty;
    double price;
    int32_t tradeNo;
    double stored;  // the charge total after one posting from 0
  };
  // A reversal carries the opposite sign of the trade it undoes, so the rate is chosen by that
  // original trade: buying 50 with number -1 undoes a sale and takes back 53.25, not 10.75.
  // Choosing by the sign of the quantity alone would leave the sale's tax in the total.
  const Case cases[] = {
      // futures: R = 0.000043, R+ = 0.000213 on a turnover of 250000: 10.75 and 53.25.
      {kFuture, 50, 5000, 7, 11},
      {kFuture, -50, 5000, 7, 53},
      {kFuture, 50, 5000, -1, -53},  // undoing the sale takes its tax back
      {kFuture, -50, 5000, -1, -11},
      {kFuture, 0, 5000, 7, 0},
      // equity at the square-up rates: R = 0.0012, R+ = 0.0022 on 25000.
      {kEquity, 100, 250, 7, 30},
      {kEquity, -100, 250, 7, 55},
      {kEquity, 100, 250, -1, -55},
      {kEquity, -100, 250, -1, -30},
      // options: 100 x 2945.5 at the strike-and-premium rates plus 100 x 45.5 at the premium
      // rates: 2.9455 + 50.05 for a purchase, 32.4005 + 54.6 for a sale.
      {kCall, 100, 45.5, 7, 53},
      {kCall, -100, 45.5, 7, 87},
      {kCall, 100, 45.5, -1, -87},
      {kCall, -100, 45.5, -1, -53},
  };
  for (const auto& c : cases) {
    PostingBook b;
    b.setRates();
    ASSERT_TRUE(c.in.post(b, c.qty, c.price, c.tradeNo)) << kindName(c.in.kind);
    EXPECT_EQ(b.sheetValue(c.in.sheet, c.in.chargeColumn()), c.stored)
        << kindName(c.in.kind) << " " << c.qty << " trade no " << c.tradeNo;
    // The charge must reach one total only; the sheet's other two stay at their starting zero.
    for (const char* other : {"ExpFuture", "ExpEquity", "ExpOptions"}) {
      if (std::string(other) != c.in.chargeColumn()) {
        EXPECT_EQ(b.sheetValue(c.in.sheet, other), 0) << other;
      }
    }
  }
}

// Rounding happens at each addition, not on the final sum: four charges of 10.75 are 43 exactly,
// yet the stored total reaches 44. Collecting charges and adding them in one go would therefore
// change the result.
TEST(TradePosting, EachAdditionToAChargeTotalIsStoredAsAWholeNumberHalfToEven) {
  PostingBook b;
  b.setRates();
  // 10.75 four times: 11, 21.75 -> 22, 32.75 -> 33, 43.75 -> 44.
  for (double expected : {11, 22, 33, 44}) {
    ASSERT_TRUE(kFuture.post(b, 50, 5000));
    EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), expected);
  }
  // A charge of exactly 2.5 each time: 2, 4.5 -> 4, 6.5 -> 6.
  b.state.rates = ChargeRates{};
  // With the other rates cleared, one unit at 25000 costs 25000 x 0.0001 = 2.5. Rounding halves
  // upward would give 3, then 5.5 as 6, then 8.5 as 9, so this sequence separates the two rules.
  b.state.rates.varChgSD_E_SQUP = 0.0001;
  for (double expected : {2, 4, 6}) {
    ASSERT_TRUE(kEquity.post(b, 1, 25000));
    EXPECT_EQ(b.sheetValue("ACCJAN", "ExpEquity"), expected);
  }
}

TEST(TradePosting, TheTradeRowAndTheFlags) {
  PostingBook b;
  auto& nifty = *b.windows[0];
  ASSERT_TRUE(ModifyOption(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .Strike = 2900,
                                            .OptionType = "PE",
                                            .QTY = -75,
                                            .Price = 45.5,
                                            .TradeNo = 123456,
                                            .TradeNo2 = "9876",
                                            .Timed = "05/01/2009 10:15:32"}));
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 50,
                                            .Price = 2800.25,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "5/1/2009 09:01:02",
                                            .CalExpense = false}));
  // The checks below go by column position, so they depend on the table's column order; rowid
  // order is the order of posting, which puts the option's row first.
  SQLite::Statement q(b.db.sql(), "SELECT * FROM [TempTrack] ORDER BY rowid");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "05/01/2009");
  EXPECT_EQ(q.getColumn(1).getString(), "PE");
  EXPECT_EQ(q.getColumn(2).getDouble(), 2900);
  EXPECT_EQ(q.getColumn(3).getInt(), -75);
  EXPECT_EQ(q.getColumn(4).getDouble(), 45.5);
  EXPECT_EQ(q.getColumn(5).getInt(), 123456);
  EXPECT_EQ(q.getColumn(6).getString(), "9876");
  EXPECT_EQ(q.getColumn(7).getString(), "05/01/2009 10:15:32");
  // The date is also stored as a year-month-day number, which sorts by day where the text form
  // would not.
  EXPECT_EQ(q.getColumn(8).getInt(), 20090105);
  EXPECT_EQ(q.getColumn(9).getInt(), 0);
  EXPECT_EQ(q.getColumn(10).getString(), "NIFTYJAN");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "05/01/2009");  // the date in the short date form
  EXPECT_EQ(q.getColumn(1).getString(), "FUT");
  EXPECT_EQ(q.getColumn(2).getDouble(), 0);
  EXPECT_EQ(q.getColumn(7).getString(), "5/1/2009 09:01:02");  // as passed
  EXPECT_FALSE(q.executeStep());

  EXPECT_TRUE(nifty.boolRefreshTempSheet);
  EXPECT_TRUE(nifty.boolRefreshMainForm);
  EXPECT_TRUE(nifty.boolOptionChanged);
  // A futures trade sets only the two refresh flags.
  auto& acc = *b.windows[2];
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "ACCJAN",
                                            .QTY = 1,
                                            .Price = 900,
                                            .TradeNo = 1,
                                            .TradeNo2 = "1",
                                            .Timed = kTimed}));
  EXPECT_TRUE(acc.boolRefreshTempSheet);
  EXPECT_TRUE(acc.boolRefreshMainForm);
  EXPECT_FALSE(acc.boolOptionChanged);
  // ACCFEB shares the symbol, but a futures trade belongs to its own sheet and leaves the other
  // window unmarked.
  EXPECT_FALSE(b.windows[1]->boolRefreshMainForm);
}

// The two tests here reach the same outcome by different routes: a reversal through trade number
// -1, which still adjusts charges, and a square-off through both flags being false, which adjusts
// the position alone.
TEST(TradePosting, ReversalAndSquareOffWriteNoTradeRow) {
  PostingBook b;
  b.setRates();
  // A reversal never writes a row; its time stamp is not read.
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 50,
                                            .Price = 5000,
                                            .TradeNo = -1,
                                            .TradeNo2 = "-1",
                                            .Timed = "Monday"}));
  EXPECT_EQ(b.trackRows(), 0);
  // Buying 50 back at 5000 undoes a sale: 250000 x 0.000213 = 53.25, taken from 0 and stored as
  // -53. A charge total may thus be negative.
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), -53);
  // The square-off form moves only the position.
  ASSERT_TRUE(ModifyOption(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .Strike = 3000,
                                            .OptionType = "CE",
                                            .QTY = -50,
                                            .Price = 12,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = "",
                                            .DBEntry = false,
                                            .CalExpense = false}));
  EXPECT_EQ(b.strikeRow("NIFTYJAN", 3000, "CE").units, -50);
  EXPECT_EQ(b.trackRows(), 0);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpOptions"), 0);
}

TEST(TradePosting, EquityIsBookedIntoTheSymbolsEarliestSheet) {
  PostingBook b;
  b.setRates();
  auto& accFeb = *b.windows[1];
  auto& accJan = *b.windows[2];
  // The lookup takes a sheet key, not a symbol: it finds the key's symbol first and then that
  // symbol's sheet with the earliest expiry. A key without a row has no symbol to go by and raises
  // an error.
  EXPECT_EQ(FirstSheetOfSymbol(b.state, "ACCFEB"), "ACCJAN");
  EXPECT_EQ(FirstSheetOfSymbol(b.state, "NIFTYJAN"), "NIFTYJAN");  // the only sheet
  EXPECT_THROW(FirstSheetOfSymbol(b.state, "INFYJAN"), QuillonError);

  ASSERT_TRUE(ModifyEquity(b.state, Posting{.Sheet = "ACCFEB",
                                            .QTY = -100,
                                            .Price = 250,
                                            .TradeNo = 11,
                                            .TradeNo2 = "11",
                                            .Timed = kTimed}));
  EXPECT_EQ(b.sheetValue("ACCJAN", "Equity"), -100);
  EXPECT_EQ(b.sheetValue("ACCJAN", "ETraded"), 250);
  // The sale is charged at 0.0022 on 25000, and the 55 goes to the same sheet as the position.
  EXPECT_EQ(b.sheetValue("ACCJAN", "ExpEquity"), 55);
  EXPECT_EQ(b.sheetValue("ACCFEB", "Equity"), 0);
  EXPECT_EQ(b.sheetValue("ACCFEB", "ExpEquity"), 0);
  EXPECT_EQ(b.count("SELECT COUNT(*) FROM [TempTrack] WHERE [Sheet] = 'ACCJAN' AND "
                    "[F_O] = 'EQ' AND [Strike] = 0"),
            1);
  EXPECT_TRUE(accJan.boolRefreshTempSheet && accJan.boolRefreshMainForm);
  EXPECT_FALSE(accFeb.boolRefreshMainForm);
  EXPECT_EQ(accFeb.repaints, 1);  // the window it was entered from shows it at once

  // With the earliest sheet's window closed the trade is refused, though ACCFEB's is open.
  b.close("ACCJAN");
  // The earliest sheet is settled before its window is looked for, so a closed window stops the
  // trade; it does not fall through to the next sheet that happens to be open.
  EXPECT_FALSE(ModifyEquity(b.state, Posting{.Sheet = "ACCFEB",
                                             .QTY = 100,
                                             .Price = 250,
                                             .TradeNo = 12,
                                             .TradeNo2 = "12",
                                             .Timed = kTimed}));
  EXPECT_EQ(b.sheetValue("ACCJAN", "Equity"), -100);
  EXPECT_EQ(b.trackRows(), 1);
}

// A turned-down trade differs from a failed one: both return false, but the first leaves the log
// empty while the second writes an entry. The log checks between the groups hold that distinction.
TEST(TradePosting, RefusedTradesWriteNothing) {
  PostingBook b;
  b.setRates();
  b.addSheet("NIFTYFEB", "NIFTY", "20070222");
  b.addSheet("CNXITJAN", "CNXIT", "20070125");
  b.addSheet("INFYJAN", "INFY", "20070125");
  b.open("NIFTYFEB");
  b.open("CNXITJAN");
  // Index sheets refuse equity (NIFTYFEB's first sheet is NIFTYJAN), silently.
  EXPECT_FALSE(ModifyEquity(b.state, Posting{.Sheet = "NIFTYFEB",
                                             .QTY = 10,
                                             .Price = 100,
                                             .TradeNo = 1,
                                             .TradeNo2 = "1",
                                             .Timed = kTimed}));
  EXPECT_FALSE(ModifyEquity(b.state, Posting{.Sheet = "NIFTYJAN",
                                             .QTY = 10,
                                             .Price = 100,
                                             .TradeNo = 1,
                                             .TradeNo2 = "1",
                                             .Timed = kTimed}));
  EXPECT_FALSE(ModifyEquity(b.state, Posting{.Sheet = "CNXITJAN",
                                             .QTY = 10,
                                             .Price = 100,
                                             .TradeNo = 1,
                                             .TradeNo2 = "1",
                                             .Timed = kTimed}));
  EXPECT_EQ(b.logText(), "");
  // No open window: INFYJAN has a row but no window.
  EXPECT_FALSE(ModifyFuture(b.state, Posting{.Sheet = "INFYJAN",
                                             .QTY = 10,
                                             .Price = 100,
                                             .TradeNo = 1,
                                             .TradeNo2 = "1",
                                             .Timed = kTimed}));
  EXPECT_FALSE(ModifyEquity(b.state, Posting{.Sheet = "INFYJAN",
                                             .QTY = 10,
                                             .Price = 100,
                                             .TradeNo = 1,
                                             .TradeNo2 = "1",
                                             .Timed = kTimed}));
  // The window is required before the strike ladder is touched. The count of INFYJAN strikes
  // further down would otherwise find a call and put pair for 500.
  EXPECT_FALSE(ModifyOption(b.state, Posting{.Sheet = "INFYJAN",
                                             .Strike = 500,
                                             .OptionType = "CE",
                                             .QTY = 10,
                                             .Price = 5,
                                             .TradeNo = 1,
                                             .TradeNo2 = "1",
                                             .Timed = kTimed}));
  // For a futures trade an empty key is just a sheet without a window and passes quietly; the same
  // key given to equity below raises an error in the earliest-sheet lookup and is logged.
  EXPECT_FALSE(ModifyFuture(
      b.state,
      Posting{
          .Sheet = "", .QTY = 10, .Price = 100, .TradeNo = 1, .TradeNo2 = "1", .Timed = kTimed}));
  EXPECT_EQ(b.logText(), "");

  EXPECT_EQ(b.trackRows(), 0);
  EXPECT_EQ(b.count("SELECT COUNT(*) FROM [TempSheets] WHERE [Sheet] = 'INFYJAN'"), 0);
  EXPECT_EQ(b.count("SELECT COUNT(*) FROM [TempSheetList] WHERE [Future] <> 0 OR [Equity] <> 0 "
                    "OR [ExpFuture] <> 0 OR [ExpEquity] <> 0 OR [ExpOptions] <> 0"),
            0);
  for (const auto& w : b.windows) EXPECT_FALSE(w->boolRefreshMainForm) << w->caption();

  // A key without a sheet row is a failure of the equity lookup, logged under its tag.
  EXPECT_FALSE(ModifyEquity(
      b.state,
      Posting{
          .Sheet = "", .QTY = 10, .Price = 100, .TradeNo = 1, .TradeNo2 = "1", .Timed = kTimed}));
  EXPECT_NE(b.logText().find(" in MANUALEQUITY"), std::string::npos) << b.logText();
}

// Each failing trade here stops at a different point, and all are compared against the same
// starting state at the end, so a leftover from any one of them shows. The text date, the charge
// total and the unit count are the three causes.
TEST(TradePosting, AFailedTradeLeavesNothingWritten) {
  PostingBook b;
  b.setRates();
  kFuture.setPosition(b, 50, 100);
  // A time stamp whose date part is no date.
  EXPECT_FALSE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                             .QTY = 50,
                                             .Price = 110,
                                             .TradeNo = 5,
                                             .TradeNo2 = "5",
                                             .Timed = "2009-01-05 10:15:32"}));
  // The strike is missing from the ladder as well, so this covers both a day that does not exist
  // and the pair that would have been added for the trade.
  EXPECT_FALSE(ModifyOption(b.state, Posting{.Sheet = "NIFTYJAN",
                                             .Strike = 3100,
                                             .OptionType = "CE",
                                             .QTY = 50,
                                             .Price = 10,
                                             .TradeNo = 5,
                                             .TradeNo2 = "5",
                                             .Timed = "31/02/2009 10:00"}));
  EXPECT_FALSE(ModifyEquity(
      b.state,
      Posting{
          .Sheet = "ACCJAN", .QTY = 50, .Price = 110, .TradeNo = 5, .TradeNo2 = "5", .Timed = ""}));
  // A charge total that would leave the whole-number range, after the position has moved.
  b.setSheetValue("NIFTYJAN", "ExpFuture", 2147483647);
  // The purchase would add 10.75 to a total already at the 32-bit maximum. The new position must
  // go back with it, or units and charges would no longer belong together.
  EXPECT_FALSE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                             .QTY = 50,
                                             .Price = 5000,
                                             .TradeNo = 6,
                                             .TradeNo2 = "6",
                                             .Timed = kTimed}));
  // Units beyond the 32-bit range.
  EXPECT_FALSE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                             .QTY = 2147483647,
                                             .Price = 110,
                                             .TradeNo = 8,
                                             .TradeNo2 = "8",
                                             .Timed = kTimed,
                                             .CalExpense = false}));

  // Still 50 at 100: neither the bad date, the full charge total nor the sum 50 + 2147483647 moved
  // it.
  EXPECT_EQ(kFuture.position(b), std::make_pair(50.0, 100.0));
  EXPECT_EQ(kEquity.position(b), std::make_pair(0.0, 0.0));
  EXPECT_EQ(b.trackRows(), 0);
  EXPECT_EQ(b.count("SELECT COUNT(*) FROM [TempSheets] WHERE [Strike] = 3100"), 0);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), 2147483647);
  EXPECT_FALSE(b.windows[0]->boolRefreshMainForm);
  const std::string log = b.logText();
  // The fixed offset makes the length of the text before the message, 22 characters, part of the
  // check, and ties it to the first entry in the log.
  EXPECT_EQ(log.find("Error 13, Source = QUILLON2007: Type mismatch"), 22u) << log;
  EXPECT_NE(log.find(" in MANUALFUTURE"), std::string::npos);
  EXPECT_NE(log.find(" in MANUALOPTION"), std::string::npos);
  EXPECT_NE(log.find(" in MANUALEQUITY"), std::string::npos);
  EXPECT_NE(log.find("Overflow"), std::string::npos);

  // The next trade posts normally.
  b.setSheetValue("NIFTYJAN", "ExpFuture", 0);
  ASSERT_TRUE(ModifyFuture(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .QTY = 50,
                                            .Price = 5000,
                                            .TradeNo = 6,
                                            .TradeNo2 = "6",
                                            .Timed = kTimed}));
  // The failures left no state behind: 50 at 100 plus 50 at 5000 is 255000 / 100 = 2550, and the
  // charge starts again from the 0 set above.
  EXPECT_EQ(kFuture.position(b), std::make_pair(100.0, 2550.0));
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), 11);
  EXPECT_EQ(b.trackRows(), 1);
}

// The trade book becomes a view: it can still be read, but a trade row can no longer be written,
// so a trade fails after its position or charge total has been written.
void makeTradeBookReadOnly(PostingBook& b) {
  // The rename has to come first, since SQLite allows one name for tables and views together. A
  // view without a trigger rejects inserts, while counting rows through the old name still works.
  b.db.exec("ALTER TABLE [TempTrack] RENAME TO [TrackAway]");
  b.db.exec("CREATE VIEW [TempTrack] AS SELECT * FROM [TrackAway]");
}

// Outside a batch the posting function undoes its own partial writes, so the caller sees plain
// false and an unchanged book whichever kind of trade it was.
TEST(TradePosting, ATradeThatFailsAfterItsFirstWriteLeavesNothing) {
  for (const Instrument& i : {kFuture, kEquity, kCall}) {
    SCOPED_TRACE(kindName(i.kind));
    PostingBook b;
    b.setRates();
    i.setPosition(b, 50, 100);
    makeTradeBookReadOnly(b);
    EXPECT_FALSE(i.post(b, 50, 110));
    EXPECT_EQ(i.position(b), std::make_pair(50.0, 100.0));
    EXPECT_EQ(b.sheetValue(i.sheet, i.chargeColumn()), 0);
  }
}

// Inside a load's batch a trade has no savepoint of its own: a trade its values refuse leaves
// nothing, and one the database stops after a write is reported torn, for the load to undo.
TEST(TradePosting, InALoadsBatchARefusedTradeLeavesNothingAndAStoppedOneIsTorn) {
  for (const Instrument& i : {kFuture, kEquity, kCall}) {
    SCOPED_TRACE(kindName(i.kind));
    PostingBook b;
    b.setRates();
    i.setPosition(b, 50, 100);
    // This savepoint plays the part of the load. It is opened before the batch and rolled back
    // after the batch has ended, which also takes back the rename and the view.
    Savepoint load(b.db);
    {
      PostingBatch batch(b.state);
      // These writes go directly to the table while the batch is active. With the total at its
      // maximum, a purchase of any kind overflows it, since each has a charge above zero at these
      // rates; that is found before anything is written, so the batch is not torn.
      b.setSheetValue(i.sheet, i.chargeColumn(), 2147483647);
      EXPECT_FALSE(i.post(b, 50, 5000));
      EXPECT_FALSE(batch.torn());
      EXPECT_EQ(i.position(b), std::make_pair(50.0, 100.0));
      EXPECT_EQ(b.trackRows(), 0);

      b.setSheetValue(i.sheet, i.chargeColumn(), 0);
      ASSERT_TRUE(i.post(b, 50, 110));
      // The batch holds the position until it writes what it holds.
      EXPECT_EQ(i.position(b), std::make_pair(50.0, 100.0));
      // Until this call the table shows the old 50 at 100. Code that reads positions from the
      // tables during a batch has to write out the held ones first; afterwards the row shows (5000
      // + 5500) / 100 = 105.
      batch.writeHeld();
      EXPECT_EQ(i.position(b), std::make_pair(100.0, 105.0));
      EXPECT_EQ(b.trackRows(), 1);
      EXPECT_FALSE(batch.torn());

      makeTradeBookReadOnly(b);
      EXPECT_FALSE(i.post(b, 50, 120));
      // False alone does not tell a clean refusal from a half-written trade; the caller has to ask
      // torn() as well to know whether it must roll back.
      EXPECT_TRUE(batch.torn());
    }
    load.rollback();
  }
}

TEST(TradePosting, AStrikeTheLadderLacksIsAddedAsACallAndPutPair) {
  PostingBook b;
  ASSERT_TRUE(ModifyOption(b.state, Posting{.Sheet = "NIFTYJAN",
                                            .Strike = 3050,
                                            .OptionType = "PE",
                                            .QTY = -50,
                                            .Price = 12.5,
                                            .TradeNo = 3,
                                            .TradeNo2 = "3",
                                            .Timed = kTimed}));
  // Only the traded side carries units and price. The call is created alongside at zero, so that
  // each strike of the ladder has both rows.
  const auto pe = b.strikeRow("NIFTYJAN", 3050, "PE");
  const auto ce = b.strikeRow("NIFTYJAN", 3050, "CE");
  EXPECT_EQ(pe.count, 1);
  EXPECT_EQ(pe.units, -50);
  EXPECT_EQ(pe.traded, 12.5);
  EXPECT_EQ(ce.count, 1);
  EXPECT_EQ(ce.units, 0);
  EXPECT_EQ(b.count("SELECT COUNT(*) FROM [TempSheets] WHERE [Strike] = 3050 AND [Price] = 0 "
                    "AND [IV] = 0 AND [Delta] = 0 AND [RVal] = 0 AND [GNeutral] = 0"),
            2);
  EXPECT_TRUE(b.app.boxes.empty());
}

TEST(TradePosting, RecordNotFoundKeepsTheAddedPairAndBooksNothing) {
  struct Case {
    double strike;
    const char* type;
    const char* text;
    double storedStrike;
  };
  // Both cases miss the row after the pair has been added. "XE" is neither of the two types
  // created; 3050.125 is stored as 3050.12, two decimals with the half going to even, so a search
  // for the original value finds nothing.
  const Case cases[] = {
      {3100, "XE", "Record Not Found :\rStrike = 3100\rOption = XE", 3100},
      {3050.125, "CE", "Record Not Found :\rStrike = 3050.125\rOption = CE", 3050.12},
  };
  for (const auto& c : cases) {
    PostingBook b;
    b.setRates();
    EXPECT_FALSE(ModifyOption(b.state, Posting{.Sheet = "NIFTYJAN",
                                               .Strike = c.strike,
                                               .OptionType = c.type,
                                               .QTY = 50,
                                               .Price = 10,
                                               .TradeNo = 4,
                                               .TradeNo2 = "4",
                                               .Timed = kTimed}));
    ASSERT_EQ(b.app.boxes.size(), 1u);
    EXPECT_EQ(b.app.boxes[0].text, c.text);
    EXPECT_EQ(b.app.boxes[0].buttons, MsgButtons::OK);
    EXPECT_EQ(b.app.boxes[0].title, "");
    // The added pair outlives the trade, unlike the one for a trade that fails on its date or its
    // values. The strike is looked up as stored, not as passed.
    EXPECT_EQ(b.strikeRow("NIFTYJAN", c.storedStrike, "CE").count, 1);
    EXPECT_EQ(b.strikeRow("NIFTYJAN", c.storedStrike, "PE").count, 1);
    EXPECT_EQ(b.count("SELECT COUNT(*) FROM [TempSheets] WHERE [Units] <> 0"), 0);
    EXPECT_EQ(b.trackRows(), 0);
    EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpOptions"), 0);
    EXPECT_FALSE(b.windows[0]->boolOptionChanged);
  }
}

// Any series of trades, reversed afterwards in any order at their prices, leaves every position
// where it began, up to the four-decimal storage of the price columns, and every charge total.
TEST(TradePosting, ReversingEveryTradeInAnyOrderRestoresTheBook) {
  PostingBook b;
  b.setRates();
  const Instrument instruments[] = {
      kFuture,
      kEquity,
      kCall,
      {Kind::Option, "NIFTYJAN", 2900, "PE"},
      {Kind::Option, "NIFTYJAN", 3150, "CE"},  // not in the ladder: added by the first trade
      {Kind::Future, "ACCJAN", 0, ""},
      {Kind::Equity, "ACCFEB", 0, ""},  // booked into ACCJAN with the other equity trades
  };
  kFuture.setPosition(b, 100, 2800.5);
  // A flat position with a loss of 320.5 carried over. The next purchase takes it into its price:
  // 5 at 2500 would be stored as (12500 + 320.5) / 5 = 2564.1.
  kEquity.setPosition(b, 0, -320.5);
  kCall.setPosition(b, -50, 40.25);
  b.setSheetValue("NIFTYJAN", "ExpFuture", 17);
  b.setSheetValue("NIFTYJAN", "ExpOptions", 3);
  b.setSheetValue("ACCJAN", "ExpEquity", 5);
  // The position rows: instrument 6 posts into instrument 1's row.
  const size_t rowOf[] = {0, 1, 2, 3, 4, 5, 1};
  const size_t rows = 6;
  std::vector<std::pair<double, double>> start;
  for (size_t r = 0; r < rows; ++r) start.push_back(instruments[r].position(b));
  start[4] = {0, 0};  // the strike that appears with the first trade on it

  struct Trade {
    size_t instrument;
    int32_t qty;
    double price;
  };
  // The fixed seed makes the drawn trades the same on every run, and taking remainders avoids the
  // standard distributions, whose output differs between libraries. The order from std::shuffle
  // may still differ, which the test allows because any order has to work.
  std::mt19937 rng(20070115);
  std::vector<Trade> trades;
  for (int i = 0; i < 80; ++i) {
    const size_t k = rng() % std::size(instruments);
    // Gives -10 to 10 lots, so quantities run from -50 to 50 in fives and include zero; prices lie
    // on a 0.05 grid from the base to 199.95 above it.
    const int32_t lots = static_cast<int32_t>(rng() % 21) - 10;
    const double base = instruments[k].kind == Kind::Option ? 40 : 2500;
    trades.push_back({k, lots * 5, base + static_cast<double>(rng() % 4000) * 0.05});
  }
  // Each stored price column may be off by half a unit of its fourth decimal, which the units it
  // is multiplied by carry into the position's cash: the sum of those is what rounding allows.
  std::vector<double> budget(rows, 0);
  auto post = [&](const Trade& t, int32_t qty, int32_t tradeNo) {
    const size_t r = rowOf[t.instrument];
    const bool posted = instruments[t.instrument].post(b, qty, t.price, tradeNo);
    // The position is read after the posting, as its new units scale the rounding error: at 100
    // units half of 0.0001 is 0.005 of cash. A flat row stores cash itself, so the factor never
    // drops below 1.
    budget[r] += std::max(1.0, std::fabs(instruments[r].position(b).first)) * 0.00005;
    return posted;
  };
  for (size_t i = 0; i < trades.size(); ++i) {
    // Numbers start at 1000 to stay clear of -1, which would turn a trade into a reversal.
    // Zero-lot trades write rows too, hence the full 80 afterwards.
    ASSERT_TRUE(post(trades[i], trades[i].qty, 1000 + static_cast<int32_t>(i)));
  }
  EXPECT_EQ(b.trackRows(), 80);
  std::shuffle(trades.begin(), trades.end(), rng);
  // The reversal repeats the original price with the opposite quantity. Any other price would
  // leave the difference in the position as a realised result.
  for (const auto& t : trades) ASSERT_TRUE(post(t, -t.qty, -1));
  EXPECT_EQ(b.trackRows(), 80);
  for (size_t r = 0; r < rows; ++r) {
    const auto [units, price] = instruments[r].position(b);
    EXPECT_EQ(units, start[r].first) << r;
    // Turns the cash error back into a price error by dividing by the final units: 0.5 of budget
    // over 100 units allows 0.005. The small constant covers floating-point noise in the
    // comparison.
    const double tolerance = budget[r] / std::max(1.0, std::fabs(units)) + 1e-9;
    EXPECT_NEAR(price, start[r].second, tolerance) << r;
  }
  // Whole-number storage still returns to the start: 17 + 10.75 is kept as 28, and 28 - 10.75 =
  // 17.25 goes back to 17.
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpFuture"), 17);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "ExpOptions"), 3);
  EXPECT_EQ(b.sheetValue("ACCJAN", "ExpEquity"), 5);
  EXPECT_EQ(b.sheetValue("ACCJAN", "ExpFuture"), 0);
  // Equity entered through ACCFEB was charged to ACCJAN, so this total must not have moved at all.
  EXPECT_EQ(b.sheetValue("ACCFEB", "ExpEquity"), 0);
}

}  // namespace
}  // namespace quillon
