/*
 * Checks how one line of comma-separated text becomes a trade record, and when it is skipped or
 * marked defective instead. Most tests start from a line that reads well, in the derivatives or
 * the equity layout, and replace just the fields they are about. Two outcomes are kept apart:
 * `skip` on the line means that it holds no trade, while `defect` on the record means a trade
 * whose values cannot be booked as they stand. The last test takes the conversion of expiry texts
 * alone.
 */
#include "traderecord.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace quillon {
namespace {

using namespace std::chrono;

// A record of `count` fields: the layout's defaults with some fields (counted from 1) replaced.
std::string line(const std::map<size_t, std::string>& base,
                 const std::map<size_t, std::string>& over, size_t count) {
  // Gives count - 1 commas whatever the maps hold, so the number of fields depends on `count`
  // alone; replacements numbered above `count` are dropped silently.
  std::string out;
  for (size_t n = 1; n <= count; ++n) {
    if (n > 1) out += ",";
    // A replacement wins even when it is an empty text, which is how the tests blank a field. A
    // number found in neither map leaves nothing between its commas.
    if (auto o = over.find(n); o != over.end()) {
      out += o->second;
    } else if (auto b = base.find(n); b != base.end()) {
      out += b->second;
    }
  }
  return out;
}

// A purchase of 50 futures that reads without a defect. Positions not listed, such as 9 to 13,
// stay empty, so the reader must not need them for a future.
const std::map<size_t, std::string> kDerivatives = {{1, "1001"},
                                                    {2, "X"},
                                                    {3, "FUTIDX"},
                                                    {4, "NIFTY"},
                                                    {5, "29JAN2009"},
                                                    {6, "0"},
                                                    {7, "XX"},
                                                    {8, "NIFTY09JANFUT"},
                                                    {14, "1"},
                                                    {15, "50"},
                                                    {16, "2850.5"},
                                                    {22, "05/01/2009 10:15:32"},
                                                    {24, "20090105000123"}};
// Field 4 chooses this layout. The buy/sell code, quantity, price and time sit at 11, 12, 13 and
// 20 here, against 14, 15, 16 and 22 for derivatives, so reading a line by the wrong layout shows
// up in the values.
const std::map<size_t, std::string> kEquity = {{1, "501"},
                                               {3, "ACC"},
                                               {4, "EQ"},
                                               {11, "2"},
                                               {12, "25"},
                                               {13, "812.4"},
                                               {20, "05/01/2009 11:00:05"},
                                               {22, "9000123"}};

// The default of 24 is the smallest count that still reads as a derivatives trade; one field fewer
// is Incomplete.
std::string derivatives(const std::map<size_t, std::string>& over = {}, size_t count = 24) {
  return line(kDerivatives, over, count);
}
std::string equity(const std::map<size_t, std::string>& over = {}, size_t count = 22) {
  return line(kEquity, over, count);
}

// The count of 30 adds six empty fields after the last one used, which must not change the result.
// Code 2 gives the sign -1, and that turns the quantity 100 into -100.
TEST(TradeRecord, DerivativesRecordFieldsAsTheyAreBooked) {
  const TradeLine t = ReadTradeRecord(derivatives({{3, "OPTIDX"},
                                                   {4, " NIFTY  "},
                                                   {6, "2900.25"},
                                                   {7, "CA"},
                                                   {8, " NIFTY09JAN2900CE "},
                                                   {14, "2"},
                                                   {15, "100"},
                                                   {16, "12.123456"},
                                                   {22, "5/1/2009 09:55:01 AM"},
                                                   {24, " 77 "}},
                                                  30));
  ASSERT_EQ(t.skip, LineSkip::None);
  const TradeRecord& r = t.record;
  EXPECT_EQ(r.kind, TradeKind::Option);
  EXPECT_EQ(r.instrument, "OPTIDX");
  EXPECT_EQ(r.symbol, "NIFTY");
  EXPECT_EQ(r.expiryText, "29JAN2009");
  EXPECT_EQ(r.expiry, "29/01/2009");
  EXPECT_EQ(r.contract, "NIFTY09JAN2900CE");
  EXPECT_EQ(r.defect, RecordDefect::None);
  EXPECT_EQ(r.sign, -1);
  EXPECT_EQ(r.TradeNo, 1001);
  EXPECT_EQ(r.QTY, -100);
  EXPECT_DOUBLE_EQ(r.Price, 12.123456);
  EXPECT_DOUBLE_EQ(r.Strike, 2900.25);
  // Field 7 held "CA"; the record carries "CE" for it.
  EXPECT_EQ(r.OptionType, "CE");
  // The time keeps its text as written, while the date taken from it is padded to two digits and
  // read day first: "5/1/2009" is 5 January.
  EXPECT_EQ(r.Timed, "5/1/2009 09:55:01 AM");
  EXPECT_EQ(r.Dated, "05/01/2009");
  EXPECT_EQ(r.tradeDate, (year_month_day{year{2009}, month{1}, day{5}}));
  // The blanks stay here, though those around the symbol and the contract are removed.
  EXPECT_EQ(r.TradeNo2, " 77 ");
}

// The default equity line has code 2, so 25 becomes -25. Expiry, option type and strike have no
// source in this layout and must come out empty or zero.
TEST(TradeRecord, EquityRecordReadsItsOwnPositions) {
  const TradeLine t = ReadTradeRecord(equity({{3, " ACC "}}));
  ASSERT_EQ(t.skip, LineSkip::None);
  const TradeRecord& r = t.record;
  EXPECT_EQ(r.kind, TradeKind::Equity);
  EXPECT_EQ(r.symbol, "ACC");
  EXPECT_EQ(r.expiry, "");
  EXPECT_EQ(r.TradeNo, 501);
  EXPECT_EQ(r.QTY, -25);
  EXPECT_DOUBLE_EQ(r.Price, 812.4);
  EXPECT_EQ(r.Timed, "05/01/2009 11:00:05");
  EXPECT_EQ(r.Dated, "05/01/2009");
  EXPECT_EQ(r.TradeNo2, "9000123");
  EXPECT_EQ(r.OptionType, "");
  EXPECT_DOUBLE_EQ(r.Strike, 0);
}

// Three fields are too few to reach field 4, which decides the layout. With four, "1,2,3,4" is
// taken as derivatives and is then Incomplete. Surplus fields do no harm.
TEST(TradeRecord, LinesThatAreNoTrade) {
  const struct {
    std::string text;
    LineSkip skip;
  } cases[] = {
      {"", LineSkip::TooFewFields},
      {"1001,X,FUTIDX", LineSkip::TooFewFields},
      {"1,2,3,4", LineSkip::Incomplete},
      {derivatives({}, 23), LineSkip::Incomplete},
      {equity({}, 21), LineSkip::Incomplete},
      // Only an exact "EQ" is equity; anything else needs the derivatives' 24 fields.
      {equity({{4, "EQ "}}), LineSkip::Incomplete},
      {equity({{4, "eq"}}), LineSkip::Incomplete},
      {derivatives({}, 24), LineSkip::None},
      {equity({}, 22), LineSkip::None},
      {equity({}, 40), LineSkip::None},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadTradeRecord(c.text).skip, c.skip) << c.text;
}

// The instrument is compared exactly, so a leading blank or a small letter makes it Other. The
// buy/sell code is read as a number instead: " 2 " and "2.0" both mean a sale, and whatever is
// neither 1 nor 2 gives sign 0.
TEST(TradeRecord, InstrumentTypeAndBuySellCode) {
  const struct {
    std::string instrument;
    TradeKind kind;
  } kinds[] = {{"FUTIDX", TradeKind::Future}, {"FUTSTK", TradeKind::Future},
               {"OPTSTK", TradeKind::Option}, {"OPTIDX", TradeKind::Option},
               {"fUTIDX", TradeKind::Other},  {" FUTIDX", TradeKind::Other},
               {"FU", TradeKind::Other},      {"", TradeKind::Other}};
  for (const auto& k : kinds) {
    // The strike of 100 keeps the option rows free of a defect of their own, since an option
    // without a strike is defective.
    EXPECT_EQ(ReadTradeRecord(derivatives({{3, k.instrument}, {6, "100"}})).record.kind, k.kind)
        << k.instrument;
  }
  const struct {
    std::string code;
    int sign;
  } codes[] = {{"1", 1}, {"2", -1}, {" 2 ", -1}, {"2.0", -1}, {"3", 0},
               {"0", 0}, {"B", 0},  {"", 0},     {"-1", 0}};
  for (const auto& c : codes) {
    const TradeRecord r = ReadTradeRecord(derivatives({{14, c.code}})).record;
    EXPECT_EQ(r.sign, c.sign) << c.code;
    // The quantity is compared only for a known sign: code 2 must give 50 * -1 = -50.
    if (c.sign != 0) {
      EXPECT_EQ(r.QTY, 50 * c.sign) << c.code;
    }
  }
}

// Each row changes the default purchase of 50 futures in one or two fields. The rows come in pairs
// around a limit where there is one: 2147483647 is the largest 32-bit number and reads, one more
// does not.
TEST(TradeRecord, UnreadableNumbersAndDates) {
  const struct {
    std::map<size_t, std::string> over;
    RecordDefect defect;
  } cases[] = {
      {{{1, "T1001"}}, RecordDefect::NotANumber},
      {{{1, "2147483648"}}, RecordDefect::NotANumber},  // beyond 32 bits
      {{{1, "2147483647"}}, RecordDefect::None},
      {{{15, ""}}, RecordDefect::NotANumber},
      {{{15, "5e9"}}, RecordDefect::NotANumber},
      {{{16, "28 50"}}, RecordDefect::NotANumber},
      {{{16, "1e999"}}, RecordDefect::NotANumber},
      {{{3, "OPTIDX"}, {6, ""}}, RecordDefect::NotANumber},  // an option needs its strike
      {{{3, "FUTIDX"}, {6, ""}}, RecordDefect::None},        // a future does not
      {{{22, "2009-01-05 10:15:32"}}, RecordDefect::NotADate},
      {{{22, "31/02/2009 10:15:32"}}, RecordDefect::NotADate},
      {{{22, " 05/01/2009 10:15:32"}}, RecordDefect::NotADate},
      {{{22, ""}}, RecordDefect::NotADate},
      {{{22, "05/01/2009"}}, RecordDefect::None},
      // Numbers no exchange trade carries: -1 would book as a reversal, 0 as a manual trade, a
      // negative quantity would turn a purchase into a sale.
      {{{1, "0"}}, RecordDefect::OutOfRange},
      {{{1, "-1"}}, RecordDefect::OutOfRange},
      {{{15, "0"}}, RecordDefect::OutOfRange},
      {{{15, "-50"}}, RecordDefect::OutOfRange},
      {{{15, "-50"}, {14, "2"}}, RecordDefect::OutOfRange},
      {{{16, "0"}}, RecordDefect::OutOfRange},
      {{{16, "-5"}}, RecordDefect::OutOfRange},
      {{{3, "OPTIDX"}, {6, "-100"}}, RecordDefect::OutOfRange},
      {{{3, "OPTIDX"}, {6, "0"}}, RecordDefect::OutOfRange},
      {{{3, "FUTIDX"}, {6, "0"}}, RecordDefect::None},
  };
  for (const auto& c : cases) {
    const TradeLine t = ReadTradeRecord(derivatives(c.over));
    // A defective record is still a trade line; the problem is reported in the record and not by
    // skipping the line.
    ASSERT_EQ(t.skip, LineSkip::None);
    EXPECT_EQ(t.record.defect, c.defect) << derivatives(c.over);
  }
  // The sheet can still be told from a defective record.
  const TradeRecord r = ReadTradeRecord(derivatives({{15, "lots"}})).record;
  EXPECT_EQ(r.symbol, "NIFTY");
  EXPECT_EQ(r.expiry, "29/01/2009");
  // A fractional quantity is booked as the nearest whole number, halves to even.
  EXPECT_EQ(ReadTradeRecord(derivatives({{15, "50.5"}})).record.QTY, 50);
  // 51.5 goes up to the even 52 and is then negated by code 2. The case before tells this from
  // rounding halves up, which would give 51 for 50.5; this one tells it from cutting off the
  // fraction.
  EXPECT_EQ(ReadTradeRecord(derivatives({{15, "51.5"}, {14, "2"}})).record.QTY, -52);
}

// The month must be a known name in capitals. An unknown one leaves its place empty between the
// slashes, and an empty text gives just the slashes, so the function itself signals no failure.
TEST(TradeRecord, ExpiryTextToDate) {
  const struct {
    const char* text;
    const char* date;
  } cases[] = {{"29JAN2009", "29/01/2009"}, {"05MAR2009", "05/03/2009"},
               {"31DEC2008", "31/12/2008"}, {"05ABC2009", "05//2009"},
               {"29Jan2009", "29//2009"},   {"", "//"}};
  for (const auto& c : cases) EXPECT_EQ(ExpiryTextToDate(c.text), c.date) << c.text;
  // An unknown month is noticed here, when the converted text is read as a date.
  EXPECT_FALSE(TradeDateOf("29//2009"));
}

}  // namespace
}  // namespace quillon
