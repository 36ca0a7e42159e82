/*
 * Turns calendar dates into text and back, and does the arithmetic on them. Text in day/month/year
 * form enters through parseDate, which gives nothing for a bad date, while DateSortKey builds on
 * it and throws instead. formatDate writes the form that parseDate reads, and formatDateTime adds
 * the clock time to it. Day counts and weekdays go through std::chrono::sys_days. The functions
 * share no changing state, so they can be called in any order.
 */
#include "dates.h"

#include <array>
#include <cctype>
#include <ctime>

#include "quillonerror.h"

namespace quillon {
namespace {

// In calendar order, so the index is the month less one, and in capitals because monthFromAbbrev
// compares after upper-casing its input.
constexpr std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Takes digits only: a sign, a space or empty text gives nothing. The limit of four characters
// keeps the result at 9999 or less, so it cannot overflow.
std::optional<int> readInt(std::string_view s) {
  if (s.empty() || s.size() > 4) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string twoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string fourDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 4 ? std::string(4 - s.size(), '0') + s : s;
}

}  // namespace

DateTime systemNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime now;
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  now.date = Date{std::chrono::year{tm.tm_year + 1900},
                  std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                  std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
  now.hour = tm.tm_hour;
  now.minute = tm.tm_min;
  now.second = tm.tm_sec;
  return now;
}

std::optional<Date> parseDate(std::string_view text) {
  const auto a = text.find('/');
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = text.find('/', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const auto day = readInt(text.substr(0, a));
  const auto month = readInt(text.substr(a + 1, b - a - 1));
  const auto year = text.substr(b + 1);
  // Day and month may have one digit, but the year needs exactly four characters: "5/1/2007"
  // passes and "5/1/07" does not. A third slash ends up in this part and fails here or in readInt.
  if (year.size() != 4) return std::nullopt;
  const auto y = readInt(year);
  // The years a date of the stored form can carry: 100 to 9999.
  if (!day || !month || !y || *day > 31 || *month > 12 || *y < 100) return std::nullopt;
  const Date d{std::chrono::year{*y}, std::chrono::month{static_cast<unsigned>(*month)},
               std::chrono::day{static_cast<unsigned>(*day)}};
  // Refuses what the range test lets through: a zero day or month, and days the month lacks, such
  // as 29/02/2007.
  if (!d.ok()) return std::nullopt;
  return d;
}

std::string formatDate(const Date& d) {
  const auto day = static_cast<unsigned>(d.day());
  const auto month = static_cast<unsigned>(d.month());
  const int year = static_cast<int>(d.year());
  if (day < 100 && month < 100 && year >= 0 && year <= 9999) {
    // The usual date, written without the temporaries of the general form below.
    const auto y = static_cast<unsigned>(year);
    const char text[10] = {static_cast<char>('0' + day / 10),
                           static_cast<char>('0' + day % 10),
                           '/',
                           static_cast<char>('0' + month / 10),
                           static_cast<char>('0' + month % 10),
                           '/',
                           static_cast<char>('0' + y / 1000),
                           static_cast<char>('0' + y / 100 % 10),
                           static_cast<char>('0' + y / 10 % 10),
                           static_cast<char>('0' + y % 10)};
    // The array has no terminating null, so the length must be passed.
    return std::string(text, sizeof text);
  }
  return twoDigits(static_cast<int>(static_cast<unsigned>(d.day()))) + "/" +
         twoDigits(static_cast<int>(static_cast<unsigned>(d.month()))) + "/" +
         fourDigits(static_cast<int>(d.year()));
}

std::string formatDateTime(const DateTime& t) {
  return formatDate(t.date) + " " + twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" +
         twoDigits(t.second);
}

// 15/01/2007 gives 20070115. Keys compare in date order, but their difference is not a number of
// days.
int32_t sortKey(const Date& d) {
  return static_cast<int32_t>(static_cast<int>(d.year()) * 10000 +
                              static_cast<int>(static_cast<unsigned>(d.month())) * 100 +
                              static_cast<int>(static_cast<unsigned>(d.day())));
}

int32_t DateSortKey(std::string_view text) {
  const auto d = parseDate(text);
  if (!d) throw QuillonError(errnum::TypeMismatch, "QUILLON2007", "Type mismatch");
  return sortKey(*d);
}

// Negative when `to` is the earlier date.
int daysBetween(const Date& from, const Date& to) {
  return static_cast<int>((std::chrono::sys_days{to} - std::chrono::sys_days{from}).count());
}

// Counting in days carries over month and year ends: 31/12/2007 plus 1 is 01/01/2008.
Date addDays(const Date& d, int days) {
  return Date{std::chrono::sys_days{d} + std::chrono::days{days}};
}

std::string weekdayName(const Date& d) {
  static constexpr std::array<const char*, 7> names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
  // c_encoding numbers Sunday as 0, so the list must start there.
  return names[std::chrono::weekday{std::chrono::sys_days{d}}.c_encoding()];
}

std::string monthAbbrev(unsigned month) {
  return month >= 1 && month <= 12 ? kMonths[month - 1] : "";
}

std::optional<unsigned> monthFromAbbrev(std::string_view name) {
  if (name.size() != 3) return std::nullopt;
  std::string up;
  // The cast matters because toupper is undefined for negative char values.
  for (char c : name) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (unsigned i = 0; i < 12; ++i) {
    if (up == kMonths[i]) return i + 1;
  }
  return std::nullopt;
}

}  // namespace quillon
