/*
 * Runs BuildExpenses against a test database and checks the two things it produces: rows in
 * TempExp and the month totals it returns. The tests set rates, list sheets with addSheet, book
 * trades with addTrade, build, and read the table back with expRows. A row covers a run of
 * neighbouring trades of one sheet on one date, taken in TradeNum order. A build replaces the rows
 * of the one before, so a test that needs earlier rows must copy them first.
 */
#include "expenses.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <vector>

#include "quillonerror.h"
#include "testdb.h"

namespace quillon {
namespace {

using test::TestInstallation;

Date date(int d, unsigned m, int y) {
  return Date{std::chrono::year{y}, std::chrono::month{m},
              std::chrono::day{static_cast<unsigned>(d)}};
}

// Every sheet gets the same ExpSort, so expiry cannot order them; the expected row orders below
// follow the order of the addSheet calls.
void addSheet(Database& db, const std::string& sheet, const std::string& symbol) {
  SQLite::Statement ins(
      db.sql(), "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [ExpSort]) VALUES (?, ?, ?)");
  ins.bind(1, sheet);
  ins.bind(2, symbol);
  ins.bind(3, "20070125");
  ins.exec();
}

// Filled by position in braces, so the field order is part of every addTrade call. Units are
// negative for a sale and positive for a purchase, while unitsCF, the carried units, is given
// positive for both: the carried equity sale further down has units -10 and unitsCF 10.
struct Trade {
  std::string dated;
  std::string fo;
  double strike;
  int units;
  double traded;
  std::string tradeNum;
  int unitsCF;
  std::string sheet;
};

// The INSERT names no columns, so the values must match the number and order of TempTrack's
// columns. The sixth and ninth values are constants, which is why parameter numbers and column
// positions part after the fifth.
void addTrade(Database& db, const Trade& t) {
  SQLite::Statement ins(db.sql(),
                        "INSERT INTO [TempTrack] VALUES (?, ?, ?, ?, ?, 1, ?, ?, 0, ?, ?)");
  ins.bind(1, t.dated);
  ins.bind(2, t.fo);
  ins.bind(3, t.strike);
  ins.bind(4, t.units);
  ins.bind(5, t.traded);
  ins.bind(6, t.tradeNum);
  ins.bind(7, t.dated + " 10:00:00");
  ins.bind(8, t.unitsCF);
  ins.bind(9, t.sheet);
  ins.exec();
}

struct ExpRow {
  std::string dated;
  double BROK, ST, SD, TC, TOC, IPF, STT, TOT;
  std::string sheet;
};

// Reads columns by position, so ExpRow must list its fields in table order. Ordering by rowid
// gives the rows as they were inserted, which lets the tests check the order in which runs were
// written.
std::vector<ExpRow> expRows(Database& db) {
  std::vector<ExpRow> rows;
  SQLite::Statement q(db.sql(), "SELECT * FROM [TempExp] ORDER BY rowid");
  while (q.executeStep()) {
    rows.push_back({q.getColumn(0).getString(), q.getColumn(1).getDouble(),
                    q.getColumn(2).getDouble(), q.getColumn(3).getDouble(),
                    q.getColumn(4).getDouble(), q.getColumn(5).getDouble(),
                    q.getColumn(6).getDouble(), q.getColumn(7).getDouble(),
                    q.getColumn(8).getDouble(), q.getColumn(9).getString()});
  }
  return rows;
}

std::vector<std::string> expDatesAndSheets(Database& db) {
  std::vector<std::string> out;
  for (const auto& r : expRows(db)) out.push_back(r.sheet + " " + r.dated);
  return out;
}

// Each date is the last day that still counts in its month, so a range starts the day after the
// previous entry: month 2 runs from 28/01/2007 to 24/02/2007.
const std::array<Date, 3> kMonthEnds = {date(27, 1, 2007), date(24, 2, 2007), date(31, 3, 2007)};

TEST(BuildExpenses, OptionSaleIsChargedOnStrikePlusPremiumAndOnPremium) {
  TestInstallation t;
  t.state.rates.varChgSTT_O_SP = 0.00017;
  t.state.rates.varChgBROK_O_P = 0.01;
  t.state.rates.varChgST_O_P = 0.1224;
  addSheet(t.db, "NIFTYJAN", "NIFTY");
  // A sale of 100 at strike 5000 and premium 50. The _O_SP rate works on (5000 + 50) * 100 =
  // 505000 and gives 505000 * 0.00017 = 85.85. The _O_P rate for BROK works on 50 * 100 = 5000 and
  // gives 50, and 0.1224 of that 50 is 6.12.
  addTrade(t.db, {"10/01/2007", "CE", 5000, -100, 50, "1", 0, "NIFTYJAN"});

  const auto totals = BuildExpenses(t.state, "NIFTYJAN", "SHEET", kMonthEnds);

  const auto rows = expRows(t.db);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].dated, "10/01/2007");
  EXPECT_EQ(rows[0].sheet, "NIFTYJAN");
  EXPECT_DOUBLE_EQ(rows[0].BROK, 50);
  EXPECT_DOUBLE_EQ(rows[0].ST, 6.12);
  EXPECT_DOUBLE_EQ(rows[0].STT, 85.85);
  EXPECT_DOUBLE_EQ(rows[0].TOT, 141.97);
  EXPECT_EQ(rows[0].SD + rows[0].TC + rows[0].TOC + rows[0].IPF, 0);
  EXPECT_NEAR(totals.Options[0], 141.97, 1e-9);
  EXPECT_EQ(totals.Options[1] + totals.Options[2], 0);
  EXPECT_EQ(totals.Future[0] + totals.Equity[0], 0);
}

