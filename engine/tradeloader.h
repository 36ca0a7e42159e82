#pragma once

#include <string>

#include "appstate.h"
#include "traderecord.h"

namespace quillon {

// Who starts a load. A load the user starts reads the file as it is, a last line without a line
// end included. The timed load reads today's growing files every tick: it holds back a last line
// without a line end until that line has stayed as it is for TimedLoads::kCutLineSettles (the
// terminal may be writing it), reads again only what was appended and tests only records whose
// outcome can have changed (TimedLoads), and logs a file it cannot open once a day instead of
// failing every tick. A last line without a line end booked by either load is booked no more once
// the line at its place reads otherwise; that is said once in panel 1 and the log.
enum class LoadKind { UserStarted, Timed };

// How a load books. The program's way holds the positions and charge totals its trades move, and
// the trades the book holds, in memory while it runs (see PostingBatch and LoadedTrades); the other
// reads and writes the tables for every record, and must leave exactly the same tables.
enum class LoadMemory { Held, PerRecord };

// Loads one trading-terminal trade file into the working copies, then refreshes every open sheet
// window. A failure inside the load passes to the caller (trades posted before it stay posted).
// Records it cannot read are skipped; a load that skipped any says how many in panel 1 and in the
// log. A UTF-16 file is not loaded, with a message in panel 1 and the log.
void LoadTradeRecordsAndRefresh(AppState& state, const std::string& FileName,
                                LoadKind kind = LoadKind::UserStarted,
                                LoadMemory memory = LoadMemory::Held);
// The load itself, without the refresh.
void LoadTradeRecords(AppState& state, const std::string& FileName,
                      LoadKind kind = LoadKind::UserStarted, LoadMemory memory = LoadMemory::Held);

// What became of a record handed to PostTradeRecord.
enum class PostOutcome {
  Posted,
  NotValid,  // an instrument type that is neither future nor option: nothing was tried
  Refused,   // the posting refused it or failed; nothing of it was written
};
// Books a complete record into `sheet` through ModifyEquity, ModifyFuture or ModifyOption.
PostOutcome PostTradeRecord(AppState& state, const TradeRecord& record, const std::string& sheet);

}  // namespace quillon
