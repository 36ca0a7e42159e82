#include "tradeloader.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "loadedtrades.h"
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

using LineState = TimedLoads::LineState;

// What one line came to.
struct LineOutcome {
  LineState state = LineState::Settled;
  const SheetRow* sheet = nullptr;
  bool blank = false;
  bool booked = false;  // a trade was booked
  std::string tradeNo;  // and its trade identifier as written
};

// One load under way: the sheet table, the last matched sheet, what was skipped, and whether
// anything else wrote to the database while one of its message boxes waited.
struct LoadRun {
  AppState& state;
  PostingBatch& batch;
  LoadedTrades& known;
  SheetTable& sheets;
  std::string lastMatched;
  int skipped = 0;
  bool othersWrote = false;
};

// A message box in the middle of the load. Other handlers run while it waits; their writes need
// the column-type triggers and the savepoints that the load's postings do without.
void showBox(LoadRun& run, const std::string& text) {
  // What the postings hold is written first: the stamp tells the writes of others.
  run.batch.writeHeld();
  const ChangeStamp before = run.state.db.changeStamp();
  {
    const PostingBatch::Pause pause(run.state);
    run.state.app.MsgBox(text, MsgButtons::OK);
  }
  if (!(run.state.db.changeStamp() == before)) run.othersWrote = true;
}

// The most days a sheet's Days column holds.
constexpr int kMaxDays = 32767;

// Books one line, as far as it goes, and says what a second reading of it would do.
LineOutcome loadLine(LoadRun& run, std::string_view text, bool overlong) {
  LineOutcome out;
  if (overlong) {
    out.state = LineState::Unreadable;
    return out;
  }
  const TradeLine line = ReadTradeRecord(text);
  if (line.skip != LineSkip::None) {
    out.blank = line.blank;
    out.state = line.blank ? LineState::Settled : LineState::Unreadable;
    return out;
  }
  const TradeRecord& r = line.record;
  SheetRow* row = run.sheets.find(r);
  if (!row) {
    out.state = r.defect != RecordDefect::None ? LineState::Unreadable : LineState::Settled;
    return out;
  }
  out.sheet = row;
  run.lastMatched = row->Sheet;
  AppState& state = run.state;
  if (r.sign == 0) {
    showBox(run, "Not valid.");
    out.state = LineState::Retry;
    return out;
  }
  if (r.defect != RecordDefect::None) {
    out.state = LineState::Unreadable;
    return out;
  }
  if (run.known.contains(row->Sheet, r)) return out;
  // A sheet whose expiry is no date cannot tell a trade made after it: its records are skipped,
  // and said so once per sheet and run (the timed load runs again and again).
  if (!row->expiryDate) {
    if (state.sheetsWithoutExpiryDate.insert(row->Sheet).second) {
      state.poLog.LogStamped("Trades of " + row->Sheet + " not loaded: its expiry \"" +
                             row->Expiry + "\" is not a date");
      showBox(run, "The expiry of sheet " + row->Sheet + " (\"" + row->Expiry +
                       "\") is not a date: its trades are not loaded.");
    }
    return out;
  }
  const int days = daysBetween(r.tradeDate, *row->expiryDate);
  if (days < 0) return out;
  // A trade far before its expiry: its days cannot be stored.
  if (days > kMaxDays) {
    out.state = LineState::Unreadable;
    return out;
  }
  row->Days = days;

  const PostOutcome outcome = PostTradeRecord(state, r, row->Sheet);
  if (outcome == PostOutcome::NotValid) {
    showBox(run, "Not valid.");
    out.state = LineState::Retry;
    return out;
  }
  if (outcome == PostOutcome::Refused) {
    if (run.batch.torn()) {
      throw QuillonError(errnum::Database, "QUILLON2007",
                         "The trade " + r.TradeNo2 + " was written in part; the load is undone");
    }
    showBox(run, "Invalid");
    out.state = LineState::Retry;
    return out;
  }
  if (r.kind != TradeKind::Option && !row->marketTaken) {
    row->Market = r.Price;
    row->marketTaken = true;
  }
  out.booked = true;
  out.tradeNo = r.TradeNo2;
  return out;
}

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A message of the timed load for a file: said once a day (true) or not again.
bool firstTimeToday(AppState& state, const std::string& what, const std::string& path) {
  return state.timedLoads.firstTime(formatDate(state.today()) + '\0' + what + '\0' + path);
}

