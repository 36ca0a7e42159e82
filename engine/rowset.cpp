/*
 * Copies the result of a query into memory and reads single values out of it as text or numbers.
 * readRowSet stores each value under the type SQLite reports for it in that row, and cellText and
 * cellNumber later branch on whichever alternative the variant holds. RowSet::text builds on
 * cellText, and column() finds the index it takes.
 */
#include "rowset.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <strings.h>

#include "numbers.h"

namespace quillon {

std::string cellText(const CellValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) return decimalText(*d);
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  return {};
}

double cellNumber(const CellValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  if (const auto* s = std::get_if<std::string>(&value)) {
    const std::optional<double> n = readNumber(*s);
    return n ? *n : 0.0;
  }
  return 0.0;
}

int RowSet::column(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (::strcasecmp(columns[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
  }
  return -1;
}

// A position outside the table gives empty text, so the -1 that column() returns for an unknown
// name can be passed straight in.
std::string RowSet::text(std::size_t row, int column) const {
  if (row >= rows.size() || column < 0 || static_cast<std::size_t>(column) >= rows[row].size()) {
    return {};
  }
  return cellText(rows[row][static_cast<std::size_t>(column)]);
}

RowSet readRowSet(SQLite::Statement& query) {
  RowSet result;
  const int count = query.getColumnCount();
  // Every row gets exactly this many values, so an index from column() fits each row.
  result.columns.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result.columns.emplace_back(query.getColumnName(i));
  while (query.executeStep()) {
    std::vector<CellValue> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const SQLite::Column c = query.getColumn(i);
      if (c.isNull()) {
        row.emplace_back(std::monostate{});
      } else if (c.isInteger()) {
        row.emplace_back(c.getInt64());
      } else if (c.isFloat()) {
        row.emplace_back(c.getDouble());
      } else {
        // Text ends here, and so would a blob, its bytes copied into the string.
        row.emplace_back(c.getString());
      }
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace quillon
