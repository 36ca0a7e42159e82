#pragma once

// One row of a sheet list table (the working copy, the saved table or its backup) as the tests and
// the benchmarks write it: the texts of the row from the sheet's key, symbol and expiry, every
// number 0 unless named. Shared by tests/ and bench/, so that a column added to the table is added
// here once.
#include <SQLiteCpp/Statement.h>

#include <map>
#include <stdexcept>
#include <string>

#include "database.h"

namespace quillon::test {

struct SheetListRow {
  std::string sheet;  // the key, also written as the row's Name
  std::string symbol;
  std::string expiry;                     // dd/mm/yyyy; ExpSort is made from it
  std::string createdOn = "01/01/2007";   // dd/mm/yyyy
  std::map<std::string, double> numbers;  // column name to value; the others 0
};

inline void insertSheetListRow(Database& db, const SheetListRow& row,
                               const std::string& table = "TempSheetList") {
  if (row.expiry.size() != 10) throw std::invalid_argument("expiry not dd/mm/yyyy: " + row.expiry);
  const std::map<std::string, std::string> texts = {
      {"Sheet", row.sheet},
      {"Expiry", row.expiry},
      {"CreatedOn", row.createdOn},
      {"Name", row.sheet},
      {"Symbol", row.symbol},
      {"ExpSort", row.expiry.substr(6, 4) + row.expiry.substr(3, 2) + row.expiry.substr(0, 2)}};
  const auto names = db.columnNames(table);
  std::string cols, marks;
  for (const auto& n : names) {
    cols += (cols.empty() ? "[" : ", [") + n + "]";
    marks += marks.empty() ? "?" : ", ?";
  }
  SQLite::Statement q(db.sql(),
                      "INSERT INTO [" + table + "] (" + cols + ") VALUES (" + marks + ")");
  size_t used = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    if (const auto t = texts.find(names[i]); t != texts.end()) {
      q.bind(at, t->second);
    } else if (const auto v = row.numbers.find(names[i]); v != row.numbers.end()) {
      q.bind(at, v->second);
      ++used;
    } else {
      q.bind(at, 0);
    }
  }
  if (used != row.numbers.size()) throw std::invalid_argument("a column the table lacks");
  q.exec();
}

}  // namespace quillon::test