TEST(BuildExpenses, CarriedUnitsPayTheCarryForwardChargeAndItsServiceTax) {
  TestInstallation t;
  t.state.rates.varChgBROK_F = 0.0002;
  t.state.rates.varChgCARRYFW_F = 0.0001;
  t.state.rates.varChgST_F = 0.1224;
  t.state.rates.varChgSTT_F = 0.5;  // a purchase pays none of it
  addSheet(t.db, "NIFTYJAN", "NIFTY");
  // The turnover is 50 * 4000 = 200000. BROK takes 40 at 0.0002 plus 20 for the carried units at
  // 0.0001, and the 0.1224 rate applies to the whole 60, giving 7.344.
  addTrade(t.db, {"10/01/2007", "FUT", 0, 50, 4000, "1", 50, "NIFTYJAN"});

  const auto totals = BuildExpenses(t.state, "NIFTY", "SYMBOL", kMonthEnds);

  const auto rows = expRows(t.db);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(rows[0].BROK, 60);
  EXPECT_DOUBLE_EQ(rows[0].ST, 7.344);
  EXPECT_EQ(rows[0].STT, 0);
  EXPECT_DOUBLE_EQ(rows[0].TOT, 67.344);
  EXPECT_NEAR(totals.Future[0], 67.344, 1e-9);
}

TEST(BuildExpenses, SalesPayTheTransactionTaxPurchasesDoNot) {
  struct Case {
    int units;
    double expectedSTT;
  };
  // A fresh installation for each case keeps one case's trade out of the other's rows. The
  // turnover is 10000 either way, so SD is 1 for both signs, while STT is 10 for the sale and 0
  // for the purchase.
  for (const Case c : {Case{10, 0}, Case{-10, 10}}) {
    TestInstallation t;
    t.state.rates.varChgSTT_F = 0.001;
    t.state.rates.varChgSD_F = 0.0001;
    addSheet(t.db, "INFYJAN", "INFY");
    addTrade(t.db, {"10/01/2007", "FUT", 0, c.units, 1000, "1", 0, "INFYJAN"});
    BuildExpenses(t.state, "ALL", "ALL", std::nullopt);
    const auto rows = expRows(t.db);
    ASSERT_EQ(rows.size(), 1u) << c.units;
    EXPECT_DOUBLE_EQ(rows[0].STT, c.expectedSTT) << c.units;
    EXPECT_DOUBLE_EQ(rows[0].SD, 1) << c.units;
    EXPECT_DOUBLE_EQ(rows[0].TOT, 1 + c.expectedSTT) << c.units;
  }
}

