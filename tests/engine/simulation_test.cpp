#include "simulation.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "numbers.h"
#include "tradebook_support.h"

namespace quillon {
namespace {

// One row of SimMin or TempSim: its 16 columns by name.
using SimRowValues = std::map<std::string, CellValue>;

std::vector<SimRowValues> simRows(Database& db, const std::string& table,
                                  const std::string& sheet = "") {
  SQLite::Statement q(db.sql(), "SELECT * FROM " + bracket(table) +
                                    (sheet.empty() ? std::string(" WHERE ?1 = ''")
                                                   : std::string(" WHERE [Sheet] = ?1")) +
                                    " ORDER BY rowid");
  q.bind(1, sheet);
  const RowSet rows = readRowSet(q);
  std::vector<SimRowValues> out;
  for (const auto& r : rows.rows) {
    SimRowValues v;
    for (size_t c = 0; c < rows.columns.size(); ++c) v[rows.columns[c]] = r[c];
    out.push_back(std::move(v));
  }
  return out;
}

double num(const SimRowValues& row, const std::string& column) {
  return cellNumber(row.at(column));
}

// Every value of a table as text, rows in stored order: to see that a failed run changed nothing.
std::string dump(Database& db, const std::string& table) {
  std::string out;
  for (const SimRowValues& row : simRows(db, table)) {
    for (const auto& [column, value] : row) out += column + "=" + cellText(value) + " ";
    out += "\n";
  }
  return out;
}

struct SimBook : test::TradeBook {
  // A sheet of one symbol with its valuation inputs; every other number 0.
  void sheet(const std::string& key, const std::string& symbol, double market, double days,
             double priceDiff = 10) {
    addSheet(key, symbol, "20070125");
    setSheetValue(key, "Market", market);
    setSheetValue(key, "Days", days);
    setSheetValue(key, "PriceDiff", priceDiff);
  }
  // An open option row: the strike's two rows are added when the strike is new.
  void option(const std::string& key, double strike, const std::string& type, double units,
              double iv) {
    if (strikeRow(key, strike, type).count == 0) addStrike(key, strike);
    setStrikeRow(key, strike, type, units, 0);
    SQLite::Statement q(db.sql(),
                        "UPDATE [TempSheets] SET [IV] = ? WHERE [Sheet] = ? AND [Strike] = ? AND "
                        "[C_P] = ?");
    q.bind(1, iv);
    q.bind(2, key);
    q.bind(3, strike);
    q.bind(4, type);
    q.exec();
  }
  void manual(const std::string& scope, int32_t centre, int32_t step, int32_t above,
              int32_t below) {
    FillSimMin(state, scope, centre, step, above, below, "MANUAL");
  }
};

// One expected value: the column of the row at a level.
struct Expect {
  int32_t market;
  const char* column;
  double value;
};

struct SimCase {
  const char* name;
  std::function<void(SimBook&)> setUp;
  std::function<void(SimBook&)> run;
  const char* key;  // whose rows are checked
  size_t rows;
  int32_t lowest;
  int32_t highest;
  std::vector<Expect> values;
  std::function<void(SimBook&, const std::vector<SimRowValues>&)> check = nullptr;
};

// TempSim's rows as they should be: SimMin's, by sheet and level.
std::vector<std::string> bySheetAndMarket(Database& db, const std::string& table) {
  std::vector<std::pair<std::pair<std::string, double>, std::string>> rows;
  for (const SimRowValues& row : simRows(db, table)) {
    std::string text;
    for (const auto& [column, value] : row) text += column + "=" + cellText(value) + " ";
    rows.push_back({{cellText(row.at("Sheet")), num(row, "Market")}, text});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.second);
  return out;
}

TEST(FillSimMin, LevelsAndValuesOfTheCasesThatMatter) {
  const std::vector<SimCase> cases = {
      // 2437 is cut towards zero to 2430; 10 levels of 10 each side: 2330 .. 2530.
      {"centre cut to a multiple of ten",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2437, 10);
         b.option("NIFTYJAN", 2400, "CE", 1, 20);
       },
       [](SimBook& b) { b.manual("NIFTYJAN", 2437, 10, 10, 10); },
       "NIFTYJAN",
       21,
       2330,
       2530,
       {}},
      // A negative centre is cut towards zero too: -7 gives 0; one level each side, 5 apart.
      {"negative centre cut towards zero",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2400, 10);
         b.option("NIFTYJAN", 2400, "CE", 1, 20);
       },
       [](SimBook& b) { b.manual("NIFTYJAN", -7, 5, 1, 1); },
       "NIFTYJAN",
       3,
       -5,
       5,
       {}},
      // AUTO: the market 2412.5 rounds (half to even) to 2412, cut to 2410; 20 steps of 50 each
      // side: 1410 .. 3410. The four numbers are ignored.
      {"AUTO from the sheet's market and step",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2412.5, 10, 50);
         b.option("NIFTYJAN", 2400, "CE", 1, 20);
       },
       [](SimBook& b) { FillSimMin(b.state, "NIFTYJAN", 9999, 1, 3, 3, " auto "); },
       "NIFTYJAN",
       41,
       1410,
       3410,
       {}},
      // 150 levels below 2400 would start at 900; only the first 100 are written: 900 .. 1890.
      {"at most 100 levels, from the lowest",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2400, 10);
         b.option("NIFTYJAN", 2400, "CE", 1, 20);
       },
       [](SimBook& b) { b.manual("NIFTYJAN", 2400, 10, 10, 150); },
       "NIFTYJAN",
       100,
       900,
       1890,
       {}},
      // Futures 100 @ 2400 at 2450: (2450 - 2400) x 100 = 5000. The call of 3 units on 2450 is at
      // the money: at expiry worth 0 with delta 0.5 each, D_Expiry 1.5, DN_Expiry
      // -(100 + 0 + whole(1.5) = 2) = -102.
      {"futures, equity and an at-the-money call at expiry",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2450, 10);
         b.setSheetValue("NIFTYJAN", "Future", 100);
         b.setSheetValue("NIFTYJAN", "Traded", 2400);
         b.option("NIFTYJAN", 2450, "CE", 3, 20);
       },
       [](SimBook& b) { b.manual("NIFTYJAN", 2450, 10, 0, 0); },
       "NIFTYJAN",
       1,
       2450,
       2450,
       {{2450, "Expiry", 5000},
        {2450, "D_Expiry", 1.5},
        {2450, "DN_Expiry", -102},
        {2450, "G_Expiry", 0},
        {2450, "T_Expiry", 0},
        {2450, "V_Expiry", 0},
        {2450, "R_Expiry", 0}}},
      // A long call and a short put on 2400 at one volatility and no interest are a future: at
      // 2450 the pair is worth 2450 - 2400 = 50 (each price to two decimals, so within 0.01) and
      // its delta is exactly 1; today and at expiry alike. Realised 300 and a premium of -120
      // are added: 50 + 300 - 120 = 230. DN = -(0 + 0 + 1) = -1.
      {"a synthetic future today and at expiry",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2450, 10);
         b.setSheetValue("NIFTYJAN", "CallR", 300);
         b.setSheetValue("NIFTYJAN", "Prim", -120);
         b.option("NIFTYJAN", 2400, "CE", 1, 20);
         b.option("NIFTYJAN", 2400, "PE", -1, 20);
       },
       [](SimBook& b) { b.manual("NIFTYJAN", 2450, 50, 1, 0); },
       "NIFTYJAN",
       2,
       2450,
       2500,
       {{2450, "Today", 230},
        {2450, "D_Today", 1},
        {2450, "DN_Today", -1},
        {2450, "Expiry", 230},
        {2450, "DN_Expiry", -1},
        {2450, "D_Expiry", 1},
        // At 2500: 100 + 300 - 120.
        {2500, "Today", 280},
        {2500, "Expiry", 280}}},
      // A fractional AUTO step: 2400 is the centre, 12.5 apart, 2150 .. 2650; the levels are
      // priced as they are and held rounded, halves to even: 2162.5 -> 2162, 2187.5 -> 2188.
      // A deep call on 2000 at no volatility and no interest, 2 units, is worth 2 x (L - 2000)
      // at the true level: at 2162.5, 325 -> Today 325 in the row held as 2162.
      {"fractional AUTO levels held rounded",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2400, 0, 12.5);
         b.option("NIFTYJAN", 2000, "CE", 2, 0);
       },
       [](SimBook& b) { FillSimMin(b.state, "NIFTYJAN", 0, 0, 0, 0, "AUTO"); },
       "NIFTYJAN",
       41,
       2150,
       2650,
       {{2162, "Today", 325}, {2188, "Today", 375}, {2150, "Expiry", 300}}},
      // No days left: every level is valued as at expiry. At 2400: futures (2400 - 2390) x -30
      // = -300; CE 2350 is 50 in the money, 7 x 50 = 350; the put at the money and the call
      // above are worth nothing: 50. Delta 7 x 1 + (-4) x (-0.5) = 9, DN -(-30 + 9) = 21.
      {"no days left: today is the expiry",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2400, 0);
         b.setSheetValue("NIFTYJAN", "Future", -30);
         b.setSheetValue("NIFTYJAN", "Traded", 2390);
         b.setSheetValue("NIFTYJAN", "IntRate", 8);
         b.option("NIFTYJAN", 2350, "CE", 7, 25);
         b.option("NIFTYJAN", 2400, "PE", -4, 30);
         b.option("NIFTYJAN", 2450, "CE", -5, 22);
       },
       [](SimBook& b) { b.manual("NIFTYJAN", 2400, 25, 6, 6); },
       "NIFTYJAN",
       13,
       2250,
       2550,
       {{2400, "Today", 50}, {2400, "D_Expiry", 9}, {2400, "DN_Today", 21}},
       [](SimBook&, const std::vector<SimRowValues>& rows) {
         for (const auto& r : rows) {
           SCOPED_TRACE(num(r, "Market"));
           EXPECT_EQ(num(r, "Today"), num(r, "Expiry"));
           EXPECT_EQ(num(r, "DN_Today"), num(r, "DN_Expiry"));
           for (const char* greek : {"D", "G", "T", "V", "R"}) {
             EXPECT_EQ(num(r, std::string(greek) + "_Today"),
                       whole(num(r, std::string(greek) + "_Expiry")))
                 << greek;
           }
         }
       }},
      // Futures and no open option: the sheet's rows of the run before go, none are written.
      {"futures without an open option",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2400, 10);
         b.option("NIFTYJAN", 2400, "CE", 1, 20);
         b.manual("NIFTYJAN", 2400, 10, 2, 2);
         b.setSheetValue("NIFTYJAN", "Future", 100);
         b.setStrikeRow("NIFTYJAN", 2400, "CE", 0, 0);
       },
       [](SimBook& b) { b.manual("NIFTYJAN", 2400, 10, 2, 2); },
       "NIFTYJAN",
       0,
       0,
       0,
       {}},
      // Two runs for two sheets, then one for a key that is no sheet (nothing written, the copy
      // made all the same): SimMin and TempSim hold both sheets.
      {"two sheets",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2400, 10);
         b.option("NIFTYJAN", 2400, "CE", 1, 20);
         b.sheet("INFYJAN", "INFY", 2000, 10);
         b.option("INFYJAN", 2000, "PE", -2, 30);
       },
       [](SimBook& b) {
         b.manual("NIFTYJAN", 2400, 10, 1, 1);
         b.manual("INFYJAN", 2000, 20, 1, 1);
         b.manual("NIFTYFEB", 2400, 10, 1, 1);
       },
       "NIFTYJAN",
       3,
       2390,
       2410,
       {},
       [](SimBook& b, const std::vector<SimRowValues>&) {
         const auto infy = simRows(b.db, "SimMin", "INFYJAN");
         ASSERT_EQ(infy.size(), 3u);
         EXPECT_EQ(num(infy.front(), "Market"), 1980);
         EXPECT_EQ(simRows(b.db, "TempSim").size(), 6u);
         EXPECT_EQ(cellText(simRows(b.db, "TempSim").front().at("Sheet")), "INFYJAN");
         // "ALL", blanks and letter case aside, runs every sheet again.
         b.db.exec("DELETE FROM [SimMin]");
         FillSimMin(b.state, "  all ", 2400, 10, 1, 1, "MANUAL");
         EXPECT_EQ(simRows(b.db, "SimMin", "INFYJAN").size(), 3u);
         EXPECT_EQ(simRows(b.db, "TempSim").size(), 6u);
       }},
      // By symbol, two sheets at the same levels. Deep calls on 2000 at no volatility, no
      // interest and no days: worth L - 2000 a unit, delta 1.
      //   NIFTYJAN  futures 100 @ 2400, 2 calls:  100 (L - 2400) + 2 (L - 2000); delta 2
      //   NIFTYFEB  futures -50 @ 2500, -1 call:  -50 (L - 2500) - (L - 2000);   delta -1
      //   at 2300:  -10000 + 600 = -9400;  10000 - 300 = 9700;  sum 300
      //   at 2400:  0 + 800 = 800;         5000 - 400 = 4600;   sum 5400
      //   at 2500:  10000 + 1000 = 11000;  0 - 500 = -500;      sum 10500
      //   DN:       -(100 + 2) = -102;     -(-50 - 1) = 51;     sum -51;  delta sum 1
      // A third sheet with futures and no open option adds nothing; the symbol's rows of an
      // earlier run go, also at a level this run does not reach; the sheets get no rows.
      {"by-symbol sums",
       [](SimBook& b) {
         b.sheet("NIFTYJAN", "NIFTY", 2400, 0);
         b.setSheetValue("NIFTYJAN", "Future", 100);
         b.setSheetValue("NIFTYJAN", "Traded", 2400);
         b.option("NIFTYJAN", 2000, "CE", 2, 0);
         b.sheet("NIFTYFEB", "NIFTY", 2400, 0);
         b.setSheetValue("NIFTYFEB", "Future", -50);
         b.setSheetValue("NIFTYFEB", "Traded", 2500);
         b.option("NIFTYFEB", 2000, "CE", -1, 0);
         b.sheet("NIFTYMAR", "NIFTY", 2400, 0);
         b.setSheetValue("NIFTYMAR", "Future", 999);
         b.db.exec("INSERT INTO [SimMin] ([Market], [Today], [Sheet]) VALUES (9000, 1, 'NIFTY')");
       },
       [](SimBook& b) {
         FillSimMinBySymbol(b.state, "NIFTY", 2400, 100, 1, 1, "MANUAL", "SYMBOL");
       },
       "NIFTY",
       3,
       2300,
       2500,
       {{2300, "Today", 300},
        {2400, "Today", 5400},
        {2500, "Today", 10500},
        {2300, "Expiry", 300},
        {2500, "Expiry", 10500},
        {2400, "D_Today", 1},
        {2400, "D_Expiry", 1},
        {2300, "DN_Today", -51},
        {2500, "DN_Expiry", -51}},
       [](SimBook& b, const std::vector<SimRowValues>&) {
         EXPECT_TRUE(simRows(b.db, "SimMin", "NIFTYJAN").empty());
         EXPECT_EQ(simRows(b.db, "TempSim").size(), 3u);
       }},
  };

  for (const SimCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimBook b;
    c.setUp(b);
    c.run(b);
    const auto rows = simRows(b.db, "SimMin", c.key);
    ASSERT_EQ(rows.size(), c.rows);
    if (!rows.empty()) {
      EXPECT_EQ(num(rows.front(), "Market"), c.lowest);
      EXPECT_EQ(num(rows.back(), "Market"), c.highest);
    }
    for (const Expect& e : c.values) {
      const SimRowValues* at = nullptr;
      for (const auto& r : rows) {
        if (num(r, "Market") == e.market) at = &r;
      }
      ASSERT_NE(at, nullptr) << e.market;
      EXPECT_NEAR(num(*at, e.column), e.value, 1e-9) << e.market << " " << e.column;
    }
    if (c.check) c.check(b, rows);
    EXPECT_EQ(bySheetAndMarket(b.db, "TempSim"), bySheetAndMarket(b.db, "SimMin"));
    EXPECT_EQ(simRows(b.db, "TempSim").size(), simRows(b.db, "SimMin").size());
    std::vector<std::string> tempSim;
    for (const SimRowValues& row : simRows(b.db, "TempSim")) {
      std::string text;
      for (const auto& [column, value] : row) text += column + "=" + cellText(value) + " ";
      tempSim.push_back(text);
    }
    EXPECT_EQ(tempSim, bySheetAndMarket(b.db, "TempSim"));  // stored in that order
    EXPECT_EQ(b.logText(), "");
  }
}

