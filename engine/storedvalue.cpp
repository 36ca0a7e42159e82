/*
 * Reads SQLite columns as numbers: storedNumber turns NULL into 0 and passes values through their
 * decimal text, while storedSum keeps NULL as no value.
 */
#include "storedvalue.h"

#include <SQLiteCpp/Column.h>

#include <string>

#include "numbers.h"
#include "quillonerror.h"

namespace quillon {

double storedNumber(const SQLite::Column& c) {
  if (c.isNull()) return 0;
  if (c.isText()) return toNumber(decimalText(toNumber(c.getString())));
  return throughText(c.getDouble());
}

std::optional<double> storedSum(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getDouble();
}

}  // namespace quillon
