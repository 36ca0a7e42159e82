#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdio>
#include <string>

#include "../sheets/sheetstestsupport.h"
#include "trackrows.h"

namespace quillon::test {

// The dialogs' installation with a way to book trades and open strikes directly into the working
// copies. The clock stands at 15/01/2007.
struct ReportsFixture : DialogFixture {
  // A sheet of a symbol that the symbol master may not list yet.
  void makeAnySheet(const std::string& symbol, const std::string& month3, unsigned month,
                    const std::string& middle = "3500") {
    SQLite::Statement q(t.db.sql(),
                        "INSERT OR IGNORE INTO [ScriptMaster] VALUES (?, 100, 2, 12, 12, 0)");
    q.bind(1, symbol);
    q.exec();
    makeSheet(symbol, month3, month, middle);
  }
  void trade(const std::string& sheet, const std::string& dated, const std::string& type,
             double strike, int units, double price) {
    insertTrackRow(t.db, sheet, dated, type, strike, units, price, std::to_string(++tradeNumber));
  }
  void openStrike(const std::string& sheet, double strike, const std::string& type, int units,
                  double traded, double price) {
    SQLite::Statement q(t.db.sql(),
                        "UPDATE [TempSheets] SET [Units] = ?, [Traded] = ?, [Price] = ? WHERE "
                        "[Sheet] = ? AND [Strike] = ? AND [C_P] = ?");
    q.bind(1, units);
    q.bind(2, traded);
    q.bind(3, price);
    q.bind(4, sheet);
    q.bind(5, strike);
    q.bind(6, type);
    q.exec();
  }
  void setSheet(const std::string& sheet, const std::string& column, double value) {
    SQLite::Statement q(t.db.sql(),
                        "UPDATE [TempSheetList] SET " + bracket(column) + " = ? WHERE [Sheet] = ?");
    q.bind(1, value);
    q.bind(2, sheet);
    q.exec();
  }
  int tradeNumber = 0;
};

// The text of a PDF file as pdftotext (poppler-utils) reads it, laid out as printed.
inline std::string pdfText(const std::string& path) {
  const std::string command = "/usr/bin/pdftotext -layout '" + path + "' - 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

}  // namespace quillon::test
