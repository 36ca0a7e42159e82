#include "tradeloader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "numbers.h"
#include "quillonerror.h"
#include "tradeposting.h"
#include "traderecord.h"

namespace quillon {
namespace {

// Reads a text file one line at a time through a fixed buffer, so a file of any size costs only
// the buffer and its longest line. A line ends at LF; a CR in front of it is dropped. A last line
// without a line end is a line too.
class LineReader {
 public:
  explicit LineReader(const std::string& path)
      : path_(path), file_(std::fopen(path.c_str(), "rb"), &std::fclose), buffer_(1 << 20) {
    if (!file_) {
      throw QuillonError(errnum::FileNotFound, "QUILLON2007", "File not found: " + path);
    }
  }

  // The next line, valid until the next call; false at the end of the file.
  bool next(std::string_view& line) {
    carry_.clear();
    overlong_ = false;
    bool carried = false;
    for (;;) {
      if (pos_ < length_) {
        const char* start = buffer_.data() + pos_;
        const size_t left = length_ - pos_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', left));
        if (lf) {
          const auto n = static_cast<size_t>(lf - start);
          pos_ += n + 1;
          if (carried) {
            keep(start, n);
            line = overlong_ ? std::string_view() : std::string_view(carry_);
          } else {
            line = n > kMaxLine ? std::string_view() : std::string_view(start, n);
          }
          dropCr(line);
          return true;
        }
        keep(start, left);
        carried = true;
        pos_ = length_;
      }
      if (atEnd_) {
        if (carry_.empty()) return false;
        line = overlong_ ? std::string_view() : std::string_view(carry_);
        dropCr(line);
        return true;
      }
      length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
      pos_ = 0;
      if (length_ == 0) {
        if (std::ferror(file_.get())) {
          throw QuillonError(errnum::PathNotFound, "QUILLON2007",
                             "Cannot read " + path_ + " (" + std::strerror(errno) + ")");
        }
        atEnd_ = true;
      }
    }
  }

 private:
  // No trade record comes near this length; a longer line is read as an empty one, and only its
  // first bytes are held, so a file without line ends cannot fill the memory.
  static constexpr size_t kMaxLine = 64 * 1024;

  void keep(const char* start, size_t n) {
    if (carry_.size() + n > kMaxLine) {
      overlong_ = true;
      n = carry_.size() < kMaxLine ? kMaxLine - carry_.size() : 0;
    }
    carry_.append(start, n);
  }

  static void dropCr(std::string_view& line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }

  std::string path_;
  std::unique_ptr<FILE, int (*)(FILE*)> file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t length_ = 0;
  bool atEnd_ = false;
  std::string carry_;
  bool overlong_ = false;
};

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

bool alreadyLoaded(Database& db, const std::string& sheet, const TradeRecord& r) {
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
void showBox(AppState& state, const char* text) {
  const PostingBatch::Pause pause(state);
  state.app.MsgBox(text, MsgButtons::OK);
}

// Books one line, as far as it goes. Returns nothing; the sheet row and the last matched sheet
// carry what the end of the load needs.
void loadLine(AppState& state, const PostingBatch& batch, SheetTable& sheets, std::string_view text,
              std::string& lastMatched) {
  const TradeLine line = ReadTradeRecord(text);
  if (line.skip != LineSkip::None) return;
  const TradeRecord& r = line.record;
  SheetRow* row = sheets.find(r);
  if (!row) return;
  lastMatched = row->Sheet;
  if (r.sign == 0) {
    showBox(state, "Not valid.");
    return;
  }
  if (r.defect != RecordDefect::None) return;
  if (alreadyLoaded(state.db, row->Sheet, r)) return;
  // A sheet whose expiry is no date cannot tell a trade made after it.
  if (!row->expiryDate) return;
  const int days = daysBetween(r.tradeDate, *row->expiryDate);
  if (days < 0) return;
  row->Days = days;

  bool posted = false;
  switch (r.kind) {
    case TradeKind::Equity:
      posted = ModifyEquity(state, row->Sheet, r.QTY, r.Price, r.TradeNo, r.TradeNo2, r.Timed, true,
                            true);
      break;
    case TradeKind::Future:
      posted = ModifyFuture(state, row->Sheet, r.QTY, r.Price, r.TradeNo, r.TradeNo2, r.Timed, true,
                            true);
      break;
    case TradeKind::Option:
      posted = ModifyOption(state, row->Sheet, r.Strike, r.OptionType, r.QTY, r.Price, r.TradeNo,
                            r.TradeNo2, r.Timed, true, true);
      break;
    case TradeKind::Other:
      showBox(state, "Not valid.");
      return;
  }
  if (!posted) {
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
  LineReader reader(FileName);
  std::string lastMatched;

  // One savepoint keeps the load's writes together for speed; it nests inside whatever a caller
  // or another handler (running while a message box waits) has open. On a failure the trades
  // booked so far stay booked: what was done is released, then the failure goes on.
  Savepoint load(state.db);
  // The postings of the load keep each trade whole without a savepoint of their own, and write
  // their values in the stored form without the column-type triggers (see PostingBatch).
  PostingBatch batch(state);
  try {
    std::string_view text;
    while (reader.next(text)) loadLine(state, batch, sheets, text, lastMatched);
    writeBack(state.db, sheets.rows());
  } catch (...) {
    try {
      // A trade written in part must not be kept: then nothing of the load is.
      if (batch.torn()) {
        load.rollback();
      } else {
        load.release();
      }
    } catch (...) {
      // The connection lost the transaction with the failure; the failure itself matters more.
    }
    throw;
  }
  load.release();

  state.app.setStatusText(2, "Last Loaded : " + state.nowText() + " [" + lastMatched + "]");
}

void LoadTradeRecordsAndRefresh(AppState& state, const std::string& FileName) {
  LoadTradeRecords(state, FileName);
  state.registry.forEachOpen([](int, SheetWindow& window) { window.RefreshFlexGrids(); });
}

}  // namespace quillon
