/*
 * Pins down the date helpers: day/month/year text is parsed strictly and written back zero-padded,
 * and an unreadable date gives an empty result from parseDate but an exception from DateSortKey.
 */
#include "dates.h"

#include <gtest/gtest.h>

#include "quillonerror.h"

namespace quillon {
namespace {

using namespace std::chrono;

TEST(Dates, ParseAndFormatDayMonthYear) {
  const auto d = parseDate("25/01/2007");
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, (year_month_day{year{2007}, month{1}, day{25}}));
  EXPECT_EQ(formatDate(*d), "25/01/2007");
  EXPECT_EQ(formatDate(*parseDate("5/2/2008")), "05/02/2008");
  for (const char* bad : {"", "31/02/2007", "2007/01/25", "25/13/2007", "25-01-2007", "25/01/07",
                          "aa/01/2007", "25/01/2007x", "27/02/0000", "01/01/0099"}) {
    EXPECT_FALSE(parseDate(bad)) << bad;
  }
}

TEST(Dates, SortKeysDifferencesAndNames) {
  // The key is year * 10000 + month * 100 + day, here 20070000 + 100 + 25, so keys order as the
  // dates do.
  EXPECT_EQ(DateSortKey("25/01/2007"), 20070125);
  EXPECT_THROW(DateSortKey("junk"), QuillonError);
  const Date a{year{2008}, month{2}, day{28}};
  // 2008 is a leap year, so 29 February lies between the two dates.
  EXPECT_EQ(daysBetween(a, Date{year{2008}, month{3}, day{1}}), 2);
  EXPECT_EQ(daysBetween(Date{year{2008}, month{3}, day{1}}, a), -2);
  EXPECT_EQ(addDays(a, 2), (Date{year{2008}, month{3}, day{1}}));
  EXPECT_EQ(weekdayName(Date{year{2007}, month{1}, day{25}}), "Thursday");
  EXPECT_EQ(monthAbbrev(12), "DEC");
  EXPECT_EQ(monthAbbrev(13), "");
  EXPECT_EQ(monthFromAbbrev("jan"), 1u);
  EXPECT_FALSE(monthFromAbbrev("JANUARY"));
}

}  // namespace
}  // namespace quillon
