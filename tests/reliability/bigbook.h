#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "database.h"
#include "testdb.h"

namespace quillon::reliability {

// A trade book of many sheets and trades, built the way the program builds one: sheets made by
// the new-sheet code, trades booked by the trade-file loader from generated terminal files. The
// saved tables, the working copies and the backup tables hold three different states, so every
// operation under test changes something.
struct BookSize {
  int monthsPerSymbol = 3;   // sheets: every ScriptMaster symbol times this (at most 3)
  int strikesEachSide = 20;  // strikes below and above the middle of every sheet
  int tradesPerFile = 8000;  // records of each generated trade file
};

// True in a build with AddressSanitizer: everything runs several times slower, and freed memory
// is held back for a while, so resident sizes say little.
constexpr bool kUnderSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// A book's folder opened in a child process as the program opens it: the database, the log in the
// folder and a port that records the boxes.
struct OpenedBook {
  explicit OpenedBook(const std::string& folder)
      : db(folder + "/Masters/QUILLON2007.db", folder), log(folder), state(db, log, app, folder) {
    log.FileName(folder + "/LogQUILLON2007.txt");
  }
  Database db;
  clsLog log;
  test::RecordingAppPort app;
  AppState state;
};

// The book's size from QUILLON_CRASH_SCALE (a factor; default 1, a half under the sanitizers).
BookSize bookSizeFromEnvironment();

// One sheet of the book.
struct BookSheet {
  std::string key;
  std::string symbol;
  std::string expiryText;  // as a trade file writes it: "29JAN2009"
  double middle = 0;
  double step = 0;
};

// The records of a derivatives trade file: futures and options of the book's sheets, trade
// numbers from `firstTradeNo` up, trade dates in January 2009.
std::vector<std::string> TradeFileLines(const std::vector<BookSheet>& sheets, int records,
                                        int32_t firstTradeNo, uint32_t seed);
void WriteLines(const std::string& path, const std::vector<std::string>& lines);

// Builds the book into `folder` (Masters/QUILLON2007.db); returns its sheets. The file
// `folder`/next.txt holds a further day of trades that the book has not loaded yet.
std::vector<BookSheet> BuildBigBook(const std::string& folder, const BookSize& size);

// Every sheet window the program would have open: one per TempSheetList row.
struct OpenWindows {
  OpenWindows(AppState& state);
  std::vector<std::unique_ptr<test::FakeSheetWindow>> windows;
};

// One digest per table of the file, of its rows in any order (a multiset of rows).
using Fingerprint = std::map<std::string, uint64_t>;
Fingerprint FingerprintOf(SQLite::Database& db);
// The names of the tables whose digests differ (or that only one side has).
std::vector<std::string> DifferingTables(const Fingerprint& a, const Fingerprint& b);
// The texts of a table's rows, sorted.
std::vector<std::string> SortedRows(SQLite::Database& db, const std::string& table);

// Positions against trades in the working copies: every futures position (TempSheetList.Future)
// and option position (TempSheets.Units) equals the sum of its trade rows' units, and every trade
// row's position exists. Returns the first mismatch found, or an empty text.
std::string PositionsMismatch(SQLite::Database& db);

}  // namespace quillon::reliability
