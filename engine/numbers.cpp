/*
 * Rounds doubles to decimal places, prints them and reads them back from text. toDecimal splits a
 * value into 15 decimal digits and an exponent, and roundedUnits cuts those digits to a whole
 * count of 10^-decimals. roundWith needs that count just near a half, while formatFixed prints
 * from it directly; both fall back to the binary value when the digits run out. The whole-number
 * conversions build on roundEven and throw when the rounded result does not fit. In the other
 * direction, readNumber reports a failure as an empty result, which toNumber turns into an
 * exception.
 */
#include "numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "quillonerror.h"

namespace quillon {
namespace {

constexpr int kDigits = 15;

constexpr std::array<double, 16> kPow10 = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The 15 significant digits of |x| and the decimal exponent of the first one.
struct Decimal {
  bool negative = false;
  std::array<int, kDigits> digit{};
  int exponent = 0;  // |x| = d0.d1d2... * 10^exponent
};

// x must be finite: the scan runs on to the 'e' of the exponent, which the text of an infinity or
// NaN lacks. 1234.5 gives the digits 1 2 3 4 5 0... and exponent 3.
Decimal toDecimal(double x) {
  Decimal d;
  d.negative = std::signbit(x);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific,
                           kDigits - 1);
  *res.ptr = '\0';
  int i = 0;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digit[static_cast<size_t>(i++)] = *p - '0';
  }
  d.exponent = std::atoi(p + 1);
  return d;
}

enum class Tie { Even, Away };

// Rounds x to `decimals` places on its decimal digits. Returns the rounded value as a signed count
// of 10^-decimals, or nothing when x has more integer digits than the 15 the method keeps.
std::optional<int64_t> roundedUnits(double x, int decimals, Tie tie) {
  if (x == 0.0) return 0;
  const Decimal d = toDecimal(x);
  const int kept = d.exponent + 1 + decimals;  // digits in front of the rounding position
  // Past this test at most 15 digits go into the count, so it fits easily in 64 bits.
  if (kept > kDigits) return std::nullopt;
  // Here |x| is under a tenth of a unit and cannot round up. With kept at 0 the first digit still
  // decides: 0.6 to 0 places gives 1.
  if (kept < 0) return 0;
  int64_t units = 0;
  for (int i = 0; i < kept; ++i) units = units * 10 + d.digit[static_cast<size_t>(i)];
  bool up = false;
  if (kept < kDigits) {
    const int next = d.digit[static_cast<size_t>(kept)];
    bool restNonZero = false;
    for (int i = kept + 1; i < kDigits; ++i) restNonZero |= d.digit[static_cast<size_t>(i)] != 0;
    if (next > 5 || (next == 5 && restNonZero)) {
      up = true;
    } else if (next == 5) {
      // 1.00015 to 4 places keeps 10001 with a lone 5 after it; 10001 is odd, so Even goes up to
      // 10002. 2.5 to 0 places gives 2 with Even and 3 with Away.
      up = (tie == Tie::Away) || (units % 2 != 0);
    }
  }
  if (up) ++units;
  return d.negative ? -units : units;
}

double roundWith(double x, int decimals, Tie tie) {
  if (!std::isfinite(x)) return x;
  if (decimals < 0) decimals = 0;
  if (decimals > kDigits) decimals = kDigits;
  // Fast path: a value clearly away from a tie rounds the same on its binary value as on its
  // decimal text; only values near a half need the digits.
  const double scale = kPow10[static_cast<size_t>(decimals)];
  const double scaled = x * scale;
  if (std::fabs(scaled) < 1e15) {
    const double nearest = std::nearbyint(scaled);
    if (std::fabs(scaled - nearest) < 0.49) return nearest / scale + 0.0;  // no -0
  }
  if (auto units = roundedUnits(x, decimals, tie)) return static_cast<double>(*units) / scale;
  // Beyond 15 integer digits no decimal place is significant: round the binary value.
  const double r = tie == Tie::Even ? std::nearbyint(scaled) : std::round(scaled);
  return r / scale;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

int32_t whole(double x) {
  const double r = roundEven(x, 0);
  // The test is negated so that NaN, which fails every comparison, throws too. It looks at the
  // rounded value: 2147483647.4 passes, 2147483647.5 rounds to 2147483648 and throws.
  if (!(r >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        r <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  return static_cast<int32_t>(r);
}

int16_t whole16(double x) {
  const double r = roundEven(x, 0);
  if (!(r >= -32768.0 && r <= 32767.0)) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  return static_cast<int16_t>(r);
}

double roundEven(double x, int decimals) { return roundWith(x, decimals, Tie::Even); }

double roundAway(double x, int decimals) { return roundWith(x, decimals, Tie::Away); }

std::string formatFixed(double x, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kDigits) decimals = kDigits;
  if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity");
  auto units = roundedUnits(x, decimals, Tie::Away);
  if (!units) {
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
  }
  // The sign comes from the rounded count, so -0.004 to 2 places prints "0.00" without a minus.
  const bool negative = *units < 0;
  const std::string digits = std::to_string(negative ? -*units : *units);
  // Pads with zeros so that a digit stands before the point: 0.05 to 2 places is the count 5,
  // width 3, and prints "0.05". With 0 decimals the point is never reached.
  const size_t width = std::max(digits.size(), static_cast<size_t>(decimals) + 1);
  std::string out;
  out.reserve(width + 2);
  if (negative) out.push_back('-');
  const size_t intDigits = width - static_cast<size_t>(decimals);
  for (size_t i = 0; i < width; ++i) {
    if (i == intDigits) out.push_back('.');
    out.push_back(i < width - digits.size() ? '0' : digits[i - (width - digits.size())]);
  }
  return out;
}

std::string decimalText(double x) {
  if (x == 0.0 || !std::isfinite(x)) return x == 0.0 ? "0" : formatFixed(x, 0);
  const Decimal d = toDecimal(x);
  int last = kDigits - 1;
  while (last > 0 && d.digit[static_cast<size_t>(last)] == 0) --last;
  std::string out = d.negative ? "-" : "";
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.exponent - 1), '0');
    for (int i = 0; i <= last; ++i) out += static_cast<char>('0' + d.digit[static_cast<size_t>(i)]);
    return out;
  }
  // Runs to the units digit even when the last nonzero digit comes earlier, so 100 keeps its
  // zeros; places past the 15 digits are filled with '0'.
  for (int i = 0; i <= std::max(last, d.exponent); ++i) {
    if (i == d.exponent + 1) out += '.';
    out += i < kDigits ? static_cast<char>('0' + d.digit[static_cast<size_t>(i)]) : '0';
  }
  return out;
}

std::optional<double> readNumber(std::string_view text) {
  std::string_view s = trimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars takes no leading '+', so the sign was removed above; a second sign must be refused
  // here, or "--5" would read as a number.
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  bool hasDigit = false;
  // Letters other than the exponent's are refused first, since from_chars would accept "inf" and
  // "nan".
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      hasDigit = true;
    } else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') {
      return std::nullopt;
    }
  }
  if (!hasDigit) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // The whole text must be used up: "1.2.3" stops at the second point and gives nothing, as does
  // "1e400", which is out of range.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

double toNumber(std::string_view text) {
  if (auto v = readNumber(text)) return *v;
  throw QuillonError(errnum::TypeMismatch, "QUILLON2007", "Type mismatch");
}

}  // namespace quillon
