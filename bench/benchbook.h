#pragma once

// The benchmarks' book and the program's own layout around it.
// - Every sheet's symbol has its ScriptMaster row (`addSymbol`, called by `addSheet`): without
//   one a sheet window's lot size is 0 and each of its refreshes fails.
// - The sheet list rows are written by the tests' one helper (sheetlistrow.h).
// - `LogWatch` tells what the program logged while a benchmark ran: a benchmark whose program
//   logs an error measures a failure and must not report a figure.
// - `MainWindowBench` starts the real main window (frmMDI) over an installation in a temporary
//   folder: the sheet list and the MDI area with one sheet window per sheet inside it, as the
//   program opens them.
#include <SQLiteCpp/Statement.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "sheetlistrow.h"

namespace quillon::bench {

using test::SheetListRow;

// The symbol's ScriptMaster row, unless it has one (the seeded symbols keep theirs).
inline void addSymbol(Database& db, const std::string& symbol, double lotSize,
                      double expMargin = 3.5) {
  SQLite::Statement q(db.sql(),
                      "INSERT INTO [ScriptMaster] SELECT ?1, ?2, ?3, 15, 15, 0 WHERE NOT EXISTS "
                      "(SELECT 1 FROM [ScriptMaster] WHERE [Symbol] = ?1 COLLATE NOCASE)");
  q.bind(1, symbol);
  q.bind(2, lotSize);
  q.bind(3, expMargin);
  q.exec();
}

// A sheet list row in `table` ("TempSheetList" or the saved "SheetList") and its symbol's
// ScriptMaster row.
inline void addSheet(Database& db, const SheetListRow& row, double lotSize,
                     const std::string& table = "TempSheetList") {
  addSymbol(db, row.symbol, lotSize);
  test::insertSheetListRow(db, row, table);
}

// The lines a log file gains after the watch is made, less the program's note of its own start.
class LogWatch {
 public:
  explicit LogWatch(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path_, ec);
    from_ = ec ? 0 : n;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return out;
    in.seekg(static_cast<std::streamoff>(from_));
    std::string line;
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line.empty() || line.find(" : Tarnwell Application Started") != std::string::npos) {
        continue;
      }
      out.push_back(line);
    }
    return out;
  }
  // The first line logged, for the benchmark's error text; empty when nothing was.
  std::string firstError() const {
    const auto e = errors();
    return e.empty() ? std::string() : "the program logged: " + e.front();
  }

 private:
  std::string path_;
  uintmax_t from_ = 0;
};

}  // namespace quillon::bench
