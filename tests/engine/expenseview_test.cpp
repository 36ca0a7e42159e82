/*
 * Checks how the expense view picks its three month ends and fills its list. The last end is the
 * given expiry or, with none, the last Thursday of today's month; the two before it are the last
 * Thursdays of the two months before that. The list shows sheets or symbols, depending on a flag,
 * and the same flag tells the expiry lookup how to read an entry.
 */
#include "expenseview.h"

#include <gtest/gtest.h>

#include "tradebook_support.h"

namespace quillon {
namespace {

Date date(int d, unsigned m, int y) {
  return Date{std::chrono::year{y}, std::chrono::month{m},
              std::chrono::day{static_cast<unsigned>(d)}};
}

TEST(ExpenseView, MonthEndsAreTheLastThursdaysOfTheMonthsBefore) {
  // 2007: 25 January, 22 February (1 March is a Thursday, so the step back must be taken),
  // 28 December 2006 and 30 November 2006 are the last Thursdays.
  EXPECT_EQ(LastThursdayBefore(date(15, 3, 2007)), date(22, 2, 2007));
  // Only the month of the argument matters: the first, a middle and the last day of March all give
  // 22 February. January steps back into the previous year.
  EXPECT_EQ(LastThursdayBefore(date(31, 3, 2007)), date(22, 2, 2007));
  EXPECT_EQ(LastThursdayBefore(date(1, 3, 2007)), date(22, 2, 2007));
  EXPECT_EQ(LastThursdayBefore(date(10, 1, 2007)), date(28, 12, 2006));

  struct Case {
    const char* name;
    std::optional<Date> expiry;
    Date today;
    std::array<Date, 3> ends;
  };
  const Case cases[] = {
      {"all sheets: this month's last Thursday",
       std::nullopt,
       date(15, 1, 2007),
       {date(30, 11, 2006), date(28, 12, 2006), date(25, 1, 2007)}},
      {"all sheets after this month's last Thursday: it is already past",
       std::nullopt,
       date(29, 1, 2007),
       {date(30, 11, 2006), date(28, 12, 2006), date(25, 1, 2007)}},
      {"an expiry moved off its Thursday",
       date(24, 1, 2007),
       date(15, 1, 2007),
       {date(30, 11, 2006), date(28, 12, 2006), date(24, 1, 2007)}},
      {"a February expiry: months 1 and 2 in the year before",
       date(22, 2, 2007),
       date(15, 1, 2007),
       {date(28, 12, 2006), date(25, 1, 2007), date(22, 2, 2007)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExpenseMonthEnds(c.expiry, c.today), c.ends) << c.name;
  }
}

TEST(ExpenseView, ListEntriesAndExpiries) {
  test::TradeBook b;
  b.addSheet("RELIANCEFEB", "RELIANCE", "20070222");
  b.addSheet("NIFTYFEB", "NIFTY", "20070222");
  b.addSheet("RELIANCEJAN", "RELIANCE", "20070125");
  // Sheets come by expiry and then by name: both 20070222 sheets follow RELIANCEJAN, with NIFTYFEB
  // ahead of RELIANCEFEB although it was added later. Symbols come once each, by name.
  EXPECT_EQ(ExpenseListEntries(b.db, false),
            (std::vector<std::string>{"RELIANCEJAN", "NIFTYFEB", "RELIANCEFEB"}));
  EXPECT_EQ(ExpenseListEntries(b.db, true), (std::vector<std::string>{"NIFTY", "RELIANCE"}));
  EXPECT_EQ(ExpenseEntryExpiry(b.db, "NIFTYFEB", false), "22/02/2007");
  EXPECT_EQ(ExpenseEntryExpiry(b.db, "RELIANCE", true), "25/01/2007");  // the nearest
  EXPECT_EQ(ExpenseEntryExpiry(b.db, "NIFTYJAN", false), std::nullopt);
  EXPECT_EQ(ExpenseEntryExpiry(b.db, "TCS", true), std::nullopt);
}

}  // namespace
}  // namespace quillon
