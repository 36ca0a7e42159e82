/*
 * Runs a book in a child process, either through random operations or through steps named on the
 * command line. The random run checks after its operations that a save and a rebuild working from
 * the recorded changes leave the same tables as full copies do. Those trials are rolled back, so
 * the session goes on from what the operation left. Its results go out line by line on a
 * descriptor, and a count of SQLite instructions can kill the process in the middle of the work.
 */
#include "changechild.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "bigbook.h"
#include "carryforward.h"
#include "numbers.h"
#include "posting.h"
#include "saving.h"
#include "sheetcreation.h"
#include "sheetlisttables.h"
#include "sheetstore.h"
#include "sheettotals.h"
#include "sheetvaluation.h"
#include "strikeaddition.h"
#include "tradeloader.h"
#include "tradeposting.h"
#include "unloading.h"
#include "workingcopies.h"

namespace quillon::reliability {
namespace {

// The parent has to open this descriptor before the start; without it the writes fail and report
// gives up silently.
constexpr int kReportFd = 3;
// The handler fires about once per this many SQLite instructions, so --kill-at-step 3 strikes
// after roughly 1500.
constexpr int kProgressOpcodes = 500;

void report(const std::string& text) {
  // write may take part of the text, hence the loop. With no buffer in the process, lines already
  // sent survive a SIGKILL.
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(kReportFd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

struct KillCounter {
  long steps = 0;
  // The count goes from 1 upward, so -1 is not reached and nothing is killed.
  long killAt = -1;
};

int onProgress(void* data) {
  auto* c = static_cast<KillCounter*>(data);
  // SIGKILL cannot be caught: no destructor runs and no transaction is closed, which leaves the
  // files as a sudden end would. The 0 below lets the statement go on; another value would
  // interrupt it.
  if (++c->steps == c->killAt) ::raise(SIGKILL);
  return 0;
}

// Every table of the file, every row with its rowid, in rowid order.
std::string dumpAll(Database& db) {
  std::vector<std::string> tables;
  {
    SQLite::Statement q(db.sql(),
                        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
  }
  std::string out;
  for (const auto& table : tables) {
    const bool withoutRowid = table == "ChangedRows" || table == "ChangeState";
    // The mark's schema cookie moves with every full copy (its triggers are made again), so the
    // two ways leave it apart: the mark itself is compared.
    SQLite::Statement q(db.sql(),
                        withoutRowid ? "SELECT * FROM " + bracket(table) + " ORDER BY 1, 2"
                        : table == "ChangeFile"
                            ? "SELECT rowid, [Token] FROM [ChangeFile]"
                            : "SELECT rowid, * FROM " + bracket(table) + " ORDER BY rowid");
    out += "#" + table + "\n";
    while (q.executeStep()) {
      for (int i = 0; i < q.getColumnCount(); ++i) {
        const auto c = q.getColumn(i);
        out += c.isNull() ? std::string("~") : c.getString();
        out += '|';
      }
      out += '\n';
    }
  }
  return out;
}

// The first line where two dumps differ, for the report.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string lx, ly, table;
  while (true) {
    const bool gx = static_cast<bool>(std::getline(x, lx));
    const bool gy = static_cast<bool>(std::getline(y, ly));
    if (!gx && !gy) return "";
    // Remembers the table from a's side, so a differing row is reported with its table. A dump
    // that ends early shows empty brackets.
    if (gx && !lx.empty() && lx[0] == '#') table = lx;
    if (!gx || !gy || lx != ly)
      return table + ": recorded copy [" + lx + "] full copy [" + ly + "]";
  }
}

// What `sync` (the save or the rebuild) makes of the file through the record, against what it
// makes of it by full copies. Empty when they agree.
template <typename Sync>
std::string compareWithFullCopy(Database& db, const char* name, Sync sync) {
  std::string recorded, full;
  {
    // The rollback puts the tables back, so the second trial starts from the same state as the
    // first.
    Savepoint probe(db);
    sync();
    recorded = dumpAll(db);
    probe.rollback();
  }
  {
    Savepoint probe(db);
    // With the record forgotten, sync has to copy in full. This happens inside the savepoint, so
    // what it writes to the file is undone too.
    ForgetChanges(db);
    sync();
    full = dumpAll(db);
    probe.rollback();
  }
  if (recorded == full) return "";
  return std::string(name) + ": " + firstDifference(recorded, full);
}

std::string compareBoth(AppState& state) {
  std::string m = compareWithFullCopy(state.db, "save", [&] {
    // Thrown outside the try block around the random step, this ends the run with code 3 and is
    // not taken for a refused operation.
    if (!SaveAllSheets(state)) throw std::runtime_error("save failed");
  });
  if (m.empty()) m = compareWithFullCopy(state.db, "rebuild", [&] { RebuildWorkingCopies(state); });
  return m;
}

std::vector<BookSheet> readSheets(const std::string& folder) {
  std::vector<BookSheet> sheets;
  // One sheet takes five fields parted by white space. A missing file gives an empty list, and
  // reading stops at the first field that does not parse.
  std::ifstream in(folder + kChangeSheetsFile);
  BookSheet s;
  while (in >> s.key >> s.symbol >> s.expiryText >> s.middle >> s.step) sheets.push_back(s);
  return sheets;
}

std::vector<std::string> column(Database& db, const std::string& sql) {
  std::vector<std::string> out;
  SQLite::Statement q(db.sql(), sql);
  while (q.executeStep()) out.push_back(q.getColumn(0).getString());
  return out;
}

// One generator drives the choices and the values, so a seed and the same starting book repeat a
// run; an extra draw anywhere shifts what follows. The sheet list must not be empty, since
// anySheet divides by its size.
class RandomSteps {
 public:
  RandomSteps(AppState& state, std::vector<BookSheet> sheets, const std::string& folder,
              uint32_t seed)
      : state_(state), sheets_(std::move(sheets)), folder_(folder), rng_(seed) {}

  // One random operation; its name.
  std::string step() {
    // Posting has the draws 0 and 1 and saving has 13 and 14, so these two come twice as often as
    // the others.
    switch (rng_() % 15) {
      case 0:
      case 1:
        return post();
      case 2:
        return load();
      case 3:
        return create();
      case 4:
        return remove();
      case 5:
        return addStrikes();
      case 6:
        return directWrites();
      case 7:
        UnloadLoadedTrades(state_, day());
        return "unload loaded";
      case 8:
        UnloadManualTrades(state_, day());
        return "unload manual";
      case 9:
        CarryForwardUnits(state_);
        return "carry forward";
      case 10:
        BackupSheets(state_);
        return "backup";
      case 11:
        RestoreSheets(state_);
        return "restore";
      case 12:
        return refresh();
      default:
        SaveAllSheets(state_);
        return "save";
    }
  }

 private:
  // Draws from the book's list and not from the tables, so the sheet may have been deleted by an
  // earlier step.
  const BookSheet& anySheet() { return sheets_[rng_() % sheets_.size()]; }
  std::string day() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/01/2009", static_cast<unsigned>(5 + rng_() % 19));
    return buf;
  }

  std::string post() {
    const BookSheet& s = anySheet();
    // From -100 to 100 in lots of 25; a 0 is replaced below by 25 for a future and -25 for an
    // option.
    const int qty = 25 * (static_cast<int>(rng_() % 9) - 4);
    const std::string timed = day() + " 10:15:00";
    if (rng_() % 3 == 0) {
      ModifyFuture(state_, Posting::manual(s.key, qty == 0 ? 25 : qty, s.middle + 1.25, timed));
      return "post future";
    }
    // At most two steps from the middle, which stays on the short ladder that create() gives a
    // sheet made again.
    const double strike = s.middle + s.step * (static_cast<int>(rng_() % 5) - 2);
    ModifyOption(
        state_, Posting::manualOption(s.key, strike, rng_() % 2 ? "CE" : "PE", qty == 0 ? -25 : qty,
                                      1 + static_cast<double>(rng_() % 9000) / 100.0, timed));
    return "post option";
  }

  std::string load() {
    const std::string path = folder_ + "/step.txt";
    WriteLines(path, TradeFileLines(sheets_, 1 + static_cast<int>(rng_() % 40), tradeNo_,
                                    static_cast<uint32_t>(rng_())));
    // A load has at most 40 records, so steps of 100 keep the trade numbers apart.
    tradeNo_ += 100;
    LoadTradeRecords(state_, path);
    return "load";
  }

  // A sheet of the book that a deletion took, made again as the book made it, or else a sheet
  // of April.
  std::string create() {
    NewSheetInput in;
    in.intRate = "10";
    const auto keys = column(state_.db, "SELECT [Sheet] FROM [TempSheetList]");
    const BookSheet& s = anySheet();
    if (std::find(keys.begin(), keys.end(), s.key) == keys.end()) {
      static const char* const kMonths[] = {"JAN", "FEB", "MAR"};
      unsigned month = 1;
      for (unsigned m = 0; m < 3; ++m) {
        // Characters 2 to 4 hold the month: JAN in 29JAN2009. The day below comes from stoi, which
        // stops at the first letter and gives 29.
        if (s.expiryText.compare(2, 3, kMonths[m]) == 0) month = m + 1;
      }
      in.key = s.key;
      in.symbol = s.symbol;
      in.middle = std::to_string(static_cast<int>(s.middle));
      in.below = in.above = "2";
      in.priceDiff = std::to_string(static_cast<int>(s.step));
      in.expiry = Date{std::chrono::year{2009}, std::chrono::month{month},
                       std::chrono::day{static_cast<unsigned>(std::stoi(s.expiryText))}};
    } else {
      static const char* const kSymbols[] = {"NIFTY", "INFY", "SBIN", "TCS"};
      in.symbol = kSymbols[rng_() % 4];
      in.key = in.symbol + "APR";
      in.middle = std::to_string(1000 + 50 * (rng_() % 10));
      in.below = in.above = std::to_string(1 + rng_() % 3);
      in.priceDiff = "50";
      in.expiry = Date{std::chrono::year{2009}, std::chrono::month{4}, std::chrono::day{30}};
    }
    in.name = in.key;
    const auto refusal = CreateNewSheet(state_.db, in, state_.today());
    return refusal ? "create (refused)" : "create";
  }

  std::string remove() {
    const auto keys = column(state_.db, "SELECT [Sheet] FROM [TempSheetList] ORDER BY [Sheet]");
    if (keys.empty()) return "delete (none)";
    // Mostly the created sheets, now and then one of the book's.
    std::string key = keys[rng_() % keys.size()];
    // Three times in four the last April sheet by name takes the place of the draw, if there is
    // one. The size test keeps the subtraction from wrapping on short keys.
    if (rng_() % 4 != 0) {
      for (const auto& k : keys) {
        if (k.size() > 3 && k.compare(k.size() - 3, 3, "APR") == 0) key = k;
      }
    }
    DeleteSheetRows(state_, key);
    return "delete sheet";
  }

  std::string addStrikes() {
    const BookSheet& s = anySheet();
    const auto bounds = SheetStrikeBounds(state_.db, s.key);
    if (!bounds) return "add strike (no ladder)";
    AddStrikeInput in;
    in.strikes = std::to_string(1 + rng_() % 2);
    in.priceDiff = std::to_string(static_cast<int>(s.step));
    in.side = rng_() % 2 ? AddSide::Above : AddSide::Below;
    in.shownHighest = decimalText(bounds->highest);
    in.shownLowest = decimalText(bounds->lowest);
    in.activeKey = s.key;
    AddStrikes(state_.db, in);
    return "add strike";
  }

  // A price tick on a sheet: its legs, volatilities, delta-neutral quantities and totals written,
  // half of the time with the triggers off, as the tick writes a sheet of many rows.
  std::string refresh() {
    const auto keys = column(state_.db, "SELECT [Sheet] FROM [TempSheetList] ORDER BY [Sheet]");
    if (keys.empty()) return "refresh (no sheet)";
    const std::string& key = keys[rng_() % keys.size()];
    StoreSheetMarket(state_, key, 1000 + static_cast<double>(rng_() % 400000) / 100.0);
    // Declared here and not in the branch, so that the switch stays in force through the valuation
    // and the totals, until return.
    std::optional<TriggerSwitch> off;
    if (rng_() % 2) off.emplace(state_.db, false);
    // Half the ticks as the window makes them: the delta-neutral quantities written with the legs.
    const bool ahead = rng_() % 2 != 0;
    const SheetValuation v = RefreshSheetValuation(state_, key, 0.1, ahead);
    TotalsInputs in;
    // The totals take the delta that the valuation worked out, so the two calls cannot change
    // places.
    in.Delta = toNumber(v.totals.Delta);
    in.LotSize = 50;
    // Points into v, which therefore has to live until the totals are done.
    if (v.ahead) in.ahead = &*v.ahead;
    RefreshSheetTotals(state_, key, in);
    return off ? "refresh, triggers off" : "refresh";
  }

  // A writer with no code of its own for the record: a trade row deleted and a position squared
  // off by statements of their own, in the saved tables or in the working copies.
  std::string directWrites() {
    const char* prefix = rng_() % 3 == 0 ? "" : "Temp";
    Savepoint unit(state_.db);
    SQLite::Statement del(state_.db.sql(), std::string("DELETE FROM [") + prefix +
                                               "Track] WHERE rowid = (SELECT rowid FROM [" +
                                               prefix + "Track] ORDER BY rowid LIMIT 1 OFFSET ?)");
    // Beyond the last row the subquery yields NULL, which equals no rowid, and the statement
    // changes nothing: in a table of 50 rows an offset of 120 deletes none.
    del.bind(1, static_cast<int64_t>(rng_() % 200));
    del.exec();
    SQLite::Statement square(state_.db.sql(),
                             std::string("UPDATE [") + prefix +
                                 "Sheets] SET [Units] = 0, [Traded] = 0 WHERE rowid = (SELECT "
                                 "rowid FROM [" +
                                 prefix + "Sheets] ORDER BY rowid LIMIT 1 OFFSET ?)");
    square.bind(1, static_cast<int64_t>(rng_() % 100));
    square.exec();
    unit.release();
    return std::string("direct writes ") + prefix;
  }

  AppState& state_;
  std::vector<BookSheet> sheets_;
  std::string folder_;
  std::mt19937 rng_;
  // Above the book's own numbers, which end at 131999 with four files of 8000 records from 100000.
  int32_t tradeNo_ = 700000;
};

}  // namespace

int RunChangeChild(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: --change-child FOLDER SEED STEPS [--kill-at-step N]\n");
    return 2;
  }
  const std::string folder = argv[2];
  const auto seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const long steps = std::atol(argv[4]);
  // Declared before the book, because SQLite keeps a pointer to it while the connection is open.
  KillCounter counter;
  if (argc >= 7 && std::string(argv[5]) == "--kill-at-step") counter.killAt = std::atol(argv[6]);
  try {
    OpenedBook book(folder);
    Database& db = book.db;
    AppState& state = book.state;
    // Set after the book is opened, so the opening does not count towards the kill step.
    sqlite3_progress_handler(db.sql().getHandle(), kProgressOpcodes, &onProgress, &counter);
    report("R\n");
    // The start: the working copies rebuilt from the saved tables, as the program does.
    if (auto m = compareWithFullCopy(db, "start-up rebuild", [&] { RebuildWorkingCopies(state); });
        !m.empty()) {
      report("F " + m + "\n");
      return 4;
    }
    // The comparison rolled its rebuilds back, so the real one is still to be done, and the
    // windows below are listed from its result.
    RebuildWorkingCopies(state);
    OpenWindows windows(state);
    RandomSteps random(state, readSheets(folder), folder, seed);
    for (long i = 0; i < steps; ++i) {
      std::string name;
      try {
        name = random.step();
      } catch (const std::exception& e) {
        // A refused operation is part of the game; the tables must still agree.
        name = std::string("failed: ") + e.what();
      }
      // An S line goes out once both comparisons agree. A mismatch ends the run with an F line and
      // code 4, apart from 3 for an exception and 2 for missing arguments.
      if (auto m = compareBoth(state); !m.empty()) {
        report("F after " + name + ": " + m + "\n");
        return 4;
      }
      report("S " + name + "\n");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "change child failed: %s\n", e.what());
    return 3;
  }
  return 0;
}

int RunSessionChild(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: --session-child FOLDER STEP...\n");
    return 2;
  }
  const std::string folder = argv[2];
  try {
    OpenedBook book(folder);
    Database& db = book.db;
    AppState& state = book.state;
    const std::vector<BookSheet> sheets = readSheets(folder);
    if (sheets.empty()) throw std::runtime_error("no sheets in " + folder);
    std::optional<OpenWindows> windows;
    int posted = 0;
    for (int i = 3; i < argc; ++i) {
      const std::string step = argv[i];
      if (step == "start") {
        RebuildWorkingCopies(state);
        windows.emplace(state);
      } else if (step == "post") {
        const BookSheet& s = sheets.front();
        // The rising count gives successive posts different prices: with middle 2000 they are
        // 2001, 2002 and so on.
        ModifyFuture(state, Posting::manual(s.key, 25, s.middle + ++posted, "06/01/2009 10:15:00"));
      } else if (step == "save") {
        if (!SaveAllSheets(state)) throw std::runtime_error("save failed");
      } else if (step == "save-full") {
        ForgetChanges(db);
        if (!SaveAllSheets(state)) throw std::runtime_error("save failed");
      } else if (step == "backup") {
        BackupSheets(state);
      } else if (step == "restore") {
        RestoreSheets(state);
      } else if (step == "kill") {
        ::raise(SIGKILL);
      } else {
        throw std::runtime_error("no such step: " + step);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "session child failed: %s\n", e.what());
    return 3;
  }
  return 0;
}

}  // namespace quillon::reliability
