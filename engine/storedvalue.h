#pragma once

#include <optional>

namespace SQLite {
class Column;
}

namespace quillon {

// A stored column as the number its box would hold: the value through its decimal text (a box
// shows a stored value as that text), 0 for no value, and a type-mismatch failure for a text
// that reads as no number. Engine-internal: the windows never see a column.
double storedNumber(const SQLite::Column& c);

// A sum that finds no rows has no value.
std::optional<double> storedSum(const SQLite::Column& c);

}  // namespace quillon
