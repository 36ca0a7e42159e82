/*
 * Reads and updates the stored rows behind one sheet window: symbol parameters, the opening row,
 * single input values and the strike grid. Apart from the grid, the functions use statements
 * cached in the database object, so the reads reset theirs before returning. The updates go to
 * TempSheetList by sheet key inside a StampNeutralWrites guard.
 */
#include "sheetstore.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "database.h"
#include "numbers.h"
#include "quillonerror.h"
#include "rawstatement.h"
#include "storedvalue.h"

namespace quillon {
namespace {

// A stored column as the plain decimal text a box shows.
std::string columnText(const SQLite::Column& c) {
  // NULL shows as "0". Text that reads as a number is put into the same decimal form as a real
  // number; other text passes through unchanged.
  if (c.isNull()) return "0";
  if (c.isText()) {
    const std::string t = c.getString();
    if (auto n = readNumber(t)) return decimalText(*n);
    return t;
  }
  return decimalText(c.getDouble());
}

}  // namespace

std::optional<SymbolParameters> ReadSymbolParameters(AppState& state, const std::string& Symbol) {
  SQLite::Statement& q =
      state.db.cached("SELECT [LotSize], [ExpMargin] FROM [ScriptMaster] WHERE [Symbol] = ?");
  q.bind(1, Symbol);
  // No row is an ordinary answer here, while ReadSheetOpeningRow treats it as a failure.
  if (!q.executeStep()) {
    q.reset();
    return std::nullopt;
  }
  SymbolParameters p;
  try {
    p.LotSize = q.getColumn(0).isNull() ? 0 : whole(q.getColumn(0).getDouble());
    p.ExpMargin = q.getColumn(1).isNull() ? 0 : q.getColumn(1).getDouble();
  } catch (...) {
    // The statement outlives this call in the cache. Left on its row, it would refuse the
    // parameters of the next call, so it is reset before the exception goes on.
    q.reset();
    throw;
  }
  q.reset();
  return p;
}

SheetOpeningRow ReadSheetOpeningRow(AppState& state, const std::string& Sheet) {
  SQLite::Statement& q = state.db.cached(
      "SELECT [Sheet], [Balance], [Expense], [ExpFuture], [ExpEquity], [ExpOptions], [Market], "
      "[CallIV], [PutIV], [Delta], [Gamma], [Vega], [Theta], [Rho], [Future], [Traded], "
      "[Equity], [ETraded], [FutR], [EquR], [CallR], [PutR], [Expiry], [IntRate] "
      "FROM [TempSheetList] WHERE [Sheet] = ?");
  q.bind(1, Sheet);
  if (!q.executeStep()) {
    q.reset();
    throw noCurrentRecord();
  }
  SheetOpeningRow r;
  r.Sheet = q.getColumn(0).getString();
  // The targets follow the SELECT list from column 1 to 21; column 0 is the key, and 22 and 23 are
  // read separately below. A column added in the middle must shift all three places.
  std::string* const order[] = {
      &r.Balance, &r.Expense, &r.ExpFuture, &r.ExpEquity, &r.ExpOptions, &r.Market, &r.CallIV,
      &r.PutIV,   &r.Delta,   &r.Gamma,     &r.Vega,      &r.Theta,      &r.Rho,    &r.Future,
      &r.Traded,  &r.Equity,  &r.ETraded,   &r.FutR,      &r.EquR,       &r.CallR,  &r.PutR};
  int column = 1;
  for (std::string* t : order) *t = columnText(q.getColumn(column++));
  r.Expiry = q.getColumn(22).getString();
  r.IntRate = q.getColumn(23).isNull() ? 0.0 : q.getColumn(23).getDouble();
  q.reset();
  return r;
}

// A key without a row updates nothing and raises no error; the same holds for the two functions
// below.
void StoreSheetDays(AppState& state, const std::string& Sheet, int32_t Days) {
  const StampNeutralWrites neutral(state.db);
  SQLite::Statement& u = state.db.cached("UPDATE [TempSheetList] SET [Days] = ? WHERE [Sheet] = ?");
  u.bind(1, Days);
  u.bind(2, Sheet);
  u.exec();
}

void StoreSheetMarket(AppState& state, const std::string& Sheet, double Market) {
  const StampNeutralWrites neutral(state.db);
  SQLite::Statement& u =
      state.db.cached("UPDATE [TempSheetList] SET [Market] = ? WHERE [Sheet] = ?");
  u.bind(1, Market);
  u.bind(2, Sheet);
  u.exec();
}

void StoreSheetInputs(AppState& state, const std::string& Sheet, double Market, double Days,
                      double CallIV, double PutIV) {
  const StampNeutralWrites neutral(state.db);
  SQLite::Statement& u = state.db.cached(
      "UPDATE [TempSheetList] SET [Market] = ?, [Days] = ?, [CallIV] = ?, [PutIV] = ? "
      "WHERE [Sheet] = ?");
  u.bind(1, Market);
  u.bind(2, Days);
  u.bind(3, CallIV);
  u.bind(4, PutIV);
  u.bind(5, Sheet);
  u.exec();
}

RowSet ReadStrikeGrid(AppState& state, const std::string& Sheet, bool openRowsOnly) {
  // Both query texts take the key as their single parameter, so one bind serves either.
  RawStatement q(
      state.db,
      openRowsOnly
          ? "SELECT * FROM [TempSheets] WHERE [Sheet] = ? AND [Units] <> 0 ORDER BY [Strike], [C_P]"
          : "SELECT * FROM [TempSheets] WHERE [Sheet] = ? ORDER BY [Strike], [C_P]");
  q.bind(1, Sheet);
  return q.readAll();
}

}  // namespace quillon
