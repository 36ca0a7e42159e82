#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

using Date = std::chrono::year_month_day;

// A local date and time of day, as the program stamps trades and log lines.
struct DateTime {
  Date date{};
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The wall clock of this machine in local time.
DateTime systemNow();

// "dd/mm/yyyy" (one-digit day or month accepted) to a date; nothing when it is no valid date.
std::optional<Date> parseDate(std::string_view text);
// A date as "dd/mm/yyyy".
std::string formatDate(const Date& d);
// Date and time as the log and the trade stamps show them: "dd/mm/yyyy hh:mm:ss".
std::string formatDateTime(const DateTime& t);
// The yyyymmdd number of a "dd/mm/yyyy" text; a text that is no date is a type-mismatch failure.
int32_t DateSortKey(std::string_view text);
// The yyyymmdd number of a date.
int32_t sortKey(const Date& d);
// Whole days from `from` to `to` (negative when `to` is earlier).
int daysBetween(const Date& from, const Date& to);
Date addDays(const Date& d, int days);
// "Monday" ... "Sunday".
std::string weekdayName(const Date& d);
// "JAN" ... "DEC" for 1..12; empty text otherwise.
std::string monthAbbrev(unsigned month);
// 1..12 for "JAN" ... "DEC" in any letter case; nothing otherwise.
std::optional<unsigned> monthFromAbbrev(std::string_view name);

}  // namespace quillon
