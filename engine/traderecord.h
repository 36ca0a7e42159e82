#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dates.h"

namespace quillon {

// One line of a trading terminal's daily trade file, split at every "," and classified. Nothing
// here touches the database or a window: the loaders decide what to do with the result.
//
// Field 4 decides the layout: exactly "EQ" is a cash-market (equity) record, which is complete
// with 22 fields; anything else is a derivatives record, complete with 24 fields.
//
//   equity:       1 trade number, 3 symbol, 11 buy/sell code, 12 quantity, 13 price,
//                 20 date and time, 22 second trade identifier
//   derivatives:  1 trade number, 3 instrument type, 4 symbol, 5 expiry ("29JAN2009"), 6 strike,
//                 7 option type, 8 contract, 14 buy/sell code, 15 quantity, 16 price,
//                 22 date and time, 24 second trade identifier
// Other fields are not read. There is no quoting: blanks around a field belong to it.

enum class TradeKind {
  Equity,  // field 4 is "EQ"
  Future,  // instrument type starting with "FUT"
  Option,  // instrument type starting with "OPT"
  Other,   // a derivatives record of any other instrument type
};

// Why a line is no trade at all. Such lines are passed over; the load counts them (a blank line
// is no record and is not counted).
enum class LineSkip {
  None,
  TooFewFields,  // fewer than 4 fields, a blank line included
  Incomplete,    // fewer fields than its kind reads
};

// Why a complete record cannot be booked although its sheet can be told.
enum class RecordDefect {
  None,
  NotANumber,  // trade number, quantity, price or (options) strike unreadable or out of range
  NotADate,    // the date part of the date-and-time field is no "dd/mm/yyyy" date
  // A number no exchange trade carries: a trade number below 1 (0 marks a manual trade and -1 a
  // reversal in the book), a quantity below 1 before its buy/sell sign, a price or (options) a
  // strike that is not above 0 at the four decimals the book keeps (0.00001 is 0 there).
  OutOfRange,
  // A control character (NUL included) in a text field the book keeps: symbol, instrument type,
  // expiry, contract, option type, date and time or the second trade identifier.
  ControlCharacter,
};

struct TradeRecord {
  TradeKind kind = TradeKind::Other;
  std::string instrument;  // derivatives: field 3 as written
  std::string symbol;      // blanks at both ends removed
  std::string expiryText;  // derivatives: field 5 as written
  std::string expiry;      // derivatives: ExpiryTextToDate(expiryText)
  std::string contract;    // derivatives: field 8, blanks at both ends removed
  int sign = 0;            // +1 for buy/sell code 1, -1 for code 2, 0 for any other code
  RecordDefect defect = RecordDefect::None;

  // Valid when `defect` is None.
  int32_t TradeNo = 0;
  std::string TradeNo2;  // as written
  int32_t QTY = 0;       // the quantity times `sign`
  double Price = 0;
  double Strike = 0;       // options only
  std::string OptionType;  // options only: the first character of field 7 and "E"
  std::string Timed;       // as written
  Date tradeDate{};        // the date part of Timed
  std::string Dated;       // tradeDate as "dd/mm/yyyy"
};

struct TradeLine {
  LineSkip skip = LineSkip::None;
  bool blank = false;  // nothing but blanks: no record at all
  TradeRecord record;  // meaningful only when `skip` is None
};

// Splits and classifies one line (without its line end).
TradeLine ReadTradeRecord(std::string_view line);

// The trade date of a date-and-time text: the text before its first blank, as "dd/mm/yyyy"
// (one-digit day or month accepted).
std::optional<Date> TradeDateOf(std::string_view timed);

// A trade file's expiry ("25JAN2007", day, three-letter month, year) as "dd/mm/yyyy".
std::string ExpiryTextToDate(const std::string& ExpiryText);

}  // namespace quillon
