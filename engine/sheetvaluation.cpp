#include "sheetvaluation.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>

#include "database.h"
#include "heldstatement.h"
#include "numbers.h"
#include "packedrows.h"
#include "quillonerror.h"
#include "storedvalue.h"

namespace quillon {
namespace {

std::string wholeText(double x) { return std::to_string(whole(x)); }

// A strike row of the sheet as the valuation finds it.
struct StrikeRow {
  int64_t rowid = 0;
  std::optional<double> strike;  // nothing when the stored strike is no number
  bool call = false;
};

}  // namespace

std::vector<LegValuation> ValueStrikeLegs(const OptionPricing& pricing, const ValuationInputs& in,
                                          const std::vector<double>& callStrikes) {
  const double years = in.days / 365;
  std::vector<LegValuation> legs;
  legs.reserve(callStrikes.size() * 2);
  for (double strike : callStrikes) {
    for (const auto& [type, iv] : {std::pair{"CE", in.callIV}, std::pair{"PE", in.putIV}}) {
      legs.push_back(
          {strike, type,
           pricing.AllGreeks("BAS", type, in.market, strike, years, in.rate, 0, iv / 100)});
    }
  }
  return legs;
}

OptionTotals OptionTotalsOf(const std::optional<GreekSums>& sums) {
  OptionTotals t;
  if (!sums) return t;
  t.Delta = wholeText(sums->delta / 100);
  t.Gamma = decimalText(roundEven(sums->gamma / 100, 2));
  t.Theta = wholeText(sums->theta);
  t.Vega = wholeText(sums->vega / 100);
  t.Rho = wholeText(sums->rho / 100);
  return t;
}

SheetValuation RefreshSheetValuation(AppState& state, const std::string& Sheet, double rate) {
  Database& db = state.db;
  SheetValuation result;
  ValuationInputs in;
  in.rate = rate;
  {
    SQLite::Statement& q = db.cached(
        "SELECT [Market], [Days], [CallIV], [PutIV] FROM [TempSheetList] WHERE [Sheet] = ?");
    q.bind(1, Sheet);
    if (!q.executeStep()) {
      q.reset();
      throw noCurrentRecord();
    }
    try {
      in.market = storedNumber(q.getColumn(0));
      in.days = storedNumber(q.getColumn(1));
      in.callIV = storedNumber(q.getColumn(2));
      in.putIV = storedNumber(q.getColumn(3));
    } catch (...) {
      q.reset();
      throw;
    }
    q.reset();
  }
  result.Market = decimalText(in.market);
  result.Days = decimalText(in.days);
  result.CallIV = decimalText(in.callIV);
  result.PutIV = decimalText(in.putIV);

  // The call and put rows, read in full before the first write; the strikes of the call rows
  // are the ladder the legs are valued on.
  std::vector<StrikeRow> rows;
  std::vector<double> strikes;
  {
    static const HeldStatement read(
        "SELECT rowid, [Strike], [C_P] = 'CE' FROM [TempSheets] "
        "WHERE [Sheet] = ? AND [C_P] IN ('CE', 'PE') ORDER BY [Strike], [C_P]");
    SQLite::Statement& q = db.cached(read);
    q.bind(1, Sheet);
    while (q.executeStep()) {
      const SQLite::Column strike = q.getColumn(1);
      StrikeRow r;
      r.rowid = q.getColumn(0).getInt64();
      if (strike.isInteger() || strike.isFloat()) r.strike = strike.getDouble();
      r.call = q.getColumn(2).getInt() != 0;
      if (r.call) strikes.push_back(strike.getDouble());
      rows.push_back(r);
    }
    q.reset();
  }

  const OptionPricing pricing(state.app, state.poLog);
  result.legs = ValueStrikeLegs(pricing, in, strikes);

  // Each row takes the leg of its strike and type; a put row takes it only where a call row of
  // its strike is on the ladder.
  std::map<double, size_t> legOfStrike;
  for (size_t i = 0; i < result.legs.size(); i += 2) legOfStrike.emplace(result.legs[i].strike, i);
  std::vector<std::pair<int64_t, const Greeks*>> writes;
  writes.reserve(rows.size());
  for (const StrikeRow& r : rows) {
    if (!r.strike) continue;
    const auto found = legOfStrike.find(*r.strike);
    if (found == legOfStrike.end()) continue;
    const LegValuation& leg = result.legs[found->second + (r.call ? 0 : 1)];
    if (leg.greeks) writes.emplace_back(r.rowid, &*leg.greeks);
  }
  for (const LegValuation& leg : result.legs) {
    if (!leg.greeks) state.app.setStatusText(2, "Invalid Option Pricing");
  }

  // Prices, Greeks and totals decide nothing a trade-file load does.
  const StampNeutralWrites neutral(db);
  std::optional<TriggerSwitch> triggersOff;
  if (rows.size() > kRowsWorthTriggersOff) triggersOff.emplace(db, false);
  Savepoint unit(db);
  {
    // The volatilities, into the rows that do not hold them yet.
    static const HeldStatement writeIV(
        "UPDATE [TempSheets] SET [IV] = jet_currency(?1) "
        "WHERE [Sheet] = ?2 AND [C_P] = ?3 AND [IV] IS NOT jet_currency(?1)");
    for (const auto& [type, iv] : {std::pair{"CE", in.callIV}, std::pair{"PE", in.putIV}}) {
      SQLite::Statement& u = db.cached(writeIV);
      u.bind(1, iv);
      u.bind(2, Sheet);
      u.bind(3, type);
      u.exec();
    }
  }
  if (!writes.empty()) {
    // Every leg in one statement, each value in its column's stored form (the connection's
    // column functions) as the trade-file load writes, so the column-type triggers have nothing
    // to do (and are off for a sheet of many rows).
    static const HeldStatement writeLegs(
        "UPDATE [TempSheets] SET [Price] = jet_currency(v.v1), [Delta] = jet_currency(v.v2), "
        "[Gamma] = jet_currency(v.v3), [Theta] = jet_currency(v.v4), "
        "[Vega] = jet_currency(v.v5), [Rho] = jet_currency(v.v6), "
        "[DVal] = jet_currency(v.v7 * [Units]), [GVal] = jet_currency(v.v8 * [Units]), "
        "[TVal] = jet_currency(v.v4 * [Units]), [VVal] = jet_currency(v.v9 * [Units]), "
        "[RVal] = jet_currency(v.v6 * [Units]) "
        "FROM packed_rows(?1, 9) AS v WHERE [TempSheets].rowid = v.id");
    PackedRows legs(9);
    for (const auto& [rowid, g] : writes) {
      legs.add(rowid, {roundEven(g->OptPrice, 2), 100 * g->OptDelta, 100 * g->OptGamma, g->OptTheta,
                       100 * g->OptVega, 100 * g->OptRho, g->OptDelta, g->OptGamma, g->OptVega});
    }
    SQLite::Statement& u = db.cached(writeLegs);
    u.bind(1, legs.bytes().data(), static_cast<int>(legs.bytes().size()));
    u.exec();
  }
  unit.release();

  SQLite::Statement& sums = db.cached(
      "SELECT SUM([Units] * [Delta]), SUM([Units] * [Gamma]), SUM([Units] * [Vega]), "
      "SUM([Units] * [Theta]), SUM([Units] * [Rho]) FROM [TempSheets] WHERE [Sheet] = ?");
  sums.bind(1, Sheet);
  sums.executeStep();
  std::optional<GreekSums> s;
  if (!sums.getColumn(0).isNull()) {
    s = GreekSums{sums.getColumn(0).getDouble(), sums.getColumn(1).getDouble(),
                  sums.getColumn(2).getDouble(), sums.getColumn(3).getDouble(),
                  sums.getColumn(4).getDouble()};
  }
  sums.reset();
  result.totals = OptionTotalsOf(s);
  return result;
}

}  // namespace quillon
