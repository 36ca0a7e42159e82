// A price tick's writes, headless: what the valuation and the totals leave in the tables is,
// value for value and type for type, what the plain per-leg statements with the column-type
// triggers on leave, on ladders below and above the size where the triggers go off.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "numbers.h"
#include "optionpricing.h"
#include "quillonerror.h"
#include "sheetstore.h"
#include "sheettotals.h"
#include "sheetvaluation.h"
#include "testdb.h"

namespace quillon {
namespace {

using test::TestInstallation;

const std::string kSheet = "NIFTYJAN";

// One sheet of `strikes` strike pairs around a market of 4000, with the rows a book can hold
// besides: units of no value, a put without its call, a call twice, a strike that cannot be
// valued, a type that is neither, and another sheet's rows that the tick must leave alone.
void fill(Database& db, int strikes) {
  SQLite::Statement list(db.sql(),
                         "INSERT INTO [TempSheetList] ([Sheet], [Market], [Days], [CallIV], "
                         "[PutIV], [IntRate], [Future], [Traded], [Equity], [ETraded], [Symbol], "
                         "[Expiry]) VALUES (?, 4000.5, 20, 24.5, 22.25, 10, 150, 3990.25, 0, 0, "
                         "'NIFTY', '25/01/2007')");
  for (const char* sheet : {"NIFTYJAN", "NIFTYFEB"}) {
    list.bind(1, sheet);
    list.exec();
    list.reset();
  }
  SQLite::Statement strike(db.sql(),
                           "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], "
                           "[Price], [IV], [Delta], [DNeutral], [Sheet]) "
                           "VALUES (?, ?, ?, ?, 0, 0, 0, 7, ?)");
  auto add = [&](double k, const char* type, std::optional<int> units, double traded,
                 const std::string& sheet) {
    strike.bind(1, k);
    strike.bind(2, type);
    if (units) {
      strike.bind(3, *units);
    } else {
      strike.bind(3);
    }
    strike.bind(4, traded);
    strike.bind(5, sheet);
    strike.exec();
    strike.reset();
  };
  for (int i = 0; i < strikes; ++i) {
    const double k = 3800 + 25 * i;
    add(k, "CE", i == 1 ? std::nullopt : std::optional<int>((i % 5 - 2) * 50), 12.5 + i, kSheet);
    add(k, "PE", (i % 3 - 1) * 75, 7.25 + i, kSheet);
  }
  add(3800, "CE", 25, 140, kSheet);  // the first call twice
  add(9999, "PE", -50, 3, kSheet);   // a put without its call
  add(-100, "CE", 50, 1, kSheet);    // cannot be valued
  add(-100, "PE", 50, 1, kSheet);
  add(4000, "XX", 50, 1, kSheet);  // neither call nor put
  add(4000, "CE", 100, 55, "NIFTYFEB");
  add(4000, "PE", -100, 45, "NIFTYFEB");
}

// The valuation as plain statements: the volatilities of all rows, then one update per leg.
void referenceValuation(AppState& state, double rate) {
  Database& db = state.db;
  ValuationInputs in;
  in.rate = rate;
  {
    SQLite::Statement q(db.sql(),
                        "SELECT [Market], [Days], [CallIV], [PutIV] FROM [TempSheetList] "
                        "WHERE [Sheet] = ?");
    q.bind(1, kSheet);
    ASSERT_TRUE(q.executeStep());
    in.market = q.getColumn(0).getDouble();
    in.days = q.getColumn(1).getDouble();
    in.callIV = q.getColumn(2).getDouble();
    in.putIV = q.getColumn(3).getDouble();
  }
  std::vector<double> strikes;
  {
    SQLite::Statement q(db.sql(),
                        "SELECT [Strike] FROM [TempSheets] WHERE [Sheet] = ? AND [C_P] = 'CE'");
    q.bind(1, kSheet);
    while (q.executeStep()) strikes.push_back(q.getColumn(0).getDouble());
  }
  const OptionPricing pricing(state.app, state.poLog);
  const auto legs = ValueStrikeLegs(pricing, in, strikes);
  Savepoint unit(db);
  SQLite::Statement iv(db.sql(),
                       "UPDATE [TempSheets] SET [IV] = ? WHERE [Sheet] = ? AND [C_P] = ?");
  for (const auto& [type, v] : {std::pair{"CE", in.callIV}, std::pair{"PE", in.putIV}}) {
    iv.bind(1, v);
    iv.bind(2, kSheet);
    iv.bind(3, type);
    iv.exec();
    iv.reset();
  }
  SQLite::Statement u(
      db.sql(),
      "UPDATE [TempSheets] SET [Price] = ?1, [Delta] = ?2, [Gamma] = ?3, [Theta] = ?4, "
      "[Vega] = ?5, [Rho] = ?6, [DVal] = ?7 * [Units], [GVal] = ?8 * [Units], "
      "[TVal] = ?9 * [Units], [VVal] = ?10 * [Units], [RVal] = ?11 * [Units] "
      "WHERE [Sheet] = ?12 AND [Strike] = ?13 AND [C_P] = ?14");
  for (const LegValuation& leg : legs) {
    if (!leg.greeks) continue;
    const Greeks& g = *leg.greeks;
    int p = 1;
    for (double v :
         {roundEven(g.OptPrice, 2), 100 * g.OptDelta, 100 * g.OptGamma, g.OptTheta, 100 * g.OptVega,
          100 * g.OptRho, g.OptDelta, g.OptGamma, g.OptTheta, g.OptVega, 100 * g.OptRho}) {
      u.bind(p++, v);
    }
    u.bind(12, kSheet);
    u.bind(13, leg.strike);
    u.bind(14, leg.type);
    u.exec();
    u.reset();
  }
  unit.release();
}

// The totals' writes as plain statements, of the totals the engine computed.
void referenceTotalsWrites(Database& db, const SheetTotals& t) {
  Savepoint unit(db);
  if (t.hasStrikeRows) {
    SQLite::Statement u(db.sql(),
                        "UPDATE [TempSheets] SET [DNeutral] = CASE WHEN ((?1 / [Delta]) * 100) < "
                        "2147483647.5 AND ((?1 / [Delta]) * 100) > -2147483648.5 THEN (?1 / "
                        "[Delta]) * 100 ELSE 0 END WHERE [Sheet] = ?2 AND [Delta] <> 0");
    u.bind(1, static_cast<double>(t.DN));
    u.bind(2, kSheet);
    u.exec();
  }
  SQLite::Statement zero(
      db.sql(), "UPDATE [TempSheets] SET [DNeutral] = 0 WHERE [Sheet] = ? AND [Delta] = 0");
  zero.bind(1, kSheet);
  zero.exec();
  SQLite::Statement u(
      db.sql(),
      "UPDATE [TempSheetList] SET [Balance] = ?, [Expense] = ?, [Market] = ?, [CallIV] = ?, "
      "[PutIV] = ?, [SPAN Margin] = ?, [Exposure] = ?, [Exposure Margin] = ?, [DNeutral] = ?, "
      "[Delta] = ?, [Gamma] = ?, [Vega] = ?, [Theta] = ?, [Rho] = ?, [Future] = ?, "
      "[Traded] = ?, [Equity] = ?, [ETraded] = ?, [FutR] = ?, [EquR] = ?, [CallR] = ?, "
      "[PutR] = ?, [FutU] = ?, [EquU] = ?, [CallU] = ?, [PutU] = ?, [ExpFuture] = ?, "
      "[ExpEquity] = ?, [ExpOptions] = ?, [Days] = ?, [Prim] = ?, [PrimR] = ?, [Stock] = ? "
      "WHERE [Sheet] = ?");
  const StoredSheetTotals& r = t.stored;
  int i = 1;
  for (double v :
       {r.Balance,        r.Expense,  r.Market, r.CallIV,  r.PutIV, r.SpanMargin, r.Exposure,
        r.ExposureMargin, r.DNeutral, r.Delta,  r.Gamma,   r.Vega,  r.Theta,      r.Rho,
        r.Future,         r.Traded,   r.Equity, r.ETraded, r.FutR,  r.EquR,       r.CallR,
        r.PutR,           r.FutU,     r.EquU,   r.CallU,   r.PutU,  r.ExpFuture,  r.ExpEquity,
        r.ExpOptions,     r.Days,     r.Prim}) {
    u.bind(i++, v);
  }
  u.bind(i++, r.PrimR);
  u.bind(i++, r.Stock);
  u.bind(i++, kSheet);
  u.exec();
  unit.release();
}

// Every row of the two tables, each value with its storage class, numbers to the last bit.
std::vector<std::string> tables(Database& db) {
  std::vector<std::string> out;
  for (const char* table : {"TempSheetList", "TempSheets"}) {
    SQLite::Statement q(db.sql(),
                        std::string("SELECT rowid, * FROM [") + table + "] ORDER BY rowid");
    while (q.executeStep()) {
      std::string line = table;
      for (int c = 0; c < q.getColumnCount(); ++c) {
        const SQLite::Column v = q.getColumn(c);
        char buf[64];
        line += std::string(" ") + q.getColumnName(c) + "=";
        if (v.isNull()) {
          line += "null";
        } else if (v.isInteger()) {
          std::snprintf(buf, sizeof buf, "i%lld", static_cast<long long>(v.getInt64()));
          line += buf;
        } else if (v.isFloat()) {
          std::snprintf(buf, sizeof buf, "r%a", v.getDouble());
          line += buf;
        } else {
          line += "'" + v.getString() + "'";
        }
      }
      out.push_back(line);
    }
  }
  return out;
}

void expectSameTables(Database& engine, Database& reference, const std::string& step) {
  const auto a = tables(engine);
  const auto b = tables(reference);
  ASSERT_EQ(a.size(), b.size()) << step;
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << step << ", row " << i;
}

void setMarket(Database& db, double market, double callIV) {
  SQLite::Statement u(db.sql(),
                      "UPDATE [TempSheetList] SET [Market] = ?, [CallIV] = ? WHERE [Sheet] = ?");
  u.bind(1, market);
  u.bind(2, callIV);
  u.bind(3, kSheet);
  u.exec();
}

// The ticks run as the window runs them (`ahead`: the delta-neutral quantities written with the
// legs, the totals told so) and without.
class SheetRefreshWrites : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TotalsInputs totalsAfter(const SheetValuation& v) {
  TotalsInputs in;
  in.Delta = toNumber(v.totals.Delta);
  in.Gamma = toNumber(v.totals.Gamma);
  in.Vega = toNumber(v.totals.Vega);
  in.Theta = toNumber(v.totals.Theta);
  in.Rho = toNumber(v.totals.Rho);
  in.LotSize = 50;
  in.ExpMargin = 3;
  if (v.ahead) in.ahead = &*v.ahead;
  return in;
}

// Sets the Delta of the sheet's call of `strike`, a row without units: the sum of Units x Delta,
// and so the sheet's delta-neutral quantity, stay as they are, but that row's quantity moves.
void setUnitlessDelta(Database& db, double strike, double delta) {
  SQLite::Statement u(db.sql(),
                      "UPDATE [TempSheets] SET [Delta] = ? WHERE [Sheet] = ? AND [Strike] = ? "
                      "AND [C_P] = 'CE' AND [Units] = 0");
  u.bind(1, delta);
  u.bind(2, kSheet);
  u.bind(3, strike);
  ASSERT_EQ(u.exec(), 1);
}

TEST_P(SheetRefreshWrites, LeaveWhatThePlainStatementsLeave) {
  const auto [strikes, ahead] = GetParam();
  TestInstallation engine, reference;
  fill(engine.db, strikes);
  fill(reference.db, strikes);
  expectSameTables(engine.db, reference.db, "filled");

  // Three ticks: the first values every row, the second moves the market and the call
  // volatility, the third changes nothing.
  const std::pair<double, double> ticks[] = {{4000.5, 24.5}, {4012.75, 26}, {4012.75, 26}};
  for (const auto& [market, callIV] : ticks) {
    setMarket(engine.db, market, callIV);
    setMarket(reference.db, market, callIV);
    const SheetValuation v = RefreshSheetValuation(engine.state, kSheet, 0.10, ahead);
    referenceValuation(reference.state, 0.10);
    const std::string step = "market " + std::to_string(market);
    // Written ahead, the quantities differ from the reference's until its totals are written.
    if (!ahead) {
      expectSameTables(engine.db, reference.db, step + ", valuation");
    }
    ASSERT_EQ(v.ahead.has_value(), ahead) << step;
    // The unvalued strike says so on the status bar.
    EXPECT_EQ(engine.app.status[2], "Invalid Option Pricing");

    const int64_t before = engine.db.totalChanges();
    const SheetTotals t = RefreshSheetTotals(engine.state, kSheet, totalsAfter(v));
    ASSERT_TRUE(t.hasStrikeRows);
    // Written ahead, the totals write their stored row (and its record of changes) alone.
    if (ahead) {
      EXPECT_LE(engine.db.totalChanges() - before, 2) << step;
    }
    referenceTotalsWrites(reference.db, t);
    expectSameTables(engine.db, reference.db, step + ", totals");
  }

  // A write between the valuation and its totals that leaves the sheet's quantity as it is: the
  // row it changed still gets its quantity.
  setMarket(engine.db, 3990, 25);
  setMarket(reference.db, 3990, 25);
  const SheetValuation v = RefreshSheetValuation(engine.state, kSheet, 0.10, ahead);
  referenceValuation(reference.state, 0.10);
  setUnitlessDelta(engine.db, 3850, 12.5);
  setUnitlessDelta(reference.db, 3850, 12.5);
  const SheetTotals t = RefreshSheetTotals(engine.state, kSheet, totalsAfter(v));
  referenceTotalsWrites(reference.db, t);
  expectSameTables(engine.db, reference.db, "a write in between, totals");

  // Totals that fail (a lot size of 0) store nothing, the quantities written ahead included.
  setMarket(engine.db, 4030, 25);
  setMarket(reference.db, 4030, 25);
  const SheetValuation failing = RefreshSheetValuation(engine.state, kSheet, 0.10, ahead);
  referenceValuation(reference.state, 0.10);
  TotalsInputs noLot = totalsAfter(failing);
  noLot.LotSize = 0;
  EXPECT_THROW(RefreshSheetTotals(engine.state, kSheet, noLot), QuillonError);
  expectSameTables(engine.db, reference.db, "failed totals");
}

// 6 strikes stay below the row count where the triggers go off, the other ladder is above it.
INSTANTIATE_TEST_SUITE_P(
    Ladders, SheetRefreshWrites,
    ::testing::Combine(::testing::Values(6, static_cast<int>(kRowsWorthTriggersOff / 2 + 10)),
                       ::testing::Bool()));

TEST(SheetRefreshStamp, APriceTickLeavesTheChangeStampAndAPostingDoesNot) {
  TestInstallation t;
  fill(t.db, 60);
  const ChangeStamp before = t.db.changeStamp();
  setMarket(t.db, 4000.5, 24.5);  // a write of another kind
  const ChangeStamp afterOther = t.db.changeStamp();
  EXPECT_FALSE(afterOther == before);

  StoreSheetMarket(t.state, kSheet, 4020);
  const SheetValuation v = RefreshSheetValuation(t.state, kSheet, 0.10);
  TotalsInputs in;
  in.Delta = toNumber(v.totals.Delta);
  in.LotSize = 50;
  RefreshSheetTotals(t.state, kSheet, in);
  EXPECT_TRUE(t.db.changeStamp() == afterOther);
}

}  // namespace
}  // namespace quillon
