/*
 * Checks how the name of a day's trade file is built from a date pattern and how that file is then
 * found in a folder. The search prefers the exact spelling and falls back to a match that ignores
 * case.
 */
#include "dailytradefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testdb.h"

namespace quillon::test {
namespace {

Date day(int y, unsigned m, unsigned d) {
  return Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

TEST(DailyTradeFileName, DatePatterns) {
  struct Case {
    const char* pattern;
    Date date;
    const char* name;
  };
  const Case cases[] = {
      {"mmdd", day(2007, 1, 15), "0115TRD.TXT"},
      {"ddmmyyyy", day(2007, 1, 15), "15012007TRD.TXT"},
      {"yymmdd", day(2009, 12, 5), "091205TRD.TXT"},
      {"DDMMYY", day(2010, 3, 9), "090310TRD.TXT"},   // letters in any case
      {"dd-mm_", day(2007, 1, 15), "15-01_TRD.TXT"},  // other characters stand as they are
      {"", day(2007, 1, 15), "TRD.TXT"},
  };
  // Day, month and year letters give way to zero-padded digits, and TRD.TXT is added to the end,
  // so 5 December 2009 under yymmdd becomes 091205TRD.TXT.
  for (const Case& c : cases) EXPECT_EQ(DailyTradeFileName(c.pattern, c.date), c.name) << c.pattern;
}

TEST(DailyTradeFileName, FindsTheExactNameFirstThenOneMatchingWithoutCase) {
  TempFolder folder;
  auto touch = [&folder](const std::string& name) { std::ofstream(folder.file(name)) << "x"; };
  EXPECT_FALSE(FindTradeFile(folder.path(), "0115TRD.TXT"));
  // A missing folder gives no result here rather than an exception.
  EXPECT_FALSE(FindTradeFile(folder.file("missing"), "0115TRD.TXT"));

  touch("0115trd.txt");
  EXPECT_EQ(FindTradeFile(folder.path(), "0115TRD.TXT"), folder.file("0115trd.txt"));
  // Both spellings must exist side by side, so this test needs a file system that tells case
  // apart.
  touch("0115TRD.TXT");
  EXPECT_EQ(FindTradeFile(folder.path(), "0115TRD.TXT"), folder.file("0115TRD.TXT"));

  // A folder of that name is no trade file.
  std::filesystem::create_directory(folder.file("0116TRD.TXT"));
  EXPECT_FALSE(FindTradeFile(folder.path(), "0116TRD.TXT"));
  touch("0116Trd.Txt");
  // The folder with the exact name does not end the search; the file spelled differently is still
  // found.
  EXPECT_EQ(FindTradeFile(folder.path(), "0116TRD.TXT"), folder.file("0116Trd.Txt"));
}

}  // namespace
}  // namespace quillon::test
