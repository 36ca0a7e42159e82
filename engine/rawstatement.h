#pragma once

#include <string>

#include "rowset.h"

struct sqlite3_stmt;

namespace quillon {

class Database;

// A statement prepared on the connection's own handle: the rows of a long read go through the
// library's own calls, a fraction of the cost of a wrapper object per cell. A failure of the
// database is thrown as the wrapper's exception, as for every other statement.
class RawStatement {
 public:
  RawStatement(Database& db, const std::string& sql);
  RawStatement(const RawStatement&) = delete;
  RawStatement& operator=(const RawStatement&) = delete;
  ~RawStatement();

  void bind(int index, const std::string& text);
  void bind(int index, double value);
  // True while there is a row.
  bool step();
  // A column of the current row; the value's own calls take no lock of the connection.
  CellValue cell(int column) const;
  // The column names and every row still to come.
  RowSet readAll();
  sqlite3_stmt* get() const { return st_; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace quillon
