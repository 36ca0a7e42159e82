/*
 * Works out the totals of one sheet from its stored row and its strike rows and stores them back.
 * refreshSheetTotals reads both, hands them to ComputeSheetTotals, which touches no database, and
 * writes the results under one savepoint. Totals are kept as the text a box shows and later steps
 * read that text back, so what is summed and stored agrees with what is displayed. If anything
 * throws, the public wrapper first puts back the delta-neutral quantities that were written ahead,
 * then passes the exception on.
 */
#include "sheettotals.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cmath>
#include <limits>

#include "database.h"
#include "heldstatement.h"
#include "numbers.h"
#include "quillonerror.h"
#include "storedvalue.h"

namespace quillon {
namespace {

// Callers add in 64 bits and narrow here, so a total beyond 32 bits throws instead of wrapping
// round.
int32_t checked32(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  return static_cast<int32_t>(v);
}

std::string wholeText(int32_t v) { return std::to_string(v); }

// The number a box's text reads as.
double value(const std::string& text) { return toNumber(text); }

// whole(sign x sum) as text, "0" for a sum without a value.
std::string sumOr0(const std::optional<double>& v, double sign) {
  return v ? wholeText(whole(sign * *v)) : std::string("0");
}

StoredSheetInputs readStoredRow(Database& db, const std::string& Sheet) {
  // The last two columns give the traded value only while the position is 0 and NULL otherwise;
  // sumOr0 later shows a missing value as "0". So an open position has no realised result.
  SQLite::Statement& q = db.cached(
      "SELECT [Market], [CallIV], [PutIV], [Days], [Future], [Traded], [Equity], [ETraded], "
      "[Expense], [ExpFuture], [ExpEquity], [ExpOptions], "
      "CASE WHEN [Future] = 0 THEN [Traded] END, CASE WHEN [Equity] = 0 THEN [ETraded] END "
      "FROM [TempSheetList] WHERE [Sheet] = ?");
  q.bind(1, Sheet);
  if (!q.executeStep()) {
    // The statement is cached and shared, so every way out resets it; left mid-row it would keep
    // its read open.
    q.reset();
    throw noCurrentRecord();
  }
  StoredSheetInputs r;
  try {
    // Follows the first twelve columns of the SELECT one for one; columns 12 and 13 are read apart
    // because they may be missing.
    double* const order[] = {&r.Market,  &r.CallIV,    &r.PutIV,     &r.Days,
                             &r.Future,  &r.Traded,    &r.Equity,    &r.ETraded,
                             &r.Expense, &r.ExpFuture, &r.ExpEquity, &r.ExpOptions};
    int column = 0;
    for (double* v : order) *v = storedNumber(q.getColumn(column++));
    r.FutureRealised = storedSum(q.getColumn(12));
    r.EquityRealised = storedSum(q.getColumn(13));
  } catch (...) {
    q.reset();
    throw;
  }
  q.reset();
  return r;
}

StrikeSums readStrikeSums(Database& db, const std::string& Sheet, int64_t& rows) {
  // Rows with 0 units or 0 traded meet more than one of the first four conditions, but their
  // product is 0, so nothing is counted twice.
  SQLite::Statement& q = db.cached(
      "SELECT "
      "SUM(CASE WHEN [Units] <= 0 AND [Traded] >= 0 THEN [Units] * [Traded] END), "
      "SUM(CASE WHEN [Units] <= 0 AND [Traded] <= 0 THEN [Units] * [Traded] END), "
      "SUM(CASE WHEN [Units] >= 0 AND [Traded] >= 0 THEN [Units] * [Traded] END), "
      "SUM(CASE WHEN [Units] >= 0 AND [Traded] <= 0 THEN [Units] * [Traded] END), "
      "SUM([Units] * [Traded]), "
      "SUM(CASE WHEN [C_P] = 'CE' THEN [Units] * [Price] END), "
      "SUM(CASE WHEN [C_P] = 'PE' THEN [Units] * [Price] END), "
      "SUM(CASE WHEN [C_P] = 'CE' AND [Units] = 0 THEN [Traded] END), "
      "SUM(CASE WHEN [C_P] = 'PE' AND [Units] = 0 THEN [Traded] END), "
      "SUM(CASE WHEN [C_P] = 'CE' AND [Units] >= 0 THEN [Units] END), "
      "SUM(CASE WHEN [C_P] = 'CE' AND [Units] <= 0 THEN [Units] END), "
      "SUM(CASE WHEN [C_P] = 'PE' AND [Units] >= 0 THEN [Units] END), "
      "SUM(CASE WHEN [C_P] = 'PE' AND [Units] <= 0 THEN [Units] END), "
      "SUM([Units] * [Delta]), COUNT(*) "
      "FROM [TempSheets] WHERE [Sheet] = ?");
  q.bind(1, Sheet);
  // An aggregate without GROUP BY returns one row even for a sheet without strikes, so the result
  // needs no test: the sums are then NULL and the count 0.
  q.executeStep();
  StrikeSums s;
  std::optional<double>* const order[] = {
      &s.shortPaid, &s.shortReceived, &s.longPaid,     &s.longReceived, &s.premium,
      &s.callValue, &s.putValue,      &s.callRealised, &s.putRealised,  &s.callLong,
      &s.callShort, &s.putLong,       &s.putShort,     &s.delta};
  int column = 0;
  for (auto* v : order) *v = storedSum(q.getColumn(column++));
  rows = q.getColumn(column).getInt64();
  q.reset();
  return s;
}

}  // namespace

int64_t SheetNetBalance(double balance, double expenseTotal) {
  // The first operand is widened before the subtraction, so the difference of two 32-bit numbers
  // cannot overflow.
  return int64_t{whole(balance)} - whole(expenseTotal);
}

// The steps depend on their order: the balance needs the gains, the net balance needs both balance
// and expenses, and the stored row is filled last from the finished texts.
SheetTotals ComputeSheetTotals(const TotalsInputs& in) {
  const StoredSheetInputs& row = in.row;
  const StrikeSums& s = in.sums;
  SheetTotals t;

  // 1. The stored row as its boxes show it.
  t.Market = decimalText(row.Market);
  t.CallIV = decimalText(row.CallIV);
  t.PutIV = decimalText(row.PutIV);
  t.Days = decimalText(row.Days);
  t.Future = decimalText(row.Future);
  t.FutureTraded = decimalText(row.Traded);
  t.Equity = decimalText(row.Equity);
  t.EquityTraded = decimalText(row.ETraded);
  t.ExpTotal = decimalText(row.Expense);
  t.ExpFuture = decimalText(row.ExpFuture);
  t.ExpEquity = decimalText(row.ExpEquity);
  t.ExpOption = decimalText(row.ExpOptions);

  // 2. Option exposure: the four partial sums, each made whole on its own.
  t.Exposure = sumOr0(s.shortPaid, -1);
  // The signs make each part add its magnitude: -50 units traded at 10 give -500, negated to 500,
  // and 20 units at 5 add 100, so the exposure is 600.
  if (s.shortReceived) t.Exposure = wholeText(whole(value(t.Exposure) + whole(*s.shortReceived)));
  if (s.longPaid) t.Exposure = wholeText(whole(value(t.Exposure) + whole(*s.longPaid)));
  if (s.longReceived) t.Exposure = wholeText(whole(value(t.Exposure) + whole(-*s.longReceived)));

  // 3. Futures and equity exposure, then in units of ten million.
  t.Exposure = decimalText(value(t.Exposure) +
                           std::fabs(value(t.Future)) * std::fabs(value(t.FutureTraded)));
  t.Exposure = decimalText(value(t.Exposure) +
                           std::fabs(value(t.Equity)) * std::fabs(value(t.EquityTraded)));
  // An exposure of 7500000 becomes "0.7500"; four decimals mean steps of 1000, and the exposure
  // margin below is built from this rounded figure.
  t.Exposure = formatFixed(value(t.Exposure) / 10000000.0, 4);

  // 4. Premium balance.
  t.PremiumGain = sumOr0(s.premium, -1);
  // 5. Value of the open options.
  t.CallGainU = sumOr0(s.callValue, 1);
  t.PutGainU = sumOr0(s.putValue, 1);
  // 6. Unrealised futures and equity results.
  t.FutureGainU = wholeText(whole((value(t.Market) - value(t.FutureTraded)) * value(t.Future)));
  // The sign of the quantity turns a rise into a loss for a short position: (110 - 100) x -50 is
  // -500.
  t.EquityGainU = wholeText(whole((value(t.Market) - value(t.EquityTraded)) * value(t.Equity)));
  // 7. Realised results.
  t.CallGainR = sumOr0(s.callRealised, 1);
  t.PutGainR = sumOr0(s.putRealised, 1);
  t.FutureGainR = sumOr0(row.FutureRealised, 1);
  t.EquityGainR = sumOr0(row.EquityRealised, 1);
  // 8. Balance.
  {
    double b = value(t.PremiumGain);
    for (const std::string* part : {&t.FutureGainU, &t.FutureGainR, &t.EquityGainU, &t.EquityGainR,
                                    &t.CallGainU, &t.CallGainR, &t.PutGainU, &t.PutGainR}) {
      // Adds the rounded parts rather than the raw sums, so the balance matches the figures shown.
      b += value(*part);
    }
    t.Balance = wholeText(whole(b));
  }
  // 9. Expenses and net balance.
  t.ExpTotal = wholeText(checked32(int64_t{whole(value(t.ExpFuture))} + whole(value(t.ExpEquity)) +
                                   whole(value(t.ExpOption))));
  t.NetBalance = wholeText(checked32(SheetNetBalance(value(t.Balance), value(t.ExpTotal))));
  // 10. Option units.
  t.CallLong = sumOr0(s.callLong, 1);
  t.CallShort = sumOr0(s.callShort, 1);
  t.PutLong = sumOr0(s.putLong, 1);
  t.PutShort = sumOr0(s.putShort, 1);
  // CallShort is a sum of negative units, so adding gives the net: 100 and -150 make -50.
  t.CallNet = decimalText(value(t.CallLong) + value(t.CallShort));
  t.PutNet = decimalText(value(t.PutLong) + value(t.PutShort));
  // 11. Kept for the stored row only.
  const int32_t primR = checked32(int64_t{whole(value(t.PremiumGain))} + whole(value(t.CallGainR)) +
                                  whole(value(t.PutGainR)));
  const double stock = whole(value(t.Equity)) >= 0 ? value(t.Market) * value(t.Equity) : 0.0;
  // 12. Delta-neutral quantity and its split into whole lots and equity.
  const int32_t dn =
      checked32(-(int64_t{whole(in.Delta)} + whole(value(t.Future)) + whole(value(t.Equity))));
  t.DeltaNeutral = wholeText(dn);
  const int32_t lot = whole(in.LotSize);
  // A lot size that rounds to 0, 0.4 for example, stops here as well; no totals come back and
  // nothing is stored.
  if (lot == 0) throw QuillonError(errnum::DivisionByZero, "QUILLON2007", "Division by zero");
  // With dn -80 and a lot of 50 the quotient -1.6 rounds to -2, so DNFuture is -100 and DNEquity
  // takes the remaining 20. The cast keeps the division from dropping its fraction.
  t.DNFuture = wholeText(checked32(int64_t{whole(static_cast<double>(dn) / lot)} * lot));
  t.DNEquity = wholeText(checked32(int64_t{dn} - whole(value(t.DNFuture))));
  t.DN = dn;
  t.hasStrikeRows = s.delta.has_value();

  // 16. The stored row.
  StoredSheetTotals& r = t.stored;
  r.Balance = value(t.Balance);
  r.Expense = value(t.ExpTotal);
  r.Market = roundEven(value(t.Market), 2);
  r.CallIV = value(t.CallIV);
  r.PutIV = value(t.PutIV);
  r.SpanMargin = in.InitMargin;
  r.Exposure = value(t.Exposure);
  // Multiplying by 10000000 undoes the division of step 3: an exposure of 0.75 at 5 percent gives
  // 375000.
  r.ExposureMargin = value(t.Exposure) * in.ExpMargin / 100 * 10000000;
  r.DNeutral = value(t.DeltaNeutral);
  r.Delta = in.Delta;
  r.Gamma = in.Gamma;
  r.Vega = in.Vega;
  r.Theta = in.Theta;
  r.Rho = in.Rho;
  r.Future = value(t.Future);
  r.Traded = value(t.FutureTraded);
  r.Equity = value(t.Equity);
  r.ETraded = value(t.EquityTraded);
  r.FutR = value(t.FutureGainR);
  r.EquR = value(t.EquityGainR);
  r.CallR = value(t.CallGainR);
  r.PutR = value(t.PutGainR);
  r.FutU = value(t.FutureGainU);
  r.EquU = value(t.EquityGainU);
  r.CallU = value(t.CallGainU);
  r.PutU = value(t.PutGainU);
  r.ExpFuture = value(t.ExpFuture);
  r.ExpEquity = value(t.ExpEquity);
  r.ExpOptions = value(t.ExpOption);
  r.Days = value(t.Days);
  r.Prim = value(t.PremiumGain);
  r.PrimR = primR;
  r.Stock = stock;
  return t;
}

void RestoreDeltaNeutral(Database& db, const DeltaNeutralAhead& ahead) {
  const StampNeutralWrites neutral(db);
  Savepoint unit(db);
  for (const auto& [rowid, value] : ahead.before) {
    SQLite::Statement& u = db.cached("UPDATE [TempSheets] SET [DNeutral] = ? WHERE rowid = ?");
    if (value) {
      u.bind(1, *value);
    } else {
      // In SQLiteCpp, bind with an index alone binds NULL, so a quantity that was empty becomes
      // empty again.
      u.bind(1);
    }
    u.bind(2, rowid);
    u.exec();
  }
  unit.release();
}

namespace {

SheetTotals refreshSheetTotals(AppState& state, const std::string& Sheet, TotalsInputs in);

}  // namespace

SheetTotals RefreshSheetTotals(AppState& state, const std::string& Sheet, TotalsInputs in) {
  // Copied out before in is moved from, because the handler still needs it. What it points to must
  // outlive the call.
  const DeltaNeutralAhead* ahead = in.ahead;
  try {
    return refreshSheetTotals(state, Sheet, std::move(in));
  } catch (...) {
    // Nothing of these totals is stored: neither are the quantities written ahead of them.
    if (ahead) RestoreDeltaNeutral(state.db, *ahead);
    throw;
  }
}

namespace {

SheetTotals refreshSheetTotals(AppState& state, const std::string& Sheet, TotalsInputs in) {
  Database& db = state.db;
  // The strike rows hold the quantities of this very computation when the valuation wrote them
  // ahead and nothing was written since.
  const bool writtenAhead = in.ahead && db.shownStamp() == in.ahead->after;
  in.row = readStoredRow(db, Sheet);
  int64_t rows = 0;
  in.sums = readStrikeSums(db, Sheet, rows);
  // Throws before the savepoint is opened when a total overflows or the lot size is 0, so nothing
  // has been written here by then.
  const SheetTotals t = ComputeSheetTotals(in);

  // Every value goes in already in its column's stored form, so the column-type triggers have
  // nothing to do (and are off for a sheet of many rows).
  // Prices, Greeks and totals decide nothing a trade-file load does.
  const StampNeutralWrites neutral(db);
  // Declared before the savepoint and so destroyed after it: the writes are settled before the
  // trigger switch goes away.
  std::optional<TriggerSwitch> triggersOff;
  if (rows > static_cast<int64_t>(kRowsWorthTriggersOff)) triggersOff.emplace(db, false);
  Savepoint writes(db);
  // 13. Delta-neutral quantity of each strike row, written where it changes. A quotient beyond
  // the whole-number range (a strike whose delta rounds to almost nothing) is stored as 0, like a
  // delta of 0; without strike sums only the rows of delta 0 take theirs.
  if (!(writtenAhead && t.hasStrikeRows && t.DN == in.ahead->DN)) {
    // IS NOT also compares NULL, so an empty quantity is filled while an equal one is not written
    // again. With a DN of -80, a row of delta 40 gets -80 / 40 x 100 = -200.
    static const HeldStatement u(
        "UPDATE [TempSheets] SET [DNeutral] = n.value FROM (SELECT rowid AS id, "
        "CASE WHEN [Delta] = 0 THEN 0 "
        "WHEN ((?1 / [Delta]) * 100) < 2147483647.5 AND ((?1 / [Delta]) * 100) > -2147483648.5 "
        "THEN jet_long((?1 / [Delta]) * 100) ELSE 0 END AS value "
        "FROM [TempSheets] WHERE [Sheet] = ?2 AND ([Delta] = 0 OR (?3 AND [Delta] <> 0))) AS n "
        "WHERE [TempSheets].rowid = n.id AND [DNeutral] IS NOT n.value");
    SQLite::Statement& q = db.cached(u);
    // Bound as a floating-point number, since SQLite would drop the fraction when dividing one
    // integer by another.
    q.bind(1, static_cast<double>(t.DN));
    q.bind(2, Sheet);
    q.bind(3, t.hasStrikeRows ? 1 : 0);
    q.exec();
  }
  // 16. The stored row.
  {
    // The placeholders have no numbers, so their order must be that of the list bound below: 31
    // values in the loop, then PrimR, Stock and the sheet's key.
    static const HeldStatement u(
        "UPDATE [TempSheetList] SET [Balance] = jet_long(?), [Expense] = jet_long(?), "
        "[Market] = jet_currency(?), [CallIV] = jet_currency(?), [PutIV] = jet_currency(?), "
        "[SPAN Margin] = jet_currency(?), [Exposure] = jet_currency(?), "
        "[Exposure Margin] = jet_currency(?), [DNeutral] = jet_long(?), [Delta] = jet_long(?), "
        "[Gamma] = jet_currency(?), [Vega] = jet_long(?), [Theta] = jet_long(?), "
        "[Rho] = jet_long(?), [Future] = jet_long(?), [Traded] = jet_currency(?), "
        "[Equity] = jet_long(?), [ETraded] = jet_currency(?), [FutR] = jet_long(?), "
        "[EquR] = jet_long(?), [CallR] = jet_long(?), [PutR] = jet_long(?), "
        "[FutU] = jet_long(?), [EquU] = jet_long(?), [CallU] = jet_long(?), "
        "[PutU] = jet_long(?), [ExpFuture] = jet_long(?), [ExpEquity] = jet_long(?), "
        "[ExpOptions] = jet_long(?), [Days] = jet_integer(?), [Prim] = jet_long(?), "
        "[PrimR] = jet_long(?), [Stock] = jet_long(?) WHERE [Sheet] = ?");
    SQLite::Statement& q = db.cached(u);
    const StoredSheetTotals& r = t.stored;
    int i = 1;
    for (double v :
         {r.Balance,        r.Expense,  r.Market, r.CallIV,  r.PutIV, r.SpanMargin, r.Exposure,
          r.ExposureMargin, r.DNeutral, r.Delta,  r.Gamma,   r.Vega,  r.Theta,      r.Rho,
          r.Future,         r.Traded,   r.Equity, r.ETraded, r.FutR,  r.EquR,       r.CallR,
          r.PutR,           r.FutU,     r.EquU,   r.CallU,   r.PutU,  r.ExpFuture,  r.ExpEquity,
          r.ExpOptions,     r.Days,     r.Prim}) {
      q.bind(i++, v);
    }
    q.bind(i++, r.PrimR);
    q.bind(i++, r.Stock);
    q.bind(i++, Sheet);
    q.exec();
  }
  writes.release();
  return t;
}

}  // namespace

}  // namespace quillon
