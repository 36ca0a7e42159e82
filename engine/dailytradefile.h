#pragma once

#include <optional>
#include <string>

#include "dates.h"

namespace quillon {

// Today's trade-file name of a source: the date written with the source's date pattern, followed
// by "TRD.TXT". In the pattern (letters in any case) dd is the two-digit day, mm the two-digit
// month, yyyy the four-digit and yy the two-digit year; every other character stands as it is.
// The pattern "mmdd" on 15/01/2007 gives "0115TRD.TXT".
std::string DailyTradeFileName(const std::string& pattern, const Date& day);

// Writes the date with the pattern alone (without "TRD.TXT").
std::string FormatDatePattern(const std::string& pattern, const Date& day);

// The path of the file `name` in `folder`: the exact name when such a file exists, otherwise the
// file of the folder whose name matches without regard to letter case (the first in name order
// when several do). Nothing when the folder holds no such file.
std::optional<std::string> FindTradeFile(const std::string& folder, const std::string& name);

}  // namespace quillon
