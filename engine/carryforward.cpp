#include "carryforward.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "database.h"

namespace quillon {
namespace {

struct TradeRow {
  int64_t rowid = 0;
  std::string dated;
  std::string fo;
  double strike = 0;
  int64_t units = 0;
  int64_t unitsCF = 0;     // as stored
  int64_t newUnitsCF = 0;  // as this run finds it
};

std::vector<std::string> sheetKeys(Database& db) {
  SQLite::Statement q(db.sql(), "SELECT [Sheet] FROM [TempSheetList] ORDER BY rowid");
  std::vector<std::string> keys;
  while (q.executeStep()) keys.push_back(q.getColumn(0).getString());
  return keys;
}

// The sheet's trades, newest trading day first and within a day the highest trade number first;
// trades with the same number (manual ones) come latest entered first.
std::vector<TradeRow> tradesOfSheet(Database& db, const std::string& sheet) {
  auto& q = db.cached(
      "SELECT rowid, [Dated], [F_O], [Strike], [Units], [Units_CF] FROM [TempTrack] "
      "WHERE [Sheet] = ? ORDER BY [DatedSort] DESC, [TradeNo] DESC, rowid DESC");
  q.bind(1, sheet);
  std::vector<TradeRow> rows;
  while (q.executeStep()) {
    TradeRow r;
    r.rowid = q.getColumn(0).getInt64();
    r.dated = q.getColumn(1).getString();
    r.fo = q.getColumn(2).getString();
    r.strike = q.getColumn(3).getDouble();
    r.units = q.getColumn(4).getInt64();
    // An empty value is written as 0 like any other that changes.
    r.unitsCF =
        q.getColumn(5).isNull() ? std::numeric_limits<int64_t>::min() : q.getColumn(5).getInt64();
    rows.push_back(std::move(r));
  }
  return rows;
}

// The units that one trading day leaves open in one instrument go to that day's latest trades in
// the direction of the net; every other trade of the group carries nothing.
void allocate(std::vector<TradeRow>& rows) {
  using GroupKey = std::tuple<std::string, double, std::string>;
  std::map<GroupKey, std::vector<TradeRow*>> groups;
  for (auto& r : rows) groups[GroupKey{r.fo, r.strike, r.dated}].push_back(&r);
  for (auto& [key, members] : groups) {
    int64_t cf = 0;
    for (const TradeRow* r : members) cf += r->units;
    for (TradeRow* r : members) r->newUnitsCF = 0;
    const bool longNet = cf >= 0;
    for (TradeRow* r : members) {
      if (cf == 0) break;
      const bool candidate = longNet ? r->units > 0 : r->units < 0;
      if (!candidate) continue;
      if (std::llabs(r->units) <= std::llabs(cf)) {
        r->newUnitsCF = r->units;
        cf -= r->units;
      } else {
        r->newUnitsCF = cf;
        cf = 0;
      }
    }
  }
}

}  // namespace

void CarryForwardUnits(AppState& state) {
  try {
    Database& db = state.db;
    for (const std::string& sheet : sheetKeys(db)) {
      auto rows = tradesOfSheet(db, sheet);
      if (rows.empty()) {
        state.app.MsgBox("RECORD 0", MsgButtons::OK, MsgIcon::None, "");
        continue;
      }
      allocate(rows);
      // One sheet's trades are written as one unit of work: a failure leaves it as it was.
      Savepoint work(db);
      for (const auto& r : rows) {
        if (r.newUnitsCF == r.unitsCF) continue;
        auto& update = db.cached("UPDATE [TempTrack] SET [Units_CF] = ? WHERE rowid = ?");
        update.bind(1, r.newUnitsCF);
        update.bind(2, r.rowid);
        update.exec();
      }
      work.release();
    }
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "MDICARRYFW");
  }
}

}  // namespace quillon
