#pragma once

#include <optional>

#include "quillonerror.h"

namespace SQLite {
class Column;
}

namespace quillon {

// A stored column as the number its box would hold: the value through its decimal text (a box
// shows a stored value as that text), 0 for no value, and a type-mismatch failure for a text
// that reads as no number. Engine-internal: the windows never see a column.
double storedNumber(const SQLite::Column& c);

// The failure of a read that finds no row where one must be.
inline QuillonError noCurrentRecord() {
  return QuillonError(3021, "Provider",
                      "Either BOF or EOF is True, or the current record has been deleted. "
                      "Requested operation requires a current record.");
}

// A sum that finds no rows has no value.
std::optional<double> storedSum(const SQLite::Column& c);

}  // namespace quillon
