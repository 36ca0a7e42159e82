#pragma once

#include <string>

#include "appstate.h"

namespace quillon {

// Loads one trading-terminal trade file into the working copies, then refreshes every open sheet
// window. A failure inside the load passes to the caller (trades posted before it stay posted).
void LoadTradeRecordsAndRefresh(AppState& state, const std::string& FileName);
// The load itself, without the refresh.
void LoadTradeRecords(AppState& state, const std::string& FileName);
// A trade file's expiry ("25JAN2007", day, three-letter month, year) as "dd/mm/yyyy".
std::string ExpiryTextToDate(const std::string& ExpiryText);

}  // namespace quillon
