#include "unloading.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "database.h"
#include "quillonerror.h"
#include "tradeposting.h"

namespace quillon {
namespace {

enum class TradeKind { Manual, Loaded };

struct TrackRow {
  int64_t rowid = 0;
  std::string fo;
  double strike = 0;
  int64_t units = 0;
  double traded = 0;
  std::string sheet;
};

std::vector<TrackRow> tradesOfDay(Database& db, TradeKind kind, const std::string& Dated) {
  const char* sql = kind == TradeKind::Manual
                        ? "SELECT rowid, [F_O], [Strike], [Units], [Traded], [Sheet] FROM "
                          "[TempTrack] WHERE [TradeNo] = 0 AND [Dated] = ? ORDER BY rowid"
                        : "SELECT rowid, [F_O], [Strike], [Units], [Traded], [Sheet] FROM "
                          "[TempTrack] WHERE [TradeNo] <> 0 AND [Dated] = ? ORDER BY rowid";
  SQLite::Statement q(db.sql(), sql);
  q.bind(1, Dated);
  std::vector<TrackRow> rows;
  while (q.executeStep()) {
    TrackRow r;
    r.rowid = q.getColumn(0).getInt64();
    r.fo = q.getColumn(1).getString();
    r.strike = q.getColumn(2).getDouble();
    r.units = q.getColumn(3).getInt64();
    r.traded = q.getColumn(4).getDouble();
    r.sheet = q.getColumn(5).getString();
    rows.push_back(std::move(r));
  }
  return rows;
}

// Posts the reverse of one trade: the same sheet, instrument and price with the units negated.
bool postReversal(AppState& state, const TrackRow& row) {
  const int64_t negated = -row.units;
  if (negated < std::numeric_limits<int32_t>::min() ||
      negated > std::numeric_limits<int32_t>::max()) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  const auto qty = static_cast<int32_t>(negated);
  const std::string timed = state.nowText();
  const bool option = row.fo != "FUT" && row.fo != "EQ";
  const Posting reversal =
      Posting::reversal(row.sheet, option ? row.strike : 0.0, option ? row.fo : std::string(), qty,
                        row.traded, timed);
  if (row.fo == "FUT") return ModifyFuture(state, reversal);
  if (row.fo == "EQ") return ModifyEquity(state, reversal);
  return ModifyOption(state, reversal);
}

// Reverses the day's trades of one kind and takes them out of the trade book. A trade leaves the
// book together with its reversal, in one unit of work; a trade whose reversal was refused (its
// sheet has no open window) stays, so that no position is left without the trade that made it.
void unloadTrades(AppState& state, TradeKind kind, const std::string& Dated) {
  const char* tag = kind == TradeKind::Manual ? "MDIUNLOADMANUALALL" : "MDIUNLOADTradedALL";
  try {
    Database& db = state.db;
    // One unit of work for the whole day, for speed; what was done before a failure stays.
    Savepoint day(db);
    try {
      const auto rows = tradesOfDay(db, kind, Dated);
      if (rows.empty()) {
        state.app.setStatusText(2, (kind == TradeKind::Manual ? "Manual trade Doesnot exists : "
                                                              : "Traded trade Doesnot exists : ") +
                                       Dated);
      }
      for (const auto& row : rows) {
        Savepoint trade(db);
        if (postReversal(state, row)) {
          auto& remove = db.cached("DELETE FROM [TempTrack] WHERE rowid = ?");
          remove.bind(1, row.rowid);
          remove.exec();
        }
        trade.release();
      }
    } catch (...) {
      state.poLog.LogError(std::current_exception(), tag);
    }
    day.release();
  } catch (...) {
    state.poLog.LogError(std::current_exception(), tag);
  }
}

void refreshOpenWindows(AppState& state) {
  state.registry.forEachOpen([](int, SheetWindow& window) { window.RefreshFlexGrids(); });
}

}  // namespace

void UnloadManualTrades(AppState& state, const std::string& Dated) {
  unloadTrades(state, TradeKind::Manual, Dated);
}

void UnloadLoadedTrades(AppState& state, const std::string& Dated) {
  unloadTrades(state, TradeKind::Loaded, Dated);
}

void UnloadManualTradesAndRefresh(AppState& state, const std::string& Dated) {
  UnloadManualTrades(state, Dated);
  refreshOpenWindows(state);
}

void UnloadLoadedTradesAndRefresh(AppState& state, const std::string& Dated) {
  UnloadLoadedTrades(state, Dated);
  refreshOpenWindows(state);
}

}  // namespace quillon