// Whether a timed read books the last line without a line end that it found: once it has stayed
// as it is for TimedLoads::kCutLineSettles, never at the read that first finds it.
bool cutLineSettled(TimedLoads& loads, TimedLoads::File& memo, bool sameFile,
                    const TradeFileReader::Line& line) {
  const auto now = loads.now();
  const std::string_view text = line.overlong ? std::string_view() : line.text;
  if (!sameFile || !memo.cut || memo.cut->offset != line.offset || memo.cut->text != text) {
    memo.cut = TimedLoads::CutLine{line.offset, std::string(text), now};
    return false;
  }
  return now - memo.cut->since >= TimedLoads::kCutLineSettles;
}

// The line at the place of a booked last line without a line end, found changed: it is not
// booked again, and said once (logged here; panel 1's text is returned, shown when the load ends).
std::optional<std::string> cutLineChanged(AppState& state, const std::string& FileName,
                                          TimedLoads::BookedCut& booked) {
  if (booked.said) return std::nullopt;
  booked.said = true;
  const std::string rest = " changed after it was booked as trade " + booked.tradeNo +
                           " : check the sheet " + booked.sheet;
  state.poLog.LogStamped("The last record of " + FileName + rest);
  return "The last record of " + fileNameOf(FileName) + rest;
}

// The hash of the file's first `to` bytes; none when the file is shorter.
std::optional<PrefixHash> hashBefore(TradeFileReader& reader, uint64_t to) {
  PrefixHash h;
  if (!reader.readRange(0, to, [&h](std::string_view b) { h.add(b); })) return std::nullopt;
  return h;
}

// Forgets the booked last lines of a file that is no longer the one they were booked from:
// another file under the path, one shorter than the line's end, or one whose bytes before the line
// changed. The file's first `unchangedTo` bytes are known to be as the previous load found them.
void forgetOtherFiles(TimedLoads::File& cuts, TradeFileReader& reader, uint64_t unchangedTo) {
  const struct stat& info = reader.info();
  for (auto it = cuts.bookedCuts.begin(); it != cuts.bookedCuts.end();) {
    const TimedLoads::BookedCut& b = it->second;
    bool same = b.device == info.st_dev && b.inode == info.st_ino &&
                static_cast<uint64_t>(info.st_size) >= it->first + b.text.size();
    if (same && it->first > unchangedTo) {
      const auto now = hashBefore(reader, it->first);
      same = now && *now == b.before;
    }
    it = same ? std::next(it) : cuts.bookedCuts.erase(it);
  }
}

