/*
 * Checks the making of a new sheet from the typed boxes to the stored rows. The first tests take
 * the pure steps alone: the strike ladder, the expiry date, the box checks and the symbol and key
 * rules. The later ones run the whole creation against a test database and read the tables back
 * with the small query helpers. They start from one valid input and change what the case needs, so
 * a refusal or a differing value can be traced to that change.
 */
#include "sheetcreation.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <utility>

#include "sheetkey.h"
#include "testdb.h"

namespace quillon {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

Date ymd(int y, unsigned m, unsigned d) { return Date{year{y}, month{m}, day{d}}; }

// The valid input the other cases vary, each box as typed text. Ten steps of 10 either side of
// 3500 run from 3400 to 3600, which is 21 strikes, and a call and a put for each make the 42 rows
// the tests expect per table.
NewSheetInput niftyJan() {
  NewSheetInput in;
  in.key = "NIFTYJAN";
  in.symbol = "NIFTY";
  in.name = "NIFTYJAN2007";
  in.middle = "3500";
  in.below = "10";
  in.above = "10";
  in.priceDiff = "10";
  in.intRate = "0";
  in.expiry = ymd(2007, 1, 25);
  return in;
}

// Gives the first column of the first row as a whole number, so it also serves to read a single
// value such as Market. The query must return a row.
int64_t count(Database& db, const std::string& sql) {
  SQLite::Statement st(db.sql(), sql);
  st.executeStep();
  return st.getColumn(0).getInt64();
}

// A table name cannot be a bound parameter, so it is joined into the SQL and has to be one of the
// tests' own constants; the key is bound.
int64_t rowsOf(Database& db, const std::string& table, const std::string& key) {
  SQLite::Statement st(db.sql(), "SELECT COUNT(*) FROM [" + table + "] WHERE Sheet = ?");
  st.bind(1, key);
  st.executeStep();
  return st.getColumn(0).getInt64();
}

// Ordered by rowid, not by strike, so that the result shows the order in which the ladder was
// written.
std::vector<double> strikesOf(Database& db, const std::string& table, const std::string& key,
                              const std::string& cp) {
  SQLite::Statement st(
      db.sql(), "SELECT Strike FROM [" + table + "] WHERE Sheet = ? AND C_P = ? ORDER BY rowid");
  st.bind(1, key);
  st.bind(2, cp);
  std::vector<double> out;
  while (st.executeStep()) out.push_back(st.getColumn(0).getDouble());
  return out;
}

std::vector<double> steps(double from, double to, double step) {
  std::vector<double> out;
  // The small allowance keeps the last strike when repeated adding of a fractional step lands a
  // hair above the end.
  for (double s = from; s <= to + 1e-9; s += step) out.push_back(s);
  return out;
}

// The number of steps is rounded, so the ladder can end beyond the requested top: a middle of 35
// with 5 steps of 10 above asks for 85 but runs to 90, while 45 asks for 95 and stops at 90. With
// a middle of 2 the bottom of -8 is raised to 10, the top is 12, and 0.2 of a step rounds to none.
TEST(StrikeLadder, RunsFromBelowTheMiddleToAboveItWithTheFloorAtOneStep) {
  const struct {
    double middle;
    int32_t below, above;
    double step;
    std::vector<double> strikes;
  } cases[] = {
      {3500, 10, 10, 10, steps(3400, 3600, 10)},
      {50, 10, 5, 10, steps(10, 100, 10)},  // lower would be -50: starts at one step
      {35, 10, 5, 10, steps(10, 90, 10)},   // (85 - 10) / 10 = 7.5 rounds to 8 steps
      {45, 10, 5, 10, steps(10, 90, 10)},   // (95 - 10) / 10 = 8.5 rounds to 8 steps
      {100, 1, 1, 2.5, {97.5, 100, 102.5}},
      {10, 1, 1, 0.001, {10}},  // strikes that round onto each other are given once
      {1000.025, 1, 1, 10, {990.02, 1000.02, 1010.02}},  // two decimals, halves to even
      {2, 1, 1, 10, {10}},                               // nothing above the floor but the floor
  };
  for (const auto& c : cases) {
    const auto got = StrikeLadder(c.middle, c.below, c.above, c.step);
    ASSERT_EQ(got.size(), c.strikes.size()) << c.middle << " " << c.step;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.strikes[i]) << c.middle;
  }
}

