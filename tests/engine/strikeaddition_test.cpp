/*
 * Checks how strikes are added to an options sheet, against a fresh test installation for each
 * test or case. A sheet is built through CreateNewSheet, a request then goes through AddStrikes,
 * and the outcome is compared both with what the call reports and with rows read back by SQL from
 * Sheets and TempSheets. A request carries the bound shown to the user, which has to agree with
 * the sheet's present one, so the sheet must exist first and each successful add moves the bound.
 * The ladder arithmetic is also tested alone, without a database.
 */
#include "strikeaddition.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "sheetcreation.h"
#include "testdb.h"

namespace quillon {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// A sheet with strikes middle - below x step ... middle + above x step.
void makeSheet(Database& db, const std::string& symbol, const std::string& month3,
               const std::string& middle, const std::string& below, const std::string& above,
               const std::string& step, unsigned expiryMonth = 1) {
  NewSheetInput in;
  in.key = symbol + month3;
  in.symbol = symbol;
  in.name = in.key + "2007";
  in.middle = middle;
  in.below = below;
  in.above = above;
  in.priceDiff = step;
  in.intRate = "10";
  in.expiry = LastThursday(Date{year{2007}, month{expiryMonth}, day{1}});
  // ASSERT returns only from this helper, so after a failed creation the calling test runs on
  // without its sheet.
  ASSERT_FALSE(CreateNewSheet(db, in, Date{year{2007}, month{1}, day{15}}).has_value());
}

std::vector<double> strikes(Database& db, const std::string& table, const std::string& key,
                            const std::string& cp) {
  // A table name cannot be a bound parameter, so it is joined into the text; the key and option
  // type are bound. The order matters to callers that take back() as the highest strike or compare
  // whole lists.
  SQLite::Statement st(
      db.sql(), "SELECT Strike FROM [" + table + "] WHERE Sheet = ? AND C_P = ? ORDER BY Strike");
  st.bind(1, key);
  st.bind(2, cp);
  std::vector<double> out;
  while (st.executeStep()) out.push_back(st.getColumn(0).getDouble());
  return out;
}

int64_t rowCount(Database& db) {
  // One sum over both tables: an unchanged total shows that neither copy gained rows, provided the
  // other lost none.
  SQLite::Statement st(db.sql(),
                       "SELECT (SELECT COUNT(*) FROM Sheets) + (SELECT COUNT(*) FROM TempSheets)");
  st.executeStep();
  return st.getColumn(0).getInt64();
}

// The default key and bounds fit the sheet made from middle 3500 with 10 steps of 10 either way,
// 3400 to 3600. Numbers stay text, as typed, so that bad input can be passed too.
AddStrikeInput request(const std::string& n, const std::string& step, AddSide side,
                       const std::string& key = "RELIANCEJAN", const std::string& hi = "3600",
                       const std::string& lo = "3400") {
  AddStrikeInput in;
  in.strikes = n;
  in.priceDiff = step;
  in.side = side;
  in.shownHighest = hi;
  in.shownLowest = lo;
  in.activeKey = key;
  return in;
}

TEST(AddStrikes, AddsRunsAboveTheHighestOrBelowTheLowestIntoBothCopies) {
  const struct {
    AddStrikeInput in;
    // In rising order even for a run below the lowest strike.
    std::vector<double> added;
  } cases[] = {
      {request("5", "10", AddSide::Above), {3610, 3620, 3630, 3640, 3650}},
      {request("3", "10", AddSide::Below), {3370, 3380, 3390}},
      {request("1", "10", AddSide::Above), {3610}},
      {request("2", "2.5", AddSide::Above), {3602.5, 3605}},
      {request("1.5", "10", AddSide::Below), {3380, 3390}},  // 1.5 strikes round to 2
      {request(" 2 ", "10", AddSide::Above, " reliancejan "), {3610, 3620}},
  };
  for (const auto& c : cases) {
    // Each case needs its own installation: a strike added above would raise the highest past 3600
    // and the next request would be refused.
    test::TestInstallation t;
    makeSheet(t.db, "RELIANCE", "JAN", "3500", "10", "10", "10");
    const auto before = rowCount(t.db);
    const auto out = AddStrikes(t.db, c.in);
    ASSERT_FALSE(out.refusedAt.has_value()) << out.message;
    EXPECT_EQ(out.added, c.added);
    // A strike takes four rows, CE and PE in each of the two tables, so five strikes add 20.
    EXPECT_EQ(rowCount(t.db), before + 4 * static_cast<int64_t>(c.added.size()));
    for (const char* table : {"Sheets", "TempSheets"}) {
      for (const char* cp : {"CE", "PE"}) {
        const auto got = strikes(t.db, table, "RELIANCEJAN", cp);
        // The sheet starts with 10 + 1 + 10 = 21 strikes; five more make 26 for each option type
        // and table.
        EXPECT_EQ(got.size(), 21 + c.added.size()) << table << cp;
        for (double s : c.added) {
          EXPECT_EQ(std::count(got.begin(), got.end(), s), 1) << table << cp << " " << s;
        }
      }
    }
  }
}

TEST(AddStrikes, RefusesBadBoxesAndABoundThatNoLongerMatches) {
  test::TestInstallation t;
  makeSheet(t.db, "RELIANCE", "JAN", "3500", "10", "10", "10");
  makeSheet(t.db, "INFY", "JAN", "2000", "5", "5", "20");
  const struct {
    AddStrikeInput in;
    // None is still a refusal, one not tied to a box; success is the empty optional.
    std::optional<AddStrikeField> field;
    std::string message;
  } cases[] = {
      {request("0", "10", AddSide::Above), AddStrikeField::Strikes, "Strikes! Invalid"},
      {request("0.4", "10", AddSide::Above), AddStrikeField::Strikes, "Strikes! Invalid"},
      {request("ten", "10", AddSide::Above), AddStrikeField::Strikes, "Strikes! Invalid"},
      {request("1e12", "10", AddSide::Above), AddStrikeField::Strikes, "Strikes! Invalid"},
      {request("5", "0", AddSide::Above), AddStrikeField::PriceDiff, "Price Diff! Invalid"},
      {request("5", "-10", AddSide::Below), AddStrikeField::PriceDiff, "Price Diff! Invalid"},
      {request("5", "10", AddSide::Above, ""), AddStrikeField::None, "Load a Sheet First"},
      // The list shows INFYJAN's bounds while RELIANCEJAN is the active sheet.
      {request("5", "10", AddSide::Above, "RELIANCEJAN", "2100", "1900"), AddStrikeField::None,
       "Max Strike is 3600Not 2100"},
      {request("5", "10", AddSide::Below, "RELIANCEJAN", "2100", "1900"), AddStrikeField::None,
       "Min Strike is 3400Not 1900"},
      {request("5", "10", AddSide::Above, "NOSUCHJAN"), AddStrikeField::None,
       "Max Strike is Not 3600"},
  };
  // All cases share one database, which works only while refusals write nothing.
  const auto before = rowCount(t.db);
  for (const auto& c : cases) {
    const auto out = AddStrikes(t.db, c.in);
    EXPECT_EQ(out.refusedAt, c.field) << c.message;
    EXPECT_EQ(out.message, c.message);
    EXPECT_TRUE(out.added.empty());
  }
  EXPECT_EQ(rowCount(t.db), before);
}

TEST(AddStrikes, ASecondAddWithTheOldBoundShownIsRefused) {
  test::TestInstallation t;
  makeSheet(t.db, "RELIANCE", "JAN", "3500", "10", "10", "10");
  ASSERT_EQ(AddStrikes(t.db, request("5", "10", AddSide::Above)).added.size(), 5u);
  // The first add raised the highest strike to 3650, but this request still shows 3600.
  const auto out = AddStrikes(t.db, request("5", "10", AddSide::Above));
  EXPECT_EQ(out.message, "Max Strike is 3650Not 3600");
  EXPECT_EQ(strikes(t.db, "TempSheets", "RELIANCEJAN", "CE").back(), 3650);
}

TEST(AddStrikes, BelowNearZeroAddsOnlyNewStrikesAboveZero) {
  test::TestInstallation t;
  // Strikes 30 to 60: five more below would reach -20.
  makeSheet(t.db, "INFY", "JAN", "40", "1", "2", "10");
  auto out = AddStrikes(t.db, request("5", "10", AddSide::Below, "INFYJAN", "60", "30"));
  ASSERT_FALSE(out.refusedAt.has_value());
  // Of 20, 10, 0, -10 and -20 only the two above zero remain.
  EXPECT_EQ(out.added, (std::vector<double>{10, 20}));
  // Now the lowest strike is one step: nothing fits below it.
  out = AddStrikes(t.db, request("3", "10", AddSide::Below, "INFYJAN", "60", "10"));
  // Having nothing to add counts as success, so an empty list alone does not mean refusal.
  ASSERT_FALSE(out.refusedAt.has_value());
  EXPECT_TRUE(out.added.empty());
  EXPECT_EQ(strikes(t.db, "Sheets", "INFYJAN", "PE"),
            (std::vector<double>{10, 20, 30, 40, 50, 60}));
}

TEST(StrikesToAdd, NeverRepeatsAStrikeNorCrossesZeroOrTheBound) {
  // Lowest, then highest. With step 0.004 above 100, the values 100.004, 100.008 and 100.012 round
  // to 100.00, 100.01 and 100.01, which leaves one new strike.
  const StrikeBounds b{25, 100};
  // A strike the sheet has already (posted into the working copy between the ladder's steps).
  EXPECT_EQ(StrikesToAdd(b, 3, 5, AddSide::Below, {25, 15, 100}), (std::vector<double>{10, 20}));
  // 25 - 3 x 10 < 0: from one step up to one step below the bound.
  EXPECT_EQ(StrikesToAdd(b, 3, 10, AddSide::Below, {25, 100}), (std::vector<double>{10}));
  // A step finer than the two stored decimals rounds onto the bound and onto itself.
  EXPECT_EQ(StrikesToAdd(b, 3, 0.004, AddSide::Above, {25, 100}), (std::vector<double>{100.01}));
  // The first candidate is one step, 10, already past 5 - 10 = -5, so the run is empty.
  EXPECT_TRUE(StrikesToAdd({5, 5}, 2, 10, AddSide::Below, {5}).empty());
}

}  // namespace
}  // namespace quillon
