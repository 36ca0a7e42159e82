#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace SQLite {
class Statement;
}

namespace quillon {

// One value of a query result as the database returned it: nothing, a whole number, a number
// with decimals or text.
using CellValue = std::variant<std::monostate, std::int64_t, double, std::string>;

// The text a grid shows for a value: whole numbers as they are, other numbers in their shortest
// decimal form (at most 15 significant digits, no exponent), text as it is, nothing for nothing.
std::string cellText(const CellValue& value);
// The value as a number: 0 for nothing and for text that is no number.
double cellNumber(const CellValue& value);

// A copy of a query result: the column names and the rows, each as long as `columns`. It is what
// the engine hands to windows that show tables; it does not change when the tables do.
struct RowSet {
  std::vector<std::string> columns;
  std::vector<std::vector<CellValue>> rows;

  // The column's index by name, compared without regard to case; -1 when there is none.
  int column(const std::string& name) const;
  std::string text(std::size_t row, int column) const;
};

// Steps `query` to its end and copies what it returns.
RowSet readRowSet(SQLite::Statement& query);

}  // namespace quillon