TEST(FillSimMin, AStepNotAboveZeroIsRefusedForThatSheetAlone) {
  SimBook b;
  b.sheet("INFYJAN", "INFY", 2000, 10, 0);  // no step of its own
  b.option("INFYJAN", 2000, "PE", -2, 30);
  b.sheet("NIFTYJAN", "NIFTY", 2400, 10, 50);
  b.option("NIFTYJAN", 2400, "CE", 1, 20);
  b.db.exec("INSERT INTO [SimMin] ([Market], [Sheet]) VALUES (1, 'INFYJAN')");
  FillSimMin(b.state, "ALL", 0, 0, 0, 0, "AUTO");
  EXPECT_TRUE(simRows(b.db, "SimMin", "INFYJAN").empty());
  EXPECT_EQ(simRows(b.db, "SimMin", "NIFTYJAN").size(), 41u);
  EXPECT_NE(b.logText().find("Price step 0 of sheet INFYJAN is not above 0"), std::string::npos)
      << b.logText();
  EXPECT_NE(b.logText().find(" in SIMMIN"), std::string::npos);

  // A manual step of 0 or below ends at once with no rows.
  for (int32_t step : {0, -10}) {
    b.manual("NIFTYJAN", 2400, step, 10, 10);
    EXPECT_TRUE(simRows(b.db, "SimMin", "NIFTYJAN").empty()) << step;
  }
  EXPECT_EQ(simRows(b.db, "TempSim").size(), 0u);
}