TEST(BuildExpenses, EachInstrumentIsChargedAtItsOwnClassAndCountedInItsOwnMonthTotal) {
  TestInstallation t;
  auto& r = t.state.rates;
  r.varChgTC_F = 0.001;
  r.varChgTC_E_SQUP = 0.002;
  // A rate of 1 on the equity trade's 5000 would show at once: the equity total stays at 12.5 only
  // if neither this rate nor the next one is used.
  r.varChgTC_E_CARRYFW = 1;  // stored and edited, never charged
  r.varChgCARRYFW_E_CARRYFW = 1;
  r.varChgCARRYFW_E_SQUP = 0.0005;
  r.varChgTC_O_SP = 0.0001;
  r.varChgTC_O_P = 0.01;
  addSheet(t.db, "ACCJAN", "ACC");
  addTrade(t.db, {"10/01/2007", "FUT", 0, 10, 1000, "1", 0, "ACCJAN"});      // 10
  addTrade(t.db, {"10/01/2007", "EQ", 0, -10, 500, "2", 10, "ACCJAN"});      // 10 + 2.5
  addTrade(t.db, {"10/01/2007", "PE", 900, 10, 100, "3", 0, "ACCJAN"});      // 1 + 10
  addTrade(t.db, {"10/01/2007", "CE", 1000, -5, 20, "4", 0, "ACCJAN"});      // 0.51 + 1
  // The turnover here is a million and all units are carried, so even the smallest rate set above,
  // 0.0001, would add 100 and swamp the expected totals.
  addTrade(t.db, {"10/01/2007", "XX", 0, 1000, 1000, "5", 1000, "ACCJAN"});  // nothing

  const auto totals = BuildExpenses(t.state, "ACCJAN", "SHEET", kMonthEnds);

  EXPECT_NEAR(totals.Future[0], 10, 1e-9);
  EXPECT_NEAR(totals.Equity[0], 12.5, 1e-9);
  EXPECT_NEAR(totals.Options[0], 12.51, 1e-9);
  const auto rows = expRows(t.db);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(rows[0].TC, 10 + 10 + 1 + 10 + 0.51 + 1, 1e-4);
  EXPECT_NEAR(rows[0].BROK, 2.5, 1e-4);
  EXPECT_NEAR(rows[0].TOT, 35.01, 1e-4);
}

// The prices double from one trade to the next, so no two sets of trades give the same sum and a
// wrong total tells which trade went astray: 17 can only be 1 + 16.
TEST(BuildExpenses, MonthEndsSplitTradesByCalendarDay) {
  TestInstallation t;
  t.state.rates.varChgBROK_F = 0.001;
  addSheet(t.db, "NIFTYJAN", "NIFTY");
  // Each trade's charge is its price / 1000, so the totals show which trades landed where.
  addTrade(t.db, {"27/01/2007", "FUT", 0, 1, 1000, "1", 0, "NIFTYJAN"});   // month 1 (its end)
  addTrade(t.db, {"28/01/2007", "FUT", 0, 1, 2000, "2", 0, "NIFTYJAN"});   // month 2
  addTrade(t.db, {"31/03/2007", "FUT", 0, 1, 4000, "3", 0, "NIFTYJAN"});   // month 3 (its end)
  addTrade(t.db, {"01/04/2007", "FUT", 0, 1, 8000, "4", 0, "NIFTYJAN"});   // no month
  addTrade(t.db, {"15/12/2006", "FUT", 0, 1, 16000, "5", 0, "NIFTYJAN"});  // month 1, no lower end
  addTrade(t.db, {"24/02/2007", "FUT", 0, 1, 32000, "6", 0, "NIFTYJAN"});  // month 2 (its end)
  addTrade(t.db, {"25/02/2007", "FUT", 0, 1, 64000, "7", 0, "NIFTYJAN"});  // month 3

  const auto totals = BuildExpenses(t.state, "ALL", "ALL", kMonthEnds);

  EXPECT_NEAR(totals.Future[0], 1 + 16, 1e-9);
  EXPECT_NEAR(totals.Future[1], 2 + 32, 1e-9);
  EXPECT_NEAR(totals.Future[2], 4 + 64, 1e-9);
  // The trade after the last month end still has its row.
  double all = 0;
  for (const auto& row : expRows(t.db)) all += row.TOT;
  EXPECT_NEAR(all, 127, 1e-9);

  // Without month ends, nothing is summed by month.
  const auto none = BuildExpenses(t.state, "ALL", "ALL", std::nullopt);
  for (size_t m = 0; m < 3; ++m) EXPECT_EQ(none.Future[m] + none.Equity[m] + none.Options[m], 0);
  EXPECT_EQ(expRows(t.db).size(), 7u);
}

