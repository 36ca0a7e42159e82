#pragma once

#include <SQLiteCpp/Column.h>

#include <optional>
#include <string>

#include "numbers.h"
#include "quillonerror.h"

namespace quillon {

// A stored column as the number its box would hold: the value through its decimal text (a box
// shows a stored value as that text), 0 for no value, and a type-mismatch failure for a text
// that reads as no number. Engine-internal: the windows never see a column.
inline double storedNumber(const SQLite::Column& c) {
  if (c.isNull()) return 0;
  if (c.isText()) return toNumber(decimalText(toNumber(c.getString())));
  return throughText(c.getDouble());
}

// The failure of a read that finds no row where one must be.
inline QuillonError noCurrentRecord() {
  return QuillonError(3021, "Provider",
                      "Either BOF or EOF is True, or the current record has been deleted. "
                      "Requested operation requires a current record.");
}

// A sum that finds no rows has no value.
inline std::optional<double> storedSum(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getDouble();
}

}  // namespace quillon