TEST(FillSimMin, AFailurePartWayLeavesBothTablesAsTheyWere) {
  struct Injection {
    const char* name;
    std::function<void(SimBook&)> arm;
  };
  const std::vector<Injection> injections = {
      // The last sheet's futures result leaves the 32-bit range: 3,000,000 x (990 - 0).
      {"overflow in the last sheet",
       [](SimBook& b) {
         b.option("INFYFEB", 1000, "PE", 1, 20);
         b.setSheetValue("INFYFEB", "Future", 3000000);
       }},
      // The copy into TempSim, the run's last statement, fails.
      {"the copy into TempSim fails",
       [](SimBook& b) {
         b.db.exec(
             "CREATE TRIGGER [fail_copy] BEFORE INSERT ON [TempSim] BEGIN SELECT "
             "RAISE(ABORT, 'disk full'); END");
       }},
  };
  for (const Injection& injection : injections) {
    SCOPED_TRACE(injection.name);
    SimBook b;
    b.sheet("INFYJAN", "INFY", 1000, 10);
    b.option("INFYJAN", 1000, "CE", 1, 20);
    b.sheet("NIFTYJAN", "NIFTY", 1000, 10);
    b.option("NIFTYJAN", 1000, "CE", 1, 20);
    b.addSheet("INFYFEB", "INFY", "20070222");
    FillSimMin(b.state, "ALL", 1000, 10, 1, 1, "MANUAL");
    FillSimMinBySymbol(b.state, "INFY", 1000, 10, 2, 2, "MANUAL", "SYMBOL");
    const std::string simBefore = dump(b.db, "SimMin");
    const std::string tempBefore = dump(b.db, "TempSim");
    ASSERT_EQ(simRows(b.db, "SimMin").size(), 3u + 3u + 5u);

    injection.arm(b);
    b.setSheetValue("INFYJAN", "Future", 7);  // would change INFYJAN's rows
    FillSimMin(b.state, "ALL", 1000, 10, 1, 1, "MANUAL");
    EXPECT_EQ(dump(b.db, "SimMin"), simBefore);
    EXPECT_EQ(dump(b.db, "TempSim"), tempBefore);
    EXPECT_NE(b.logText().find(" in SIMMIN"), std::string::npos) << b.logText();
    FillSimMinBySymbol(b.state, "INFY", 1000, 20, 2, 2, "MANUAL", "SYMBOL");
    EXPECT_EQ(dump(b.db, "SimMin"), simBefore);
    EXPECT_EQ(dump(b.db, "TempSim"), tempBefore);
  }
}

