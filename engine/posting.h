#pragma once

#include <cstdint>
#include <string>

namespace quillon {

struct TradeRecord;

// One trade to book into a sheet, whichever way it came: a record of a trade file, a manual entry
// or the reversal of a booked trade. Strike and OptionType are read for options only.
struct Posting {
  // TradeNo of a reversal: it moves the position and the charge total back and writes no trade row.
  static constexpr int32_t kReversal = -1;

  std::string Sheet{};
  double Strike = 0;
  std::string OptionType{};  // "CE" or "PE"
  int32_t QTY = 0;
  double Price = 0;
  int32_t TradeNo = 0;     // 0 for a manual trade
  std::string TradeNo2{};  // the second trade identifier, as written
  std::string Timed{};     // "dd/mm/yyyy hh:mm:ss"
  bool DBEntry = true;     // write the trade row into the trade book
  bool CalExpense = true;  // add the trade's charge to the sheet's charge total

  // A trade-file record booked into `sheet`.
  static Posting fromRecord(const TradeRecord& record, const std::string& sheet);
  // A trade typed in by the user: trade number 0, booked and charged.
  static Posting manual(const std::string& sheet, int32_t qty, double price,
                        const std::string& timed);
  static Posting manualOption(const std::string& sheet, double strike,
                              const std::string& optionType, int32_t qty, double price,
                              const std::string& timed);
  // The reverse of a booked trade: the same sheet, instrument and price with `qty` already negated.
  static Posting reversal(const std::string& sheet, double strike, const std::string& optionType,
                          int32_t qty, double price, const std::string& timed);

  bool isReversal() const { return TradeNo == kReversal; }
};

}  // namespace quillon