// The given day only selects the month, so the answer can lie before it: from Friday 29 February
// 2008 it is the 28th. A day that is itself the last Thursday, such as 31 May 2007, is returned
// unchanged.
TEST(LastThursday, IsTheLastThursdayOfTheMonthFromAnyDay) {
  const struct {
    Date from, expiry;
  } cases[] = {
      {ymd(2007, 2, 1), ymd(2007, 2, 22)},   {ymd(2007, 5, 1), ymd(2007, 5, 31)},
      {ymd(2007, 5, 31), ymd(2007, 5, 31)},  {ymd(2007, 1, 15), ymd(2007, 1, 25)},
      {ymd(2008, 12, 1), ymd(2008, 12, 25)}, {ymd(2008, 2, 29), ymd(2008, 2, 28)},
      {ymd(2026, 3, 1), ymd(2026, 3, 26)},
  };
  for (const auto& c : cases) EXPECT_EQ(LastThursday(c.from), c.expiry) << formatDate(c.from);
}

// Each case spoils a valid input and names the box that must be reported. The below box is
// reported as Up and the above box as Down. Counts are judged after rounding, so 0.4 becomes 0 and
// is refused, and 1e12 is refused as more than a 32-bit count can hold.
TEST(NewSheetBoxes, EachBoxIsCheckedInOrderWithItsMessage) {
  const struct {
    void (*edit)(NewSheetInput&);
    NewSheetField field;
    const char* message;
  } cases[] = {
      {[](NewSheetInput& in) { in.key = "  "; }, NewSheetField::Key, "Symbol! Invalid"},
      {[](NewSheetInput& in) { in.key = "123"; }, NewSheetField::Key, "Symbol! Invalid"},
      {[](NewSheetInput& in) { in.name = ""; }, NewSheetField::Name, "Name! Invalid"},
      {[](NewSheetInput& in) { in.name = "2007"; }, NewSheetField::Name, "Name! Invalid"},
      {[](NewSheetInput& in) { in.middle = "0"; }, NewSheetField::Middle, "Middle! Invalid"},
      {[](NewSheetInput& in) { in.middle = "abc"; }, NewSheetField::Middle, "Middle! Invalid"},
      {[](NewSheetInput& in) { in.below = "0.4"; }, NewSheetField::Up, "Up! Invalid"},
      {[](NewSheetInput& in) { in.below = "1e12"; }, NewSheetField::Up, "Up! Invalid"},
      {[](NewSheetInput& in) { in.above = "-3"; }, NewSheetField::Down, "Down! Invalid"},
      {[](NewSheetInput& in) { in.priceDiff = "0"; }, NewSheetField::PriceDiff,
       "Price Diff! Invalid"},
      {[](NewSheetInput& in) { in.intRate = "ten"; }, NewSheetField::IntRate,
       "Interest Rate! Invalid"},
      {[](NewSheetInput& in) {
         in.name = "";
         in.middle = "0";
       },
       NewSheetField::Name, "Name! Invalid"},  // the first failing box wins
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one edit cannot cause the next case's refusal.
    NewSheetInput in = niftyJan();
    c.edit(in);
    const auto refusal = CheckNewSheetBoxes(in);
    ASSERT_TRUE(refusal.has_value()) << c.message;
    EXPECT_EQ(refusal->field, c.field) << c.message;
    EXPECT_EQ(refusal->message, c.message);
  }
}

// When the boxes pass, the parsed numbers come back through the second argument. 0.6 is enough for
// a count of 1, 10.5 goes down to 10 and 11.5 up to 12. A negative interest rate is accepted,
// unlike a negative count.
TEST(NewSheetBoxes, CountsRoundHalvesToEvenAndSignedRatesPass) {
  NewSheetInput in = niftyJan();
  in.below = "0.6";
  in.above = "10.5";
  in.intRate = "-1.5";
  NewSheet s;
  ASSERT_FALSE(CheckNewSheetBoxes(in, &s).has_value());
  EXPECT_EQ(s.below, 1);
  EXPECT_EQ(s.above, 10);
  EXPECT_DOUBLE_EQ(s.intRate, -1.5);
  in.above = "11.5";
  ASSERT_FALSE(CheckNewSheetBoxes(in, &s).has_value());
  EXPECT_EQ(s.above, 12);
}

// The search is case-sensitive: BANKNIFTY contains NIFTY and gets 0, but nifty in small letters
// gets the 10 of an ordinary symbol.
TEST(IndexSymbols, MatchNiftyOrCnxitAnywhereInUpperCase) {
  EXPECT_EQ(defaultInterestRate("NIFTY"), "0");
  EXPECT_EQ(defaultInterestRate("BANKNIFTY"), "0");
  EXPECT_EQ(defaultInterestRate("CNXIT"), "0");
  EXPECT_EQ(defaultInterestRate("nifty"), "10");
  EXPECT_EQ(defaultInterestRate("RELIANCE"), "10");
}

