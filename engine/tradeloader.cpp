#include "tradeloader.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "numbers.h"
#include "quillonerror.h"
#include "tradefilereader.h"
#include "tradeposting.h"
#include "traderecord.h"

namespace quillon {
namespace {

// One sheet as the load sees it: built from TempSheetList at the start, written back at the end.
struct SheetRow {
  std::string Sheet;
  std::string Symbol;
  std::string Expiry;
  std::optional<Date> expiryDate;
  std::optional<double> Market;
  std::optional<int> Days;
  bool marketTaken = false;
};

class SheetTable {
 public:
  explicit SheetTable(Database& db) {
    SQLite::Statement q(db.sql(),
                        "SELECT [Sheet], [Symbol], [Expiry], [Market], [Days] FROM [TempSheetList] "
                        "ORDER BY [ExpSort], [Symbol]");
    while (q.executeStep()) {
      SheetRow row;
      row.Sheet = q.getColumn(0).getString();
      row.Symbol = q.getColumn(1).getString();
      row.Expiry = q.getColumn(2).getString();
      row.expiryDate = parseDate(row.Expiry);
      if (!q.getColumn(3).isNull()) row.Market = q.getColumn(3).getDouble();
      if (!q.getColumn(4).isNull()) row.Days = q.getColumn(4).getInt();
      rows_.push_back(std::move(row));
    }
    // The first row of a symbol in this order is its earliest expiry: the sheet of its equity.
    for (size_t i = 0; i < rows_.size(); ++i) {
      bySymbol_.try_emplace(rows_[i].Symbol, i);
      bySymbolExpiry_.try_emplace(key(rows_[i].Symbol, rows_[i].Expiry), i);
    }
  }

  // The row a record is booked to, or nullptr when no sheet takes it.
  SheetRow* find(const TradeRecord& r) {
    if (r.kind == TradeKind::Equity) {
      const auto it = bySymbol_.find(r.symbol);
      return it == bySymbol_.end() ? nullptr : &rows_[it->second];
    }
    const auto it = bySymbolExpiry_.find(key(r.symbol, r.expiry));
    return it == bySymbolExpiry_.end() ? nullptr : &rows_[it->second];
  }

  std::vector<SheetRow>& rows() { return rows_; }

 private:
  static std::string key(const std::string& symbol, const std::string& expiry) {
    std::string k;
    k.reserve(symbol.size() + expiry.size() + 1);
    k.append(symbol).push_back('\0');
    k.append(expiry);
    return k;
  }

