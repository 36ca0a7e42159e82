#include "sheetvaluation.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cmath>
#include <limits>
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

// A stored value as SQLite's arithmetic takes it.
struct SqlNumber {
  enum Kind { Null, Int, Real, Other } kind = Null;
  int64_t i = 0;
  double r = 0;
  double real() const { return kind == Int ? static_cast<double>(i) : r; }
};

SqlNumber sqlNumberOf(const SQLite::Column& c) {
  SqlNumber n;
  if (c.isNull()) return n;
  if (c.isInteger()) {
    n.kind = SqlNumber::Int;
    n.i = c.getInt64();
  } else if (c.isFloat()) {
    n.kind = SqlNumber::Real;
    n.r = c.getDouble();
  } else {
    n.kind = SqlNumber::Other;
  }
  return n;
}

// a * b as SQLite multiplies: whole numbers exactly unless the product overflows, otherwise in
// doubles; NULL with a NULL, and for a product that is not a number.
SqlNumber sqlProduct(const SqlNumber& a, const SqlNumber& b) {
  SqlNumber p;
  if (a.kind == SqlNumber::Null || b.kind == SqlNumber::Null) return p;
  if (a.kind == SqlNumber::Int && b.kind == SqlNumber::Int &&
      !__builtin_mul_overflow(a.i, b.i, &p.i)) {
    p.kind = SqlNumber::Int;
    return p;
  }
  const double r = b.real() * a.real();
  if (std::isnan(r)) return p;
  p.kind = SqlNumber::Real;
  p.r = r;
  return p;
}

// SQL's SUM over numbers, as SQLite adds them: whole numbers exactly while every term is one,
// otherwise the double sum of the terms in their order; nothing over no term, a failure when the
// whole sum overflows.
class SqlSum {
 public:
  void add(const SqlNumber& v) {
    if (v.kind == SqlNumber::Null) return;
    ++count_;
    if (v.kind == SqlNumber::Int) {
      real_ += static_cast<double>(v.i);
      if (!approx_ && __builtin_add_overflow(whole_, v.i, &whole_)) approx_ = overflow_ = true;
    } else {
      real_ += v.r;
      approx_ = true;
    }
  }
  bool failed() const { return overflow_; }
  std::optional<double> value() const {
    if (count_ == 0) return std::nullopt;
    return approx_ ? real_ : static_cast<double>(whole_);
  }

 private:
  double real_ = 0;
  int64_t whole_ = 0;
  int64_t count_ = 0;
  bool approx_ = false;
  bool overflow_ = false;
};

// A strike row of the sheet as the valuation finds it.
struct StrikeRow {
  int64_t rowid = 0;
  std::optional<double> strike;  // nothing when the stored strike is no number
  bool call = false;
  bool option = false;  // a call or a put row
  SqlNumber units, delta, dneutral;
};

// The stored Delta of a valued leg: jet_currency of 100 x the model's delta.
std::optional<double> storedDelta(const Greeks& g) {
  const double x = 100 * g.OptDelta;
  if (!currencyInRange(x)) return std::nullopt;
  return roundEven(x, 4);
}

// A strike row's delta-neutral quantity as the totals' statement computes it: 0 for a Delta of
// 0, (DN / Delta) x 100 made whole, or 0 beyond the whole-number range.
int64_t deltaNeutralOf(int32_t dn, const SqlNumber& delta) {
  const double d = delta.real();
  if (d == 0) return 0;
  const double q = (static_cast<double>(dn) / d) * 100;
  if (!std::isnan(q) && q < 2147483647.5 && q > -2147483648.5) {
    return static_cast<int64_t>(roundEven(q, 0));
  }
  return 0;
}