// A row ends whenever the date changes between neighbours in TradeNum order, so the same date can
// come back in a later row. In NIFTYJAN trades 1, 2, 3 and 4 fall on the 10th, 11th, 10th and 10th
// and give three rows, the last of them joining trades 3 and 4.
TEST(BuildExpenses, RunsFollowTradeNumOrderWithinEachSheetWithoutALimit) {
  TestInstallation t;
  t.state.rates.varChgBROK_F = 0.001;
  addSheet(t.db, "NIFTYJAN", "NIFTY");
  addSheet(t.db, "NIFTYFEB", "NIFTY");
  for (const char* sheet : {"NIFTYJAN", "NIFTYFEB"}) {
    // Inserted out of order: the TradeNum order decides the runs.
    addTrade(t.db, {"11/01/2007", "FUT", 0, 1, 1000, "2", 0, sheet});
    addTrade(t.db, {"10/01/2007", "FUT", 0, 1, 1000, "1", 0, sheet});
    addTrade(t.db, {"10/01/2007", "FUT", 0, 1, 1000, "3", 0, sheet});
    addTrade(t.db, {"10/01/2007", "FUT", 0, 1, 1000, "4", 0, sheet});
  }
  // A run of trades of an unknown kind still gives its (empty) row.
  addTrade(t.db, {"12/01/2007", "OPT", 0, 1, 1000, "5", 0, "NIFTYFEB"});

  BuildExpenses(t.state, "NIFTY", "SYMBOL", std::nullopt);

  const std::vector<std::string> expected = {
      "NIFTYJAN 10/01/2007", "NIFTYJAN 11/01/2007", "NIFTYJAN 10/01/2007", "NIFTYFEB 10/01/2007",
      "NIFTYFEB 11/01/2007", "NIFTYFEB 10/01/2007", "NIFTYFEB 12/01/2007"};
  EXPECT_EQ(expDatesAndSheets(t.db), expected);
  const auto rows = expRows(t.db);
  EXPECT_DOUBLE_EQ(rows[2].BROK, 2);
  EXPECT_EQ(rows[6].TOT, 0);

  // Far more date runs than the old fixed grouping table held.
  TestInstallation big;
  big.state.rates.varChgBROK_F = 0.001;
  addSheet(big.db, "INFYJAN", "INFY");
  for (int i = 0; i < 250; ++i) {
    char num[8];
    // Zero padding makes text order agree with numeric order. Sorted as text without it, 10 and
    // 100 would be neighbours with the same date and merge, while here the dates alternate and all
    // 250 trades stay separate runs charged 1 each.
    std::snprintf(num, sizeof num, "%04d", i);
    addTrade(big.db, {i % 2 ? "02/01/2007" : "01/01/2007", "FUT", 0, 1, 1000, num, 0, "INFYJAN"});
  }
  const auto totals = BuildExpenses(big.state, "INFYJAN", "SHEET", kMonthEnds);
  EXPECT_EQ(expRows(big.db).size(), 250u);
  EXPECT_NEAR(totals.Future[0], 250, 1e-9);
}