TEST(FillSimMin, ARowThatCannotBePricedAddsNothingAndIsReported) {
  SimBook b;
  b.sheet("NIFTYJAN", "NIFTY", 2400, 0);
  b.option("NIFTYJAN", 2300, "CE", 2, 20);  // 2 x 100 at 2400
  // A row whose type is neither a call nor a put.
  b.db.exec(
      "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [IV], [Sheet]) VALUES (2300, 'XE', 5, "
      "20, 'NIFTYJAN')");
  b.manual("NIFTYJAN", 2400, 10, 0, 0);
  const auto rows = simRows(b.db, "SimMin", "NIFTYJAN");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(num(rows[0], "Today"), 200);
  EXPECT_EQ(num(rows[0], "D_Expiry"), 2);
  EXPECT_EQ(b.app.status[2], "Invalid Option Pricing");
}

TEST(FillSimMinBySymbol, ASymbolWithoutSheetsIsAFailureThatChangesNothing) {
  SimBook b;
  b.sheet("NIFTYJAN", "NIFTY", 2400, 0);
  b.option("NIFTYJAN", 2000, "CE", 2, 0);
  FillSimMinBySymbol(b.state, "NIFTY", 2400, 100, 1, 1, "MANUAL", "SYMBOL");
  const std::string before = dump(b.db, "SimMin");
  const std::string tempBefore = dump(b.db, "TempSim");
  ASSERT_NE(before, "");
  FillSimMinBySymbol(b.state, "TCS", 2400, 100, 1, 1, "MANUAL", "SYMBOL");
  EXPECT_EQ(dump(b.db, "SimMin"), before);
  EXPECT_EQ(dump(b.db, "TempSim"), tempBefore);
  EXPECT_NE(b.logText().find(" in SIMMINSYM"), std::string::npos) << b.logText();
}

