/*
 * Checks how doubles become 32-bit and 16-bit whole numbers, rounded values and text, and how
 * typed text becomes a double. Ties go to even in whole and roundEven but away from zero in
 * roundAway and formatFixed. A number that cannot be delivered shows in one of two ways: whole,
 * whole16 and toNumber throw QuillonError, while readNumber returns an empty optional.
 */
#include "numbers.h"

#include <gtest/gtest.h>

#include "quillonerror.h"

namespace quillon {
namespace {

TEST(Numbers, WholeRoundsHalvesToEvenAndFailsOutside32Bits) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {{2.5, 2},
               {3.5, 4},
               {-2.5, -2},
               {-3.5, -4},
               {0.5, 0},
               {1.5, 2},
               {2.4999, 2},
               {10.75, 11},
               {-53.25, -53},
               {2147483647.0, 2147483647},
               {-2147483648.0, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(whole(c.in), c.out) << c.in;
  // The sum is 2147483648.5, which a double holds exactly and which is past INT32_MAX whichever
  // way the tie goes.
  EXPECT_THROW(whole(2147483647.5 + 1), QuillonError);
  EXPECT_THROW(whole(-2147483649.0), QuillonError);
  EXPECT_THROW(whole(std::numeric_limits<double>::quiet_NaN()), QuillonError);
  // The range applies to the rounded value: 32767.4 lies above the 16-bit maximum but rounds to
  // 32767 and passes.
  EXPECT_EQ(whole16(32767.4), 32767);
  EXPECT_THROW(whole16(32767.5 + 1), QuillonError);
}

TEST(Numbers, RoundingJudgesTiesOnTheDecimalText) {
  // 1.00015 is stored a little below the tie; its decimal text is a tie and goes to even.
  EXPECT_DOUBLE_EQ(roundEven(1.00015, 4), 1.0002);
  EXPECT_DOUBLE_EQ(roundEven(1.00025, 4), 1.0002);
  EXPECT_DOUBLE_EQ(roundEven(1.23456, 4), 1.2346);
  EXPECT_DOUBLE_EQ(roundEven(0.0821917808219178, 3), 0.082);
  EXPECT_DOUBLE_EQ(roundEven(0.0825, 3), 0.082);
  EXPECT_DOUBLE_EQ(roundEven(-0.0835, 3), -0.084);
  EXPECT_DOUBLE_EQ(roundAway(2.675, 2), 2.68);
  EXPECT_DOUBLE_EQ(roundAway(-2.5, 0), -3);
  // A double of this size has nothing behind the point to round, so it must come back without
  // being cut to 15 significant digits.
  EXPECT_DOUBLE_EQ(roundEven(123456789012345678.0, 2), 123456789012345678.0);
}

TEST(Numbers, FixedFormatsRoundHalvesAwayFromZero) {
  const struct {
    double in;
    int decimals;
    const char* out;
  } cases[] = {{2.5, 0, "3"},          {0.125, 2, "0.13"},
               {-0.125, 2, "-0.13"},   {1234.5, 2, "1234.50"},
               {0, 2, "0.00"},         {0.00004, 4, "0.0000"},
               {0.00005, 4, "0.0001"}, {-0.004, 2, "0.00"},
               {99.95, 1, "100.0"},    {1e20, 2, "100000000000000000000.00"}};
  // A result of zero carries no sign, so -0.004 gives 0.00, and a carry may add a digit, as 99.95
  // becomes 100.0.
  for (const auto& c : cases) EXPECT_EQ(formatFixed(c.in, c.decimals), c.out) << c.in;
}

TEST(Numbers, DecimalTextIsShortestWithFifteenDigits) {
  const struct {
    double in;
    const char* out;
  } cases[] = {{0, "0"},
               {0.002, "0.002"},
               {12.24, "12.24"},
               {100, "100"},
               {-3.5, "-3.5"},
               {0.1 + 0.2, "0.3"},
               {0.0001 / 100 * 100, "0.0001"},
               {1e-7, "0.0000001"},
               {123456789012345.0, "123456789012345"},
               {1e16, "10000000000000000"},
               {0.000001, "0.000001"}};
  for (const auto& c : cases) EXPECT_EQ(decimalText(c.in), c.out) << c.in;
}

TEST(Numbers, ReadNumberAcceptsPlainNumbersOnly) {
  EXPECT_EQ(readNumber(" 12.5 "), 12.5);
  EXPECT_EQ(readNumber("-3"), -3);
  EXPECT_EQ(readNumber("+4"), 4);
  EXPECT_EQ(readNumber(".5"), 0.5);
  EXPECT_EQ(readNumber("1e3"), 1000);
  // The words inf and nan are refused although strtod would take them.
  for (const char* bad :
       {"", " ", "abc", "1.2.3", "12a", "--1", "inf", "nan", "1,000", "+-1", "e5"}) {
    EXPECT_FALSE(readNumber(bad).has_value()) << bad;
  }
  EXPECT_THROW(toNumber("x"), QuillonError);
}

}  // namespace
}  // namespace quillon