// All sheets are read in one pass over the trade table; what it gives must be what each sheet
// gives alone through its ordered query, whatever order the trades were stored in.
TEST(BuildExpenses, AllSheetsGiveWhatEachSheetGivesAlone) {
  TestInstallation t;
  t.state.rates.varChgBROK_F = 0.001;
  t.state.rates.varChgSTT_F = 0.0003;
  t.state.rates.varChgTC_O_P = 0.0005;
  t.state.rates.varChgBROK_E_SQUP = 0.002;
  addSheet(t.db, "NIFTYJAN", "NIFTY");
  addSheet(t.db, "NIFTYFEB", "NIFTY");
  addSheet(t.db, "ACCJAN", "ACC");
  // Stored interleaved. NIFTYJAN in TradeNum order, with a tie kept in stored order and a trade
  // of an unknown kind whose date is no date (charged nothing, so never read as a date);
  // NIFTYFEB out of order; ACCJAN with a trade number missing (it sorts first); a sheet that is
  // not listed.
  addTrade(t.db, {"30/11/2006", "FUT", 0, 10, 2000, "1001", 0, "NIFTYJAN"});
  addTrade(t.db, {"10/01/2007", "FUT", 0, -3, 2100, "2002", 0, "NIFTYFEB"});
  addTrade(t.db, {"01/12/2006", "CE", 2000, -5, 13.5, "1002", 0, "NIFTYJAN"});
  addTrade(t.db, {"29/12/2006", "FUT", 0, 4, 2050, "2001", 0, "NIFTYFEB"});
  addTrade(t.db, {"02/12/2006", "EQ", 0, 7, 300, "3001", 2, "ACCJAN"});
  addTrade(t.db, {"01/12/2006", "PE", 1900, 5, 11, "1002", 0, "NIFTYJAN"});
  addTrade(t.db, {"99/99/9999", "OPT", 0, 1, 1, "1003", 0, "NIFTYJAN"});
  addTrade(t.db, {"10/01/2007", "FUT", 0, 1, 2000, "1", 0, "TCSJAN"});
  addTrade(t.db, {"26/01/2007", "FUT", 0, -2, 2000, "1004", 0, "NIFTYJAN"});
  addTrade(t.db, {"01/12/2006", "EQ", 0, -7, 310, "", 0, "ACCJAN"});
  // addTrade binds a string and so cannot store NULL; the empty text is turned into a missing
  // number here.
  t.db.exec("UPDATE [TempTrack] SET [TradeNum] = NULL WHERE [TradeNum] = ''");

  std::vector<std::string> alone;
  ExpenseMonthTotals sum;
  // The sheets are taken in the order of the addSheet calls above, because the two lists are
  // compared element by element. Rows are copied inside the loop since the next build replaces
  // them.
  for (const char* sheet : {"NIFTYJAN", "NIFTYFEB", "ACCJAN"}) {
    const auto one = BuildExpenses(t.state, sheet, "SHEET", kMonthEnds);
    for (const auto& r : expRows(t.db)) {
      alone.push_back(r.sheet + " " + r.dated + " " + std::to_string(r.TOT) + " " +
                      std::to_string(r.STT));
    }
    for (size_t m = 0; m < 3; ++m) {
      sum.Future[m] += one.Future[m];
      sum.Equity[m] += one.Equity[m];
      sum.Options[m] += one.Options[m];
    }
  }
  const auto all = BuildExpenses(t.state, "ALL", "ALL", kMonthEnds);
  std::vector<std::string> together;
  for (const auto& r : expRows(t.db)) {
    together.push_back(r.sheet + " " + r.dated + " " + std::to_string(r.TOT) + " " +
                       std::to_string(r.STT));
  }
  EXPECT_EQ(together, alone);
  // NIFTYJAN gives four rows, as both trades numbered 1002 share 01/12/2006 and join; NIFTYFEB and
  // ACCJAN give two each, and the unlisted TCSJAN none.
  ASSERT_EQ(together.size(), 8u);
  // NIFTYFEB by trade number: 29/12 before 10/01; ACCJAN: the sale without a number first.
  EXPECT_EQ(together[4].substr(0, 19), "NIFTYFEB 29/12/2006");
  EXPECT_EQ(together[6].substr(0, 17), "ACCJAN 01/12/2006");
  for (size_t m = 0; m < 3; ++m) {
    EXPECT_DOUBLE_EQ(all.Future[m], sum.Future[m]) << m;
    EXPECT_DOUBLE_EQ(all.Equity[m], sum.Equity[m]) << m;
    EXPECT_DOUBLE_EQ(all.Options[m], sum.Options[m]) << m;
  }
  // Guards against the comparisons above holding merely because every total is zero.
  EXPECT_GT(all.Future[0] + all.Equity[0] + all.Options[0], 0);
}

