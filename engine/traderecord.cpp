/*
 * Turns one line of comma-separated text into a classified TradeLine, keeping no state between
 * calls. ReadTradeRecord splits the line into views, lets field 4 choose the layout, copies the
 * text fields, then checks characters, numbers, ranges and the date, stopping at the first
 * failure. The text is copied before any defect is set, so a defective record still carries its
 * symbol and expiry; the numbers are stored last, once all checks have passed.
 */
#include "traderecord.h"

#include <algorithm>
#include <array>
#include <limits>

#include "numbers.h"

namespace quillon {
namespace {

// Equals the highest field number read below; reading a higher one needs this raised, or
// operator[] runs past the array.
constexpr size_t kMaxFieldRead = 24;
constexpr size_t kEquityFields = 22;
constexpr size_t kDerivativeFields = 24;

// The fields are views into the line given to split, so they are good only while that text lives.
// Fields the line lacks read as empty.
struct Fields {
  std::array<std::string_view, kMaxFieldRead> at{};
  size_t count = 0;
  // Field n, counted from 1.
  std::string_view operator[](size_t n) const { return at[n - 1]; }
};

Fields split(std::string_view line) {
  Fields f;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    if (f.count < kMaxFieldRead) {
      f.at[f.count] = line.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    }
    // Counting goes on past the stored fields; "A,,B" counts 3 with an empty second field, and an
    // empty line counts 1.
    ++f.count;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return f;
}

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A whole number within 32 bits: plain digits directly, anything else read as a number and
// rounded half to even.
std::optional<int32_t> wholeNumber(std::string_view text) {
  // Nine digits reach at most 999,999,999, so the 32-bit sum cannot overflow.
  if (!text.empty() && text.size() <= 9) {
    int32_t v = 0;
    bool digits = true;
    for (char c : text) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      v = v * 10 + (c - '0');
    }
    if (digits) return v;
  }
  const auto n = readNumber(text);
  if (!n) return std::nullopt;
  const double r = roundEven(*n, 0);
  // Tested before the cast, which is undefined outside the range. The negated form turns a NaN
  // away too.
  if (!(r >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        r <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    return std::nullopt;
  }
  return static_cast<int32_t>(r);
}

int signOf(std::string_view code) {
  const auto n = readNumber(code);
  if (n && *n == 1.0) return 1;
  if (n && *n == 2.0) return -1;
  return 0;
}

// Left$, Mid$ and Right$ of the classic string functions, on byte positions.
std::string_view left(std::string_view s, size_t n) { return s.substr(0, std::min(n, s.size())); }
std::string_view mid(std::string_view s, size_t from1, size_t n) {
  return from1 - 1 >= s.size() ? std::string_view() : s.substr(from1 - 1, n);
}
std::string_view right(std::string_view s, size_t n) {
  return s.size() <= n ? s : s.substr(s.size() - n);
}

// Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and would
// count as control characters.
bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

}  // namespace

// Picks by position: "29JAN2009" gives "29", "JAN" looked up as "01", and "2009", joined as
// "29/01/2009". Nothing is validated here: an unlisted month leaves the middle empty, so
// "29Jan2009" becomes "29//2009".
std::string ExpiryTextToDate(const std::string& ExpiryText) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  static constexpr std::array<std::string_view, 12> kNumbers = {"01", "02", "03", "04", "05", "06",
                                                                "07", "08", "09", "10", "11", "12"};
  const std::string_view text = ExpiryText;
  const std::string_view name = mid(text, 3, 3);
  std::string_view number;
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) number = kNumbers[i];
  }
  std::string out;
  out.reserve(10);
  out.append(left(text, 2)).append("/").append(number).append("/").append(right(text, 4));
  return out;
}

std::optional<Date> TradeDateOf(std::string_view timed) {
  return parseDate(timed.substr(0, timed.find(' ')));
}

TradeLine ReadTradeRecord(std::string_view line) {
  TradeLine out;
  const Fields f = split(line);
  if (f.count < 4) {
    out.skip = LineSkip::TooFewFields;
    out.blank = line.find_first_not_of(' ') == std::string_view::npos;
    return out;
  }
  TradeRecord& r = out.record;
  const bool equity = f[4] == "EQ";
  if (f.count < (equity ? kEquityFields : kDerivativeFields)) {
    out.skip = LineSkip::Incomplete;
    return out;
  }

  // Field positions of the two layouts.
  size_t code, quantity, price, timed, tradeNo2;
  if (equity) {
    r.kind = TradeKind::Equity;
    r.symbol = trimSpaces(f[3]);
    code = 11, quantity = 12, price = 13, timed = 20, tradeNo2 = 22;
  } else {
    r.instrument = f[3];
    const std::string_view prefix = left(f[3], 3);
    r.kind = prefix == "FUT"   ? TradeKind::Future
             : prefix == "OPT" ? TradeKind::Option
                               : TradeKind::Other;
    r.symbol = trimSpaces(f[4]);
    r.expiryText = f[5];
    r.expiry = ExpiryTextToDate(r.expiryText);
    r.contract = trimSpaces(f[8]);
    code = 14, quantity = 15, price = 16, timed = 22, tradeNo2 = 24;
  }
  r.sign = signOf(f[code]);
  r.Timed = f[timed];
  r.TradeNo2 = f[tradeNo2];

  // Comes before the number checks, so this defect wins over the others. Of an option's field 7
  // only the first character is kept, hence only that is tested.
  if (hasControl(r.symbol) || hasControl(r.instrument) || hasControl(r.expiryText) ||
      hasControl(r.contract) || hasControl(r.Timed) || hasControl(r.TradeNo2) ||
      (r.kind == TradeKind::Option && hasControl(left(f[7], 1)))) {
    r.defect = RecordDefect::ControlCharacter;
    return out;
  }

  const auto tradeNo = wholeNumber(f[1]);
  auto qty = wholeNumber(f[quantity]);
  // The lowest 32-bit value has no positive counterpart, so it becomes no number instead of
  // overflowing.
  if (qty && r.sign < 0) {
    qty =
        *qty == std::numeric_limits<int32_t>::min() ? std::nullopt : std::optional<int32_t>(-*qty);
  }
  const auto amount = readNumber(f[price]);
  // Starts at 0 so that records other than options pass the check for missing numbers.
  std::optional<double> strike = 0.0;
  if (r.kind == TradeKind::Option) {
    strike = readNumber(f[6]);
    r.OptionType = std::string(left(f[7], 1)) + "E";
  }
  if (!tradeNo || !qty || !amount || !strike) {
    r.defect = RecordDefect::NotANumber;
    return out;
  }
  // Price and strike as the book stores them: a value that rounds to 0 there is none.
  if (*tradeNo < 1 || (r.sign < 0 ? -*qty : *qty) < 1 || !(roundEven(*amount, 4) > 0) ||
      (r.kind == TradeKind::Option && !(roundEven(*strike, 4) > 0))) {
    // The sign is undone for the quantity test: 50 with code 2 is held as -50 and tested as 50. A
    // price of 0.00004 is refused, while 0.00006 rounds to 0.0001 and passes.
    r.defect = RecordDefect::OutOfRange;
    return out;
  }
  const auto date = TradeDateOf(r.Timed);
  if (!date) {
    r.defect = RecordDefect::NotADate;
    return out;
  }
  r.TradeNo = *tradeNo;
  r.QTY = *qty;
  r.Price = *amount;
  r.Strike = *strike;
  r.tradeDate = *date;
  r.Dated = formatDate(*date);
  return out;
}

}  // namespace quillon