  std::vector<SheetRow> rows_;
  std::unordered_map<std::string, size_t> bySymbol_;
  std::unordered_map<std::string, size_t> bySymbolExpiry_;
};

}  // namespace

bool AlreadyLoaded(Database& db, const std::string& sheet, const TradeRecord& r) {
  static const HeldStatement loaded(kLoadedTradeQuery);
  SQLite::Statement& q = db.cached(loaded);
  q.bind(1, sheet);
  q.bind(2, r.TradeNo);
  q.bind(3, r.TradeNo2);
  q.bind(4, r.Timed);
  q.bind(5, r.Dated);
  // The book holds the price as its column stores it.
  q.bind(6, roundEven(r.Price, 4));
  q.bind(7, r.QTY);
  const bool found = q.executeStep();
  q.reset();
  return found;
}

PostOutcome PostTradeRecord(AppState& state, const TradeRecord& r, const std::string& sheet) {
  const Posting trade = Posting::fromRecord(r, sheet);
  bool posted = false;
  switch (r.kind) {
    case TradeKind::Equity:
      posted = ModifyEquity(state, trade);
      break;
    case TradeKind::Future:
      posted = ModifyFuture(state, trade);
      break;
    case TradeKind::Option:
      posted = ModifyOption(state, trade);
      break;
    case TradeKind::Other:
      return PostOutcome::NotValid;
  }
  return posted ? PostOutcome::Posted : PostOutcome::Refused;
}

namespace {

void writeBack(Database& db, const std::vector<SheetRow>& rows) {
  Savepoint sp(db);
  static const HeldStatement writeMarket(
      "UPDATE [TempSheetList] SET [Market] = jet_currency(?), [Days] = jet_integer(?) "
      "WHERE [Sheet] = ?");
  SQLite::Statement& u = db.cached(writeMarket);
  for (const auto& row : rows) {
    u.reset();
    u.clearBindings();
    if (row.Market) u.bind(1, roundEven(*row.Market, 2));
    if (row.Days) u.bind(2, *row.Days);
    u.bind(3, row.Sheet);
    u.exec();
  }
  u.reset();
  sp.release();
}

// A message box in the middle of the load. Other handlers run while it waits; their writes need
// the column-type triggers and the savepoints that the load's postings do without.
void showBox(AppState& state, const std::string& text) {
  const PostingBatch::Pause pause(state);
  state.app.MsgBox(text, MsgButtons::OK);
}

// Books one record, as far as it goes. Returns nothing; the sheet row and the last matched sheet
// carry what the end of the load needs.
void loadRecord(AppState& state, const PostingBatch& batch, SheetTable& sheets,
                const TradeRecord& r, std::string& lastMatched) {
  SheetRow* row = sheets.find(r);
  if (!row) return;
  lastMatched = row->Sheet;
  if (r.sign == 0) {
    showBox(state, "Not valid.");
    return;
  }
  if (r.defect != RecordDefect::None) return;
  if (AlreadyLoaded(state.db, row->Sheet, r)) return;
  // A sheet whose expiry is no date cannot tell a trade made after it: its records are skipped,
  // and said so once per sheet and run (the timed load runs again and again).
  if (!row->expiryDate) {
    if (state.sheetsWithoutExpiryDate.insert(row->Sheet).second) {
      state.poLog.LogStamped("Trades of " + row->Sheet + " not loaded: its expiry \"" +
                             row->Expiry + "\" is not a date");
      showBox(state, "The expiry of sheet " + row->Sheet + " (\"" + row->Expiry +
                         "\") is not a date: its trades are not loaded.");
    }
    return;
  }
  const int days = daysBetween(r.tradeDate, *row->expiryDate);
  if (days < 0) return;
  row->Days = days;

  const PostOutcome outcome = PostTradeRecord(state, r, row->Sheet);
  if (outcome == PostOutcome::NotValid) {
    showBox(state, "Not valid.");
    return;
  }
  if (outcome == PostOutcome::Refused) {
    if (batch.torn()) {
      throw QuillonError(errnum::Database, "QUILLON2007",
                         "The trade " + r.TradeNo2 + " was written in part; the load is undone");
    }
    showBox(state, "Invalid");
    return;
  }
  if (r.kind != TradeKind::Option && !row->marketTaken) {
    row->Market = r.Price;
    row->marketTaken = true;
  }
}

}  // namespace

void LoadTradeRecords(AppState& state, const std::string& FileName) {
  SheetTable sheets(state.db);
  TradeFileReader reader(FileName);
  std::string lastMatched;

  // One savepoint keeps the load's writes together for speed; it nests inside whatever a caller
  // has open. On a failure the trades booked so far stay booked: what was done is released, then
  // the failure goes on.
  std::optional<Savepoint> load(std::in_place, state.db);
  // The postings of the load keep each trade whole without a savepoint of their own, and write
  // their values in the stored form without the column-type triggers (see PostingBatch).
  PostingBatch batch(state);
  // A message box lets other handlers run while it waits. What the load booked is committed
  // before it, so that their writes (a manual trade, a save) are their own and no later rollback
  // of the load can take them; the load goes on in a unit of its own after the box.
  batch.aroundBox(
      [&load] {
        if (load) load->release();
        load.reset();
      },
      [&load, &state] {
        try {
          load.emplace(state.db);
        } catch (...) {
          // Without a unit each trade takes its own savepoint (see PostingBatch).
        }
      });
  try {
    TradeRecord record;
    while (reader.nextRecord(record)) loadRecord(state, batch, sheets, record, lastMatched);
    writeBack(state.db, sheets.rows());
  } catch (...) {
    try {
      // A trade written in part must not be kept: then nothing of the load since its last
      // message box is.
      if (load && batch.torn()) {
        load->rollback();
      } else if (load) {
        load->release();
      }
    } catch (...) {
      // The connection lost the transaction with the failure; the failure itself matters more.
    }
    throw;
  }
  if (load) load->release();

  state.app.setStatusText(2, "Last Loaded : " + state.nowText() + " [" + lastMatched + "]");
}

void LoadTradeRecordsAndRefresh(AppState& state, const std::string& FileName) {
  LoadTradeRecords(state, FileName);
  state.registry.forEachOpen([](int, SheetWindow& window) { window.RefreshFlexGrids(); });
}

}  // namespace quillon
