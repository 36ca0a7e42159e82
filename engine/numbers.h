#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Rounding and number texts. Conversions to whole numbers and roundings to n decimals go half to
// even; display formats ("#0.00" and the like) go half away from zero. Ties are judged on the
// number's decimal text of 15 significant digits, so 1.00015 is a tie even though the double
// nearest to it lies a little below.

// Nearest whole number, halves to even; outside the 32-bit range it throws an overflow failure.
int32_t whole(double x);
// Nearest whole number within the 16-bit range (-32768..32767), halves to even.
int16_t whole16(double x);
// x rounded to `decimals` places (0..15), halves to even.
double roundEven(double x, int decimals);
// x rounded to `decimals` places, halves away from zero.
double roundAway(double x, int decimals);
// "#0.00"-style text: exactly `decimals` places, halves away from zero, a leading "-" when the
// rounded value is below zero.
std::string formatFixed(double x, int decimals);
// The shortest plain decimal text of x with at most 15 significant digits: no exponent, no
// trailing zeros, "0" for zero ("0.002", "12.24", "100", "-3.5").
std::string decimalText(double x);
// Reads a box's or a file's text as a number: blanks around it are ignored; a sign, digits, one
// decimal point and an exponent are accepted. Empty or anything else gives nothing.
std::optional<double> readNumber(std::string_view text);
// True when the text reads as a number (the classic IsNumeric test for what the boxes accept).
inline bool isNumeric(std::string_view text) { return readNumber(text).has_value(); }
// Like readNumber, but a failure to read throws a type-mismatch failure.
double toNumber(std::string_view text);
// The number a box holding decimalText(x) reads back as: x to 15 significant digits. Computations
// that the design runs through a box's text make the same round trip with it.
inline double throughText(double x) { return toNumber(decimalText(x)); }

}  // namespace quillon