// ALL ignores the key, SHEET and SYMBOL match it whole, and letter case counts: the symbol "acc"
// and the mode "all" both select nothing and raise no error.
TEST(BuildExpenses, ModeAndKeyChooseTheSheetsExactly) {
  struct Case {
    std::string key, mode;
    std::vector<std::string> sheets;
  };
  const std::vector<Case> cases = {
      {"whatever", "ALL", {"ACCJAN", "ACCFEB", "ACCXJAN"}},
      {"ACCFEB", "SHEET", {"ACCFEB"}},
      {"ACC", "SYMBOL", {"ACCJAN", "ACCFEB"}},  // ACCX shares the prefix, not the symbol
      {"acc", "SYMBOL", {}},
      {"ACCMAR", "SHEET", {}},
      {"ALL", "all", {}},
      {"ACCJAN", "", {}},
  };
  for (const auto& c : cases) {
    TestInstallation t;
    t.state.rates.varChgBROK_F = 0.001;
    addSheet(t.db, "ACCJAN", "ACC");
    addSheet(t.db, "ACCFEB", "ACC");
    addSheet(t.db, "ACCXJAN", "ACCX");
    addSheet(t.db, "ACCAPR", "ACC");  // no trades: no row
    for (const char* s : {"ACCJAN", "ACCFEB", "ACCXJAN"}) {
      addTrade(t.db, {"10/01/2007", "FUT", 0, 1, 1000, "1", 0, s});
    }
    // A leftover row from before the build. It must be gone even where no sheet is chosen, so the
    // cases with an empty list also prove that the table is cleared.
    t.db.exec("INSERT INTO [TempExp] ([DATED], [Sheet]) VALUES ('old', 'ACCJAN')");
    BuildExpenses(t.state, c.key, c.mode, std::nullopt);
    std::vector<std::string> sheets;
    for (const auto& r : expRows(t.db)) sheets.push_back(r.sheet);
    EXPECT_EQ(sheets, c.sheets) << c.mode << " " << c.key;
  }
}

TEST(BuildExpenses, ATradeDateThatIsNoDateFailsAndLeavesTheOldRows) {
  TestInstallation t;
  addSheet(t.db, "NIFTYJAN", "NIFTY");
  addTrade(t.db, {"10/01/2007", "FUT", 0, 1, 1000, "1", 0, "NIFTYJAN"});
  BuildExpenses(t.state, "ALL", "ALL", std::nullopt);
  ASSERT_EQ(expRows(t.db).size(), 1u);
  addTrade(t.db, {"31/02/2007", "FUT", 0, 1, 1000, "2", 0, "NIFTYJAN"});

  EXPECT_THROW(BuildExpenses(t.state, "ALL", "ALL", kMonthEnds), QuillonError);
  // The failed build leaves the earlier row as it was, neither cleared nor joined by a new one, so
  // the last complete result stays readable.
  EXPECT_EQ(expDatesAndSheets(t.db), std::vector<std::string>{"NIFTYJAN 10/01/2007"});
  // Without month ends the date is only compared as text, and the rows are built.
  BuildExpenses(t.state, "ALL", "ALL", std::nullopt);
  EXPECT_EQ(expRows(t.db).size(), 2u);
}

}  // namespace
}  // namespace quillon
