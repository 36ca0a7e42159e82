/*
 * Runs one prepared SQLite statement through the C interface and converts its values to CellValue
 * and RowSet. The constructor prepares, bind fills the parameters, step moves to a row and cell
 * reads from it, in that order; readAll does the stepping and reading itself. Failures in
 * preparing or stepping are thrown as SQLite::Exception.
 */
#include "rawstatement.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "database.h"

namespace quillon {

RawStatement::RawStatement(Database& db, const std::string& sql) {
  sqlite3* handle = db.sql().getHandle();
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) {
    throw SQLite::Exception(handle, sqlite3_errcode(handle));
  }
}

RawStatement::~RawStatement() { sqlite3_finalize(st_); }

void RawStatement::bind(int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before step.
  sqlite3_bind_text(st_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void RawStatement::bind(int index, double value) { sqlite3_bind_double(st_, index, value); }

bool RawStatement::step() {
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SQLite::Exception(sqlite3_db_handle(st_), rc);
}

CellValue RawStatement::cell(int column) const {
  sqlite3_value* v = sqlite3_column_value(st_, column);
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return CellValue(static_cast<std::int64_t>(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
      return CellValue(sqlite3_value_double(v));
    case SQLITE_NULL:
      return CellValue(std::monostate{});
    default: {
      // The text is fetched before its length, because the conversion can change the byte count.
      // Blobs take this path too.
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return CellValue(std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(v))));
    }
  }
}

RowSet RawStatement::readAll() {
  RowSet result;
  const int count = sqlite3_column_count(st_);
  result.columns.reserve(static_cast<std::size_t>(count));
  // Names are read before the first step, so a result without rows still has its columns.
  for (int i = 0; i < count; ++i) result.columns.emplace_back(sqlite3_column_name(st_, i));
  while (step()) {
    std::vector<CellValue> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) row.push_back(cell(i));
    result.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace quillon
