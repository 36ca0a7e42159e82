#pragma once

#include <cstdint>
#include <string>

#include "appstate.h"

namespace quillon {

// Trade posting: books one trade into its sheet's working copies. Each returns true when the
// trade was posted in full, false when nothing of it was written (an option strike the ladder
// lacks is still added to it as a call and put pair). TradeNo -1 marks a reversal, which moves the
// position and the charge total back and never writes a trade row. A refusal is silent; a failure
// is logged under MANUALFUTURE, MANUALEQUITY or MANUALOPTION.
bool ModifyFuture(AppState& state, const std::string& Sheet, int32_t QTY, double Price,
                  int32_t TradeNo, const std::string& TradeNo2, const std::string& Timed,
                  bool DBEntry, bool CalExpense);
bool ModifyEquity(AppState& state, const std::string& Sheet, int32_t QTY, double Price,
                  int32_t TradeNo, const std::string& TradeNo2, const std::string& Timed,
                  bool DBEntry, bool CalExpense);
bool ModifyOption(AppState& state, const std::string& Sheet, double Strike,
                  const std::string& OptionType, int32_t QTY, double Price, int32_t TradeNo,
                  const std::string& TradeNo2, const std::string& Timed, bool DBEntry,
                  bool CalExpense);

// The position rule on plain numbers; FlatQty is 1 for every caller.
double WeightedAvgPrice(int32_t OldQty, double OldPrice, int32_t AddQty, double AddPrice,
                        int32_t FlatQty);

// The symbol's sheet with the earliest expiry; empty when the symbol has none. A key without a
// TempSheetList row is a failure.
std::string FirstSheetOfSymbol(AppState& state, const std::string& Sheet);

}  // namespace quillon