// Reads the file's lines and books them. A timed load keeps what it read for the next tick
// (TimedLoads) and holds back a last line without a line end while the file is growing.
void loadFile(AppState& state, const std::string& FileName, TradeFileReader& reader, LoadKind kind,
              LoadMemory memory) {
  const struct stat& info = reader.info();
  const bool timed = kind == LoadKind::Timed;
  TimedLoads::File* memo = timed ? &state.timedLoads.file(FileName) : nullptr;
  const bool sameFile =
      memo && memo->seen && memo->device == info.st_dev && memo->inode == info.st_ino;
  // Last lines without a line end booked before, by either kind of load.
  TimedLoads::File* cuts = memo ? memo : state.timedLoads.find(FileName);

  SheetTable sheets(state.db);
  // One savepoint keeps the load's writes together for speed; it nests inside whatever a caller
  // has open. On a failure the trades booked so far stay booked: what was done is released, then
  // the failure goes on.
  std::optional<Savepoint> load(std::in_place, state.db);
  // The postings of the load keep each trade whole without a savepoint of their own, and write
  // their values in the stored form without the column-type triggers (see PostingBatch).
  const bool held = memory == LoadMemory::Held;
  PostingBatch batch(state, held);
  // The trades the book holds, as far as the load has read them, kept with those it appends.
  LoadedTrades known(state.db, held);
  batch.onTradeRow([&known](const std::string& sheet, const Posting& t, const std::string& dated,
                            double traded) {
    known.appended(sheet, t.TradeNo, t.TradeNo2, t.Timed, dated, traded, t.QTY);
  });
  // A message box lets other handlers run while it waits. What the load booked is committed
  // before it (the postings' held positions written first, see PostingBatch::Pause), so that
  // their writes (a manual trade, a save) are their own and no later rollback of the load can
  // take them; the load goes on in a unit of its own after the box, and reads afresh what they
  // may have changed.
  batch.aroundBox(
      [&load, &known] {
        known.forget();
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
  LoadRun run{state, batch, known, sheets, {}, 0, false};
  uint64_t resumeAt = 0;
  std::optional<std::string> changedCut;
  try {
    // The lines read at earlier ticks: passed over when nothing they depend on can have changed
    // (the file's start among them).
    bool resume = false;
    if (memo) {
      memo->seen = true;
      memo->device = info.st_dev;
      memo->inode = info.st_ino;
      PrefixHash now;
      resume = sameFile && memo->stamp && *memo->stamp == state.db.changeStamp() &&
               static_cast<uint64_t>(info.st_size) >= memo->resumeAt &&
               reader.readRange(0, memo->resumeAt, [&](std::string_view b) { now.add(b); }) &&
               now == memo->prefix;
      if (!resume) {
        memo->resumeAt = 0;
        memo->prefix = PrefixHash();
        memo->lines.clear();
      }
      memo->stamp.reset();
    }
    if (cuts) forgetOtherFiles(*cuts, reader, resume ? memo->resumeAt : 0);
    auto sheetIndex = [&](const SheetRow* row) {
      return row ? static_cast<int32_t>(row - sheets.rows().data()) : -1;
    };
    auto sheetAt = [&](int32_t i) -> const SheetRow* {
      return i >= 0 ? &sheets.rows()[static_cast<size_t>(i)] : nullptr;
    };
    if (resume) {
      std::string text;
      for (TimedLoads::Line& l : memo->lines) {
        if (l.state == LineState::Retry) {
          if (!reader.readAt(l.offset, l.length, text)) {
            throw QuillonError(errnum::PathNotFound, "QUILLON2007",
                               "Cannot read " + FileName + " (it became shorter)");
          }
          known.progress(l.offset + l.length, static_cast<uint64_t>(info.st_size));
          const LineOutcome o = loadLine(run, text, false);
          l.state = o.state;
          l.sheet = sheetIndex(o.sheet);
          if (o.state == LineState::Unreadable) ++run.skipped;
          continue;
        }
        if (const SheetRow* row = sheetAt(l.sheet)) run.lastMatched = row->Sheet;
        if (l.state == LineState::Unreadable) ++run.skipped;
      }
      // From the start the reader stands where it opened, past a byte-order mark.
      if (memo->resumeAt > 0) reader.restartAt(memo->resumeAt);
    }
    TradeFileReader::Line line;
    resumeAt = memo ? memo->resumeAt : 0;
    while (reader.next(line)) {
      if (cuts && !cuts->bookedCuts.empty()) {
        const auto b = cuts->bookedCuts.find(line.offset);
        if (b != cuts->bookedCuts.end()) {
          const std::string& booked = b->second.text;
          // The terminal only appends: the booked record, completed.
          if (!line.overlong && line.text.size() > booked.size() && line.text.starts_with(booked)) {
            if (auto said = cutLineChanged(state, FileName, b->second)) {
              changedCut = std::move(said);
            }
            if (memo && line.ended) {
              resumeAt = line.end;
              memo->lines.push_back({line.offset, line.text.size(), -1, LineState::Settled});
            }
            continue;
          }
          // The booked record itself (its line end added, or not yet) goes through the load, whose
          // duplicate test keeps it out; another record at its place is one like any other.
          if (line.overlong || line.text != booked) cuts->bookedCuts.erase(b);
        }
      }
      // A last line without a line end may be one the terminal is still writing.
      if (!line.ended && timed && !cutLineSettled(state.timedLoads, *memo, sameFile, line)) break;
      known.progress(line.end, static_cast<uint64_t>(info.st_size));
      const LineOutcome o = loadLine(run, line.text, line.overlong);
      if (o.state == LineState::Unreadable) ++run.skipped;
      if (!line.ended && o.booked) {
        if (auto before = hashBefore(reader, line.offset)) {
          const SheetRow* row = o.sheet;
          state.timedLoads.file(FileName).bookedCuts[line.offset] = {
              std::string(line.text),
              o.tradeNo,
              row ? row->Sheet : std::string(),
              info.st_dev,
              info.st_ino,
              *before,
              false};
        }
      }
      // A last line without a line end may still grow: it is read again next time.
      if (!memo || !line.ended) continue;
      resumeAt = line.end;
      if (!o.blank) {
        memo->lines.push_back({line.offset, line.text.size(), sheetIndex(o.sheet), o.state});
      }
    }
    batch.writeHeld();
    writeBack(state.db, sheets.rows());
  } catch (...) {
    try {
      // What the postings hold goes with what they wrote; a failure to write it tears the load.
      if (load && !batch.torn()) {
        try {
          batch.writeHeld();
        } catch (...) {
        }
      }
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
    if (memo) state.timedLoads.forgetLines();
    throw;
  }
  if (load) load->release();

  if (memo) {
    // The bytes of the complete lines, for the next tick's test that the file only grew.
    if (resumeAt > memo->resumeAt &&
        !reader.readRange(memo->resumeAt, resumeAt,
                          [&](std::string_view b) { memo->prefix.add(b); })) {
      state.timedLoads.forgetLines();
    } else {
      memo->resumeAt = resumeAt;
      // The lines' states hold until anything writes to the database: not when another handler
      // wrote while a box waited, nor inside a caller's unit of work, which may still be undone.
      if (!run.othersWrote && !state.db.inUnitOfWork()) {
        memo->stamp = state.db.changeStamp();
      }
    }
  }
  if (run.skipped > 0) {
    const std::string n = std::to_string(run.skipped);
    state.app.setStatusText(
        1, "Skipped " + n +
               (run.skipped == 1 ? " unreadable record : " : " unreadable records : ") +
               fileNameOf(FileName));
    if (!memo || memo->loggedSkipped != run.skipped) {
      state.poLog.LogStamped(n + (run.skipped == 1 ? " unreadable record" : " unreadable records") +
                             " skipped in " + FileName);
    }
  }
  if (memo) memo->loggedSkipped = run.skipped;
  if (changedCut) state.app.setStatusText(1, *changedCut);
  state.app.setStatusText(2, "Last Loaded : " + state.nowText() + " [" + run.lastMatched + "]");
}

}  // namespace

void LoadTradeRecords(AppState& state, const std::string& FileName, LoadKind kind,
                      LoadMemory memory) {
  std::optional<TradeFileReader> reader;
  try {
    reader.emplace(FileName);
  } catch (const QuillonError& e) {
    if (kind != LoadKind::Timed) throw;
    // A timed load meets the same file every tick: its reason is logged once a day.
    if (firstTimeToday(state, e.description(), FileName)) state.poLog.LogError(e, "MDILOADCLK");
    return;
  }
  if (reader->utf16()) {
    state.app.setStatusText(1, "Not loaded : " + fileNameOf(FileName) +
                                   " is UTF-16 text; the terminal's files are single-byte text");
    if (kind != LoadKind::Timed || firstTimeToday(state, "UTF-16", FileName)) {
      state.poLog.LogStamped(FileName + " is UTF-16 text and was not loaded");
    }
    return;
  }
  loadFile(state, FileName, *reader, kind, memory);
}

void LoadTradeRecordsAndRefresh(AppState& state, const std::string& FileName, LoadKind kind,
                                LoadMemory memory) {
  LoadTradeRecords(state, FileName, kind, memory);
  state.registry.forEachOpen([](int, SheetWindow& window) { window.RefreshFlexGrids(); });
}

}  // namespace quillon
