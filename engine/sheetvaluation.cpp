#include "sheetvaluation.h"

#include <SQLiteCpp/Statement.h>

#include "database.h"
#include "numbers.h"
#include "quillonerror.h"
#include "storedvalue.h"

namespace quillon {
namespace {

std::string wholeText(double x) { return std::to_string(whole(x)); }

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

  // The strikes of the call rows, read in full before the first write.
  std::vector<double> strikes;
  {
    SQLite::Statement& q =
        db.cached("SELECT [Strike] FROM [TempSheets] WHERE [Sheet] = ? AND [C_P] = 'CE'");
    q.bind(1, Sheet);
    while (q.executeStep()) strikes.push_back(q.getColumn(0).getDouble());
    q.reset();
  }

  const OptionPricing pricing(state.app, state.poLog);
  result.legs = ValueStrikeLegs(pricing, in, strikes);

  Savepoint writes(db);
  {
    SQLite::Statement& u =
        db.cached("UPDATE [TempSheets] SET [IV] = ? WHERE [Sheet] = ? AND [C_P] = ?");
    u.bind(1, in.callIV);
    u.bind(2, Sheet);
    u.bind(3, "CE");
    u.exec();
    u.reset();
    u.bind(1, in.putIV);
    u.bind(2, Sheet);
    u.bind(3, "PE");
    u.exec();
  }
  SQLite::Statement& update = db.cached(
      // Each value goes in already in its column's stored form (the connection's column
      // functions), so the row is written once, not written and then rewritten.
      "UPDATE [TempSheets] SET [Price] = jet_currency(?1), [Delta] = jet_currency(?2), "
      "[Gamma] = jet_currency(?3), [Theta] = jet_currency(?4), [Vega] = jet_currency(?5), "
      "[Rho] = jet_currency(?6), [DVal] = jet_currency(?7 * [Units]), "
      "[GVal] = jet_currency(?8 * [Units]), [TVal] = jet_currency(?9 * [Units]), "
      "[VVal] = jet_currency(?10 * [Units]), [RVal] = jet_currency(?11 * [Units]) "
      "WHERE [Sheet] = ?12 AND [Strike] = ?13 AND [C_P] = ?14");
  for (const LegValuation& leg : result.legs) {
    if (!leg.greeks) {
      state.app.setStatusText(2, "Invalid Option Pricing");
      continue;
    }
    const Greeks& g = *leg.greeks;
    update.reset();
    update.clearBindings();
    update.bind(1, roundEven(g.OptPrice, 2));
    update.bind(2, 100 * g.OptDelta);
    update.bind(3, 100 * g.OptGamma);
    update.bind(4, g.OptTheta);
    update.bind(5, 100 * g.OptVega);
    update.bind(6, 100 * g.OptRho);
    update.bind(7, g.OptDelta);
    update.bind(8, g.OptGamma);
    update.bind(9, g.OptTheta);
    update.bind(10, g.OptVega);
    update.bind(11, 100 * g.OptRho);
    update.bind(12, Sheet);
    update.bind(13, leg.strike);
    update.bind(14, leg.type);
    update.exec();
  }
  update.reset();
  writes.release();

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
