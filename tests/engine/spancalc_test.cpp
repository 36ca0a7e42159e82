// The stand-in SPAN calculator as the program it is: a script, a parameter file and a position
// file in, a result file out, with margins worked out by hand below.
#include "spancalc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "spanfiles.h"
#include "testdb.h"
#include "tradebook_support.h"

namespace quillon::test {
namespace {

// NIFTY at 4000 with a price scan range of 400 (so moves of 133.33, 266.67, 400 and the extreme
// 800), a short-option minimum of 20 per unit; the options of January at expiry (0 days), so that
// every option value is its intrinsic value.
const char* const kParameters =
    "# test parameters\n"
    "RATE,6\n"
    "CC,NIFTY,4000,400,20,4,20\n"
    "FUT,NIFTY,200701,4000\n"
    "OPT,NIFTY,200701,0\n"
    "\n"
    "CC,M&M,800,100,30,5,2\n"
    "FUT,M&M,200701,800\n";

std::string position(const std::string& cc, const std::string& type, const std::string& extra,
                     long long net) {
  return "<ccPort>\r\n<cc>" + cc + "</cc>\r\n<np>\r\n<pfType>" + type + "</pfType>\r\n" + extra +
         "<net>" + std::to_string(net) + "</net>\r\n</np>\r\n</ccPort>\r\n";
}

struct CalculatorRun {
  int code = -1;
  SpanResult result;
  std::string resultText;
};

CalculatorRun runCalculator(TempFolder& folder, const std::string& parameters,
                            const std::string& body) {
  std::ofstream(folder.file("risk params.spn")) << parameters;
  std::ofstream(folder.file("p.pos")) << "<?xml version=\"1.0\"?>\r\n<posFile>\r\n<portfolio>\r\n"
                                      << body << "</portfolio>\r\n</posFile>\r\n";
  std::ofstream(folder.file("CalSpan.txt"))
      << SpanScriptText(folder.file("risk params.spn"), folder.file("p.pos"), folder.file("r.oun"));
  const std::string command =
      std::string("'") + QUILLON_SPANCALC + "' '" + folder.file("CalSpan.txt") + "' 2>/dev/null";
  CalculatorRun run;
  run.code = std::system(command.c_str());
  run.resultText = readFile(folder.file("r.oun"));
  run.result = ParseSpanOutput(run.resultText);
  return run;
}

TEST(SpanCalculator, MarginsOfAFutureAShortCallAndAHedgedPair) {
  const std::string fut = "<pe>200701</pe>\r\n";
  const std::string call3900 = "<pe>200701</pe>\r\n<o>C</o>\r\n<k>3900.00</k>\r\n";
  const struct {
    const char* name;
    std::string body;
    double spanReq, anov, sr, som;
  } cases[] = {
      // Long 50 futures: the worst loss is the fall by the whole range, 50 x 400 = 20000 (the
      // extreme fall counts 50 x 800 x 0.35 = 14000).
      {"future", position("NIFTY", "FUT", fut, 50), 20000, 0, 20000, 0},
      // Short 50 calls 3900, worth 100 each: the rise by the whole range makes them worth 500,
      // a loss of 50 x 400 = 20000 (extreme: 50 x 800 x 0.35 = 14000); short-option minimum
      // 50 x 20 = 1000; net option value -50 x 100 = -5000.
      {"short call", position("NIFTY", "OOP", call3900, -50), 20000, -5000, 20000, 1000},
      // Long 50 futures and short 50 calls 3900: rises cost nothing (the call loses what the
      // future gains); a fall of d loses 50 d on the future and gains 50 x min(d, 100) on the
      // call: 1/3: 6666.67 - 5000, 2/3: 13333.33 - 5000, 3/3: 20000 - 5000 = 15000, extreme:
      // (40000 - 5000) x 0.35 = 12250. So 15000.
      {"hedged pair",
       "<ccPort>\r\n<cc>NIFTY</cc>\r\n<np>\r\n<pfType>FUT</pfType>\r\n" + fut +
           "<net>50</net>\r\n</np>\r\n<np>\r\n<pfType>OOP</pfType>\r\n" + call3900 +
           "<net>-50</net>\r\n</np>\r\n</ccPort>\r\n",
       15000, -5000, 15000, 1000},
      // Short 10 of M&M's underlying: the rise by 100 loses 1000; the symbol is written escaped.
      {"escaped symbol", position("M&amp;M", "PHY", "<pe>000000</pe>\r\n", -10), 1000, 0, 1000, 0},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const CalculatorRun run = runCalculator(folder, kParameters, c.body);
    EXPECT_EQ(run.code, 0) << c.name;
    ASSERT_EQ(run.result.blocks.size(), 1u) << c.name << "\n" << run.resultText;
    const SpanResultBlock& b = run.result.blocks[0];
    EXPECT_NEAR(b.spanReq, c.spanReq, 0.006) << c.name;
    EXPECT_NEAR(b.anov, c.anov, 0.006) << c.name;
    EXPECT_NEAR(b.sr, c.sr, 0.006) << c.name;
    EXPECT_NEAR(b.som, c.som, 0.006) << c.name;
    EXPECT_TRUE(run.result.badValues.empty()) << c.name;
  }
  TempFolder folder;
  EXPECT_NE(runCalculator(folder, kParameters, position("M&amp;M", "PHY", "", 1))
                .resultText.find("<cc>M&amp;M</cc>"),
            std::string::npos);
}

TEST(SpanCalculator, RefusesWhatItCannotReadAndLeavesNoResult) {
  TempFolder folder;
  EXPECT_NE(
      runCalculator(folder, "CC,NIFTY,4000,-1,20,4,20\n", position("NIFTY", "FUT", "", 1)).code, 0);
  EXPECT_EQ(readFile(folder.file("r.oun")), "");
  // A symbol without parameters gets no block; the others do.
  TempFolder other;
  const CalculatorRun run = runCalculator(other, kParameters,
                                          position("TATA", "FUT", "<pe>200701</pe>\r\n", 5) +
                                              position("NIFTY", "FUT", "<pe>200701</pe>\r\n", 1));
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(run.result.blocks.size(), 1u);
  EXPECT_EQ(run.result.blocks[0].symbol, "NIFTY");
}

TEST(SpanCalculator, PricesOptionsWithBlackScholes) {
  // The textbook values: S = K = 100, one year, 5 %, 20 %: call 10.4506, put 5.5735.
  EXPECT_NEAR(spancalc::optionValue('C', 100, 100, 1, 0.05, 0.2), 10.4506, 1e-4);
  EXPECT_NEAR(spancalc::optionValue('P', 100, 100, 1, 0.05, 0.2), 5.5735, 1e-4);
  EXPECT_EQ(spancalc::optionValue('P', 90, 100, 0, 0.05, 0.2), 10);
}

TEST(SpanCalculator, ContractMonthsRunFromTheDayToTheLastThursdays) {
  using Months = std::vector<std::pair<std::string, int>>;
  // January 2027's contracts expire on Thursday the 28th: on it they are the first month, a day
  // later February's (the 25th), March's (the 25th) and April's (the 29th) are.
  EXPECT_EQ(spancalc::contractMonths(2027, 1, 28),
            (Months{{"202701", 0}, {"202702", 28}, {"202703", 56}}));
  EXPECT_EQ(spancalc::contractMonths(2027, 1, 29),
            (Months{{"202702", 27}, {"202703", 55}, {"202704", 90}}));
  // Across a year's end, from its last Thursday.
  EXPECT_EQ(spancalc::contractMonths(2026, 12, 31),
            (Months{{"202612", 0}, {"202701", 28}, {"202702", 56}}));
  EXPECT_EQ(spancalc::parameterFileText({{"NIFTY", 0}}, 2027, 1, 1), "");
}

// What the README's SPAN section does, on the day the test runs: a parameter file written for
// today margins a sheet of the current contract month.
TEST(SpanCalculator, AParameterFileWrittenForTodayMarginsTheCurrentSheet) {
  using namespace std::chrono;
  const DateTime now = systemNow();
  const sys_days today{now.date};
  // The current contract: this month's last Thursday, or next month's once it has passed.
  year_month ym = now.date.year() / now.date.month();
  sys_days expiry{ym.year() / ym.month() / Thursday[last]};
  if (expiry < today) {
    ym += months{1};
    expiry = sys_days{ym.year() / ym.month() / Thursday[last]};
  }
  const year_month_day e{expiry};
  char expSort[16], day[16];
  std::snprintf(expSort, sizeof expSort, "%04d%02u%02u", static_cast<int>(e.year()),
                static_cast<unsigned>(e.month()), static_cast<unsigned>(e.day()));
  std::snprintf(day, sizeof day, "%04d%02u%02u", static_cast<int>(now.date.year()),
                static_cast<unsigned>(now.date.month()), static_cast<unsigned>(now.date.day()));

  TradeBook book;
  book.addSheet("NIFTYCUR", "NIFTY", expSort);
  book.setSheetValue("NIFTYCUR", "Future", 50);
  const std::string spn = book.folder.file("today.spn");
  const std::string write = std::string("'") + QUILLON_SPANCALC + "' --parameters '" + spn + "' " +
                            day + " NIFTY=20000 'M&M=850.5'";
  ASSERT_EQ(std::system(write.c_str()), 0) << write;
  const std::string text = readFile(spn);
  EXPECT_NE(text.find("CC,M&M,850.50,85.05,20,4,4.25\n"), std::string::npos) << text;

  std::ofstream(book.folder.file("p.pos")) << SpanPositionFileText(book.db, now.date);
  std::ofstream(book.folder.file("CalSpan.txt"))
      << SpanScriptText(spn, book.folder.file("p.pos"), book.folder.file("r.oun"));
  const std::string run = std::string("'") + QUILLON_SPANCALC + "' '" +
                          book.folder.file("CalSpan.txt") + "' 2>/dev/null";
  ASSERT_EQ(std::system(run.c_str()), 0);
  const SpanResult result = ParseSpanOutput(readFile(book.folder.file("r.oun")));
  ASSERT_EQ(result.blocks.size(), 1u) << text;
  EXPECT_EQ(result.blocks[0].symbol, "NIFTY");
  // Long 50 futures, a scan range of 2000 (10 % of 20000): 50 x 2000.
  EXPECT_DOUBLE_EQ(result.blocks[0].margin(), 100000);

  // The stand-in refuses what is no SYMBOL=price.
  for (const char* bad : {" NIFTY", " NIFTY=0", " NIFTY=abc", " =5"}) {
    const std::string refused = std::string("'") + QUILLON_SPANCALC + "' --parameters '" + spn +
                                "' " + day + bad + " 2>/dev/null";
    EXPECT_NE(std::system(refused.c_str()), 0) << bad;
  }
}

}  // namespace
}  // namespace quillon::test