TEST(Simulation, ChartColumnsAndTheWindowsReads) {
  EXPECT_EQ(SimulationChartColumns("Balance"),
            (std::vector<std::string>{"Today", "DN_Today", "Expiry", "DN_Expiry"}));
  EXPECT_EQ(SimulationChartColumns("DNeutral"), SimulationChartColumns("Balance"));
  EXPECT_EQ(SimulationChartColumns("Vega"),
            (std::vector<std::string>{"Today", "V_Today", "Expiry", "V_Expiry"}));
  EXPECT_EQ(SimulationChartColumns("All").size(), 14u);

  SimBook b;
  b.sheet("NIFTYJAN", "NIFTY", 2437.5, 10, 25);  // whole(2437.5) = 2438 -> 2430
  b.setSheetValue("NIFTYJAN", "Below", 5);
  b.setSheetValue("NIFTYJAN", "Above", 15);
  b.sheet("INFYJAN", "INFY", 1995, 10);
  b.sheet("INFYFEB", "INFY", 2000, 10);
  const auto d = SimulationDefaultsOf(b.db, "NIFTYJAN", false);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->middle, 2430);
  EXPECT_EQ(d->priceDiff, 25);
  EXPECT_EQ(d->below, 5);
  EXPECT_EQ(d->above, 15);
  EXPECT_FALSE(SimulationDefaultsOf(b.db, "NIFTYFEB", false));
  EXPECT_TRUE(SimulationDefaultsOf(b.db, "INFY", true));
  EXPECT_EQ(SheetSymbols(b.db), (std::vector<std::string>{"INFY", "NIFTY"}));

  b.option("NIFTYJAN", 2400, "CE", 1, 20);
  b.manual("NIFTYJAN", 2400, 10, 1, 1);
  const RowSet rows = SimulationRows(b.db, "NIFTYJAN", "Gamma");
  EXPECT_EQ(rows.columns,
            (std::vector<std::string>{"Market", "Today", "G_Today", "Expiry", "G_Expiry"}));
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.text(0, 0), "2390");
}

}  // namespace
}  // namespace quillon