// The sheet's delta-neutral quantity as the totals will compute it, after the leg writes give
// the rows `newDelta`: nothing where that cannot be done as they do it.
std::optional<int32_t> deltaNeutralAhead(Database& db, const std::string& Sheet,
                                         const std::vector<StrikeRow>& rows,
                                         const std::vector<std::optional<SqlNumber>>& newDelta) {
  SqlSum sum;
  for (size_t i = 0; i < rows.size(); ++i) {
    const SqlNumber& delta = newDelta[i] ? *newDelta[i] : rows[i].delta;
    if (rows[i].units.kind == SqlNumber::Other || delta.kind == SqlNumber::Other) {
      return std::nullopt;
    }
    sum.add(sqlProduct(rows[i].units, delta));
  }
  const std::optional<double> s = sum.value();
  if (sum.failed() || !s) return std::nullopt;
  try {
    double future = 0;
    double equity = 0;
    {
      SQLite::Statement& q =
          db.cached("SELECT [Future], [Equity] FROM [TempSheetList] WHERE [Sheet] = ?");
      q.bind(1, Sheet);
      if (!q.executeStep()) {
        q.reset();
        return std::nullopt;
      }
      try {
        future = storedNumber(q.getColumn(0));
        equity = storedNumber(q.getColumn(1));
      } catch (...) {
        q.reset();
        throw;
      }
      q.reset();
    }
    // The Delta box's text, read back by the totals; Future and Equity through their boxes.
    const double boxDelta = toNumber(wholeText(*s / 100));
    const int64_t dn = -(int64_t{whole(boxDelta)} + whole(toNumber(decimalText(future))) +
                         whole(toNumber(decimalText(equity))));
    if (dn < std::numeric_limits<int32_t>::min() || dn > std::numeric_limits<int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<int32_t>(dn);
  } catch (const QuillonError&) {
    return std::nullopt;
  }
}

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

SheetValuation RefreshSheetValuation(AppState& state, const std::string& Sheet, double rate,
                                     bool totalsFollow) {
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

  // The sheet's rows, read in full before the first write, in the order the sums over them add
  // them (the sheet's index); the strikes of the call rows are the ladder the legs are valued on.
  std::vector<StrikeRow> rows;
  std::vector<double> strikes;
  {
    static const HeldStatement read(
        "SELECT rowid, [Strike], [C_P] = 'CE', [C_P] IN ('CE', 'PE'), [Units], [Delta], "
        "[DNeutral] FROM [TempSheets] WHERE [Sheet] = ? ORDER BY [Strike], [C_P]");
    SQLite::Statement& q = db.cached(read);
    q.bind(1, Sheet);
    while (q.executeStep()) {
      const SQLite::Column strike = q.getColumn(1);
      StrikeRow r;
      r.rowid = q.getColumn(0).getInt64();
      if (strike.isInteger() || strike.isFloat()) r.strike = strike.getDouble();
      r.call = q.getColumn(2).getInt() != 0;
      r.option = q.getColumn(3).getInt() != 0;
      r.units = sqlNumberOf(q.getColumn(4));
      r.delta = sqlNumberOf(q.getColumn(5));
      r.dneutral = sqlNumberOf(q.getColumn(6));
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
  // Per row, where its leg is written: the index of its write and the Delta it gets.
  std::vector<size_t> writeOfRow(rows.size(), SIZE_MAX);
  std::vector<std::optional<SqlNumber>> newDelta(rows.size());
  bool deltasKnown = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    const StrikeRow& r = rows[i];
    if (!r.option || !r.strike) continue;
    const auto found = legOfStrike.find(*r.strike);
    if (found == legOfStrike.end()) continue;
    const LegValuation& leg = result.legs[found->second + (r.call ? 0 : 1)];
    if (!leg.greeks) continue;
    writeOfRow[i] = writes.size();
    writes.emplace_back(r.rowid, &*leg.greeks);
    if (const std::optional<double> d = storedDelta(*leg.greeks)) {
      newDelta[i] = SqlNumber{SqlNumber::Real, 0, *d};
    } else {
      deltasKnown = false;
    }
  }
  for (const LegValuation& leg : result.legs) {
    if (!leg.greeks) state.app.setStatusText(2, "Invalid Option Pricing");
  }

  // The delta-neutral quantities the totals will write, computed from the legs about to be
  // written, so that each row is written once: with its leg, or alone where only its quantity
  // changes. Each row with a Delta takes one (the sheet then has strike rows).
  std::optional<DeltaNeutralAhead> ahead;
  std::vector<int64_t> aheadOfWrite;
  std::vector<std::pair<int64_t, int64_t>> aheadAlone;
  if (totalsFollow && deltasKnown) {
    if (const std::optional<int32_t> dn = deltaNeutralAhead(db, Sheet, rows, newDelta)) {
      ahead.emplace();
      ahead->DN = *dn;
      aheadOfWrite.resize(writes.size());
      for (size_t i = 0; i < rows.size() && ahead; ++i) {
        const SqlNumber& delta = newDelta[i] ? *newDelta[i] : rows[i].delta;
        if (delta.kind == SqlNumber::Null) continue;
        const int64_t value = deltaNeutralOf(*dn, delta);
        const SqlNumber& old = rows[i].dneutral;
        if (old.kind == SqlNumber::Int && old.i == value) {
          if (writeOfRow[i] != SIZE_MAX) aheadOfWrite[writeOfRow[i]] = value;
          continue;
        }
        if (old.kind != SqlNumber::Null && old.kind != SqlNumber::Int) {
          ahead.reset();  // a former value that could not be given back as it was
          break;
        }
        ahead->before.emplace_back(rows[i].rowid, old.kind == SqlNumber::Int
                                                      ? std::optional<int64_t>(old.i)
                                                      : std::nullopt);
        if (writeOfRow[i] != SIZE_MAX) {
          aheadOfWrite[writeOfRow[i]] = value;
        } else {
          aheadAlone.emplace_back(rows[i].rowid, value);
        }
      }
    }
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
#define QUILLON_LEG_COLUMNS                                                              \
  "UPDATE [TempSheets] SET [Price] = jet_currency(v.v1), [Delta] = jet_currency(v.v2), " \
  "[Gamma] = jet_currency(v.v3), [Theta] = jet_currency(v.v4), "                         \
  "[Vega] = jet_currency(v.v5), [Rho] = jet_currency(v.v6), "                            \
  "[DVal] = jet_currency(v.v7 * [Units]), [GVal] = jet_currency(v.v8 * [Units]), "       \
  "[TVal] = jet_currency(v.v4 * [Units]), [VVal] = jet_currency(v.v9 * [Units]), "       \
  "[RVal] = jet_currency(v.v6 * [Units]) "
    static const HeldStatement writeLegs(QUILLON_LEG_COLUMNS
                                         "FROM packed_rows(?1, 9) AS v "
                                         "WHERE [TempSheets].rowid = v.id");
    // The same with the delta-neutral quantity, a whole number.
    static const HeldStatement writeLegsAhead(QUILLON_LEG_COLUMNS
                                              ", [DNeutral] = CAST(v.v10 AS INTEGER) "
                                              "FROM packed_rows(?1, 10) AS v "
                                              "WHERE [TempSheets].rowid = v.id");
#undef QUILLON_LEG_COLUMNS
    PackedRows legs(ahead ? 10 : 9);
    for (size_t w = 0; w < writes.size(); ++w) {
      const Greeks* g = writes[w].second;
      if (ahead) {
        legs.add(writes[w].first, {roundEven(g->OptPrice, 2), 100 * g->OptDelta, 100 * g->OptGamma,
                                   g->OptTheta, 100 * g->OptVega, 100 * g->OptRho, g->OptDelta,
                                   g->OptGamma, g->OptVega, static_cast<double>(aheadOfWrite[w])});
      } else {
        legs.add(writes[w].first,
                 {roundEven(g->OptPrice, 2), 100 * g->OptDelta, 100 * g->OptGamma, g->OptTheta,
                  100 * g->OptVega, 100 * g->OptRho, g->OptDelta, g->OptGamma, g->OptVega});
      }
    }
    SQLite::Statement& u = db.cached(ahead ? writeLegsAhead : writeLegs);
    u.bind(1, legs.bytes().data(), static_cast<int>(legs.bytes().size()));
    u.exec();
  }
  for (const auto& [rowid, value] : aheadAlone) {
    SQLite::Statement& u = db.cached("UPDATE [TempSheets] SET [DNeutral] = ? WHERE rowid = ?");
    u.bind(1, value);
    u.bind(2, rowid);
    u.exec();
  }
  unit.release();
  if (ahead) ahead->after = db.shownStamp();

  try {
    SQLite::Statement& sums = db.cached(
        "SELECT SUM([Units] * [Delta]), SUM([Units] * [Gamma]), SUM([Units] * [Vega]), "
        "SUM([Units] * [Theta]), SUM([Units] * [Rho]) FROM [TempSheets] WHERE [Sheet] = ?");
    sums.bind(1, Sheet);
    std::optional<GreekSums> s;
    try {
      sums.executeStep();
      if (!sums.getColumn(0).isNull()) {
        s = GreekSums{sums.getColumn(0).getDouble(), sums.getColumn(1).getDouble(),
                      sums.getColumn(2).getDouble(), sums.getColumn(3).getDouble(),
                      sums.getColumn(4).getDouble()};
      }
    } catch (...) {
      sums.reset();
      throw;
    }
    sums.reset();
    result.totals = OptionTotalsOf(s);
  } catch (...) {
    // The totals will not follow: the quantities written ahead go back to what they were.
    if (ahead) RestoreDeltaNeutral(db, *ahead);
    throw;
  }
  result.ahead = std::move(ahead);
  return result;
}

}  // namespace quillon
