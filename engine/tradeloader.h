#pragma once

#include <string>

#include "appstate.h"
#include "traderecord.h"

namespace quillon {

// Loads one trading-terminal trade file into the working copies, then refreshes every open sheet
// window. A failure inside the load passes to the caller (trades posted before it stay posted).
void LoadTradeRecordsAndRefresh(AppState& state, const std::string& FileName);
// The load itself, without the refresh.
void LoadTradeRecords(AppState& state, const std::string& FileName);
// Whether the trade book of `sheet` holds the record already (same trade numbers, times, price as
// stored and units).
bool AlreadyLoaded(Database& db, const std::string& sheet, const TradeRecord& record);

// What became of a record handed to PostTradeRecord.
enum class PostOutcome {
  Posted,
  NotValid,  // an instrument type that is neither future nor option: nothing was tried
  Refused,   // the posting refused it or failed; nothing of it was written
};
// Books a complete record into `sheet` through ModifyEquity, ModifyFuture or ModifyOption.
PostOutcome PostTradeRecord(AppState& state, const TradeRecord& record, const std::string& sheet);

// A trade file's expiry ("25JAN2007", day, three-letter month, year) as "dd/mm/yyyy".
std::string ExpiryTextToDate(const std::string& ExpiryText);

}  // namespace quillon