// The last three characters are cut off without checking that they name a month, so ABCD gives A;
// a key of three characters or none gives an empty symbol.
TEST(SheetKeys, TheSymbolIsTheKeyWithoutItsMonth) {
  const std::pair<std::string, std::string> cases[] = {
      {"NIFTYJAN", "NIFTY"}, {"BANKNIFTYDEC", "BANKNIFTY"}, {"ABCD", "A"}, {"JAN", ""}, {"", ""}};
  for (const auto& [key, symbol] : cases) EXPECT_EQ(symbolOfKey(key), symbol) << key;
}

TEST(CreateNewSheet, WritesTheSheetRowAndTheLadderIntoBothCopies) {
  test::TestInstallation t;
  NewSheetInput in = niftyJan();
  // One digit more than is stored: at four decimals the half goes to the even digit, giving
  // 7.1234.
  in.intRate = "7.12345";
  ASSERT_FALSE(CreateNewSheet(t.db, in, ymd(2007, 1, 15)).has_value());

  for (const char* table : {"SheetList", "TempSheetList"}) {
    SQLite::Statement st(t.db.sql(), std::string("SELECT * FROM [") + table + "]");
    ASSERT_TRUE(st.executeStep()) << table;
    ASSERT_EQ(st.getColumnCount(), 44);
    // The columns that get a value of their own; the remaining 33 of the 44 must hold zero.
    std::map<std::string, std::string> expect = {
        {"Sheet", "NIFTYJAN"},    {"Market", "3500"},
        {"Expiry", "25/01/2007"}, {"CreatedOn", "15/01/2007"},
        {"Name", "NIFTYJAN2007"}, {"Below", "10"},
        {"Above", "10"},          {"PriceDiff", "10"},
        {"IntRate", "7.1234"},    {"Symbol", "NIFTY"},
        {"ExpSort", "20070125"},
    };
    for (int c = 0; c < 44; ++c) {
      const std::string name = st.getColumnName(c);
      const auto col = st.getColumn(c);
      auto it = expect.find(name);
      if (it == expect.end()) {
        EXPECT_EQ(col.getDouble(), 0.0) << table << "." << name;
        // A NULL also reads as 0.0, so the check for zero alone would not notice a column left
        // unset.
        EXPECT_FALSE(col.isNull()) << table << "." << name;
      } else if (col.isText()) {
        EXPECT_EQ(col.getString(), it->second) << table << "." << name;
      } else {
        EXPECT_DOUBLE_EQ(col.getDouble(), std::stod(it->second)) << table << "." << name;
      }
    }
    EXPECT_FALSE(st.executeStep());
  }

  const auto ladder = steps(3400, 3600, 10);
  for (const char* table : {"Sheets", "TempSheets"}) {
    EXPECT_EQ(rowsOf(t.db, table, "NIFTYJAN"), 42) << table;
    for (const char* cp : {"CE", "PE"}) {
      const auto got = strikesOf(t.db, table, "NIFTYJAN", cp);
      ASSERT_EQ(got.size(), ladder.size());
      for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], ladder[i]);
    }
    EXPECT_EQ(count(t.db, std::string("SELECT COUNT(*) FROM [") + table +
                              "] WHERE Units <> 0 OR Traded <> 0 OR Price <> 0 OR IV <> 0 OR "
                              "Delta <> 0 OR GNeutral <> 0 OR RVal <> 0"),
              0);
  }
  // Each strike's call and put rows follow each other, lowest strike first.
  SQLite::Statement order(t.db.sql(),
                          "SELECT Strike, C_P FROM [TempSheets] ORDER BY rowid LIMIT 3");
  std::vector<std::string> seen;
  while (order.executeStep()) {
    seen.push_back(order.getColumn(0).getString() + order.getColumn(1).getString());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"3400CE", "3400PE", "3410CE"}));
}

TEST(CreateNewSheet, RefusesAnUnknownSymbolAndAnExistingKeyWritingNothing) {
  test::TestInstallation t;
  ASSERT_FALSE(CreateNewSheet(t.db, niftyJan(), ymd(2007, 1, 15)).has_value());
  const auto before = count(t.db, "SELECT COUNT(*) FROM [TempSheets]");

  NewSheetInput unknown = niftyJan();
  unknown.symbol = "NIFTI";
  // The key changes along with the symbol, so that the refusal cannot come from the sheet that
  // already exists.
  unknown.key = "NIFTIJAN";
  auto r = CreateNewSheet(t.db, unknown, ymd(2007, 1, 15));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message, "Symbol Not Found in ScriptMaster! Invalid");
  EXPECT_EQ(r->field, NewSheetField::Symbol);
  EXPECT_EQ(rowsOf(t.db, "SheetList", "NIFTIJAN"), 0);

  NewSheetInput again = niftyJan();
  again.expiry = ymd(2008, 1, 31);  // another year: the key has none
  again.middle = "4000";
  r = CreateNewSheet(t.db, again, ymd(2007, 1, 15));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message, "Already Exist!NIFTYJAN");
  EXPECT_EQ(r->field, NewSheetField::None);
  EXPECT_EQ(count(t.db, "SELECT COUNT(*) FROM [TempSheets]"), before);
  // Still the first sheet's 3500, not the 4000 of the refused input.
  EXPECT_EQ(count(t.db, "SELECT Market FROM [TempSheetList]"), 3500);
}

