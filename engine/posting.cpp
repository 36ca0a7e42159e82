/*
 * Fills in a Posting for a file record, a manual entry or a reversal. The functions copy what they
 * are given and check nothing, and DBEntry and CalExpense keep their default of true in each case.
 * Afterwards TradeNo is what marks a reversal, through isReversal.
 */
#include "posting.h"

#include "traderecord.h"

namespace quillon {

Posting Posting::fromRecord(const TradeRecord& record, const std::string& sheet) {
  Posting p;
  p.Sheet = sheet;
  // For other kinds Strike stays 0 and OptionType stays empty, whatever the record holds there.
  if (record.kind == TradeKind::Option) {
    p.Strike = record.Strike;
    p.OptionType = record.OptionType;
  }
  p.QTY = record.QTY;
  p.Price = record.Price;
  p.TradeNo = record.TradeNo;
  p.TradeNo2 = record.TradeNo2;
  p.Timed = record.Timed;
  return p;
}

Posting Posting::manual(const std::string& sheet, int32_t qty, double price,
                        const std::string& timed) {
  Posting p;
  p.Sheet = sheet;
  p.QTY = qty;
  p.Price = price;
  p.TradeNo = 0;
  p.TradeNo2 = "0";
  p.Timed = timed;
  return p;
}

Posting Posting::manualOption(const std::string& sheet, double strike,
                              const std::string& optionType, int32_t qty, double price,
                              const std::string& timed) {
  // manual supplies the trade numbers, so both manual forms stay alike.
  Posting p = manual(sheet, qty, price, timed);
  p.Strike = strike;
  p.OptionType = optionType;
  return p;
}

Posting Posting::reversal(const std::string& sheet, double strike, const std::string& optionType,
                          int32_t qty, double price, const std::string& timed) {
  Posting p;
  p.Sheet = sheet;
  p.Strike = strike;
  p.OptionType = optionType;
  p.QTY = qty;
  p.Price = price;
  p.TradeNo = kReversal;
  p.TradeNo2 = "-1";
  p.Timed = timed;
  return p;
}

}  // namespace quillon