// Leaves NIFTYJAN rows in four tables but none in TempSheetList or TempSheets; creation still goes
// ahead, so such rows do not count as an existing sheet. The NIFTYFEB rows are there to show that
// clearing goes by key.
void seedLeftovers(Database& db) {
  db.exec(
      "INSERT INTO [SheetList] (Sheet, Market) VALUES ('NIFTYJAN', 1), ('NIFTYFEB', 2);"
      "INSERT INTO [Sheets] (Strike, C_P, Sheet) VALUES (100, 'CE', 'NIFTYJAN'), "
      "(100, 'CE', 'NIFTYFEB');"
      "INSERT INTO [Track] (Dated, F_O, Units, Sheet) VALUES ('01/01/2007', 'FUT', 5, 'NIFTYJAN'),"
      " ('01/01/2007', 'FUT', 5, 'NIFTYFEB');"
      "INSERT INTO [TempTrack] (Dated, F_O, Units, Sheet) VALUES "
      "('01/01/2007', 'FUT', 5, 'NIFTYJAN');"
      "INSERT INTO [TempSheetList] (Sheet, Market) VALUES ('NIFTYFEB', 2);");
}

TEST(CreateNewSheet, ClearsRowsLeftUnderTheKeyAndNoOthers) {
  test::TestInstallation t;
  seedLeftovers(t.db);
  ASSERT_FALSE(CreateNewSheet(t.db, niftyJan(), ymd(2007, 1, 15)).has_value());
  EXPECT_EQ(count(t.db, "SELECT Market FROM [SheetList] WHERE Sheet = 'NIFTYJAN'"), 3500);
  EXPECT_EQ(rowsOf(t.db, "SheetList", "NIFTYJAN"), 1);
  EXPECT_EQ(rowsOf(t.db, "Sheets", "NIFTYJAN"), 42);
  // Both sheets were seeded with a strike of 100, which the new ladder from 3400 up does not
  // contain, so the one left is NIFTYFEB's.
  EXPECT_EQ(count(t.db, "SELECT COUNT(*) FROM [Sheets] WHERE Strike = 100"), 1);
  EXPECT_EQ(rowsOf(t.db, "Track", "NIFTYJAN"), 0);
  EXPECT_EQ(rowsOf(t.db, "TempTrack", "NIFTYJAN"), 0);
  for (const char* table : {"SheetList", "Sheets", "Track", "TempSheetList"}) {
    EXPECT_EQ(rowsOf(t.db, table, "NIFTYFEB"), 1) << table;
  }
}

// The trigger stops the ladder at 3550, when the strikes from 3400 to 3540 have already gone in.
// The error reaches the caller as an exception, not as a refusal, and both the new rows and the
// deletion of the leftovers are undone.
TEST(CreateNewSheet, AFailingStatementLeavesNoHalfCreatedSheet) {
  test::TestInstallation t;
  seedLeftovers(t.db);
  t.db.exec(
      "CREATE TRIGGER fail_midway BEFORE INSERT ON [TempSheets] WHEN NEW.Strike = 3550 "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  EXPECT_THROW(CreateNewSheet(t.db, niftyJan(), ymd(2007, 1, 15)), std::exception);
  EXPECT_EQ(rowsOf(t.db, "TempSheetList", "NIFTYJAN"), 0);
  EXPECT_EQ(rowsOf(t.db, "Sheets", "NIFTYJAN"), 1);  // the leftover, not deleted either
  EXPECT_EQ(rowsOf(t.db, "TempSheets", "NIFTYJAN"), 0);
  // Market 1 is the seeded row's, which shows the old row itself is back and not a new one with
  // 3500.
  EXPECT_EQ(count(t.db, "SELECT Market FROM [SheetList] WHERE Sheet = 'NIFTYJAN'"), 1);
  EXPECT_EQ(rowsOf(t.db, "Track", "NIFTYJAN"), 1);
  EXPECT_EQ(rowsOf(t.db, "TempTrack", "NIFTYJAN"), 1);

  // The same call now succeeds, so the failed attempt left nothing behind that would make the key
  // count as taken.
  t.db.exec("DROP TRIGGER fail_midway");
  ASSERT_FALSE(CreateNewSheet(t.db, niftyJan(), ymd(2007, 1, 15)).has_value());
  EXPECT_EQ(rowsOf(t.db, "TempSheets", "NIFTYJAN"), 42);
}

}  // namespace
}  // namespace quillon
