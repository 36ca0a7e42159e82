#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "appstate.h"
#include "tradetrack.h"

namespace quillon {

// What one Delete of the trade track did.
struct TrackDeleteOutcome {
  int removed = 0;      // trades reversed (or, of no instrument, only removed) and taken out
  int kept = 0;         // trades whose reversal the posting refused: they stay in the book
  int missing = 0;      // listed trades no longer in the book: nothing was posted for them
  bool failed = false;  // a database failure: nothing of the Delete was kept
  // The messages to show now that the unit of work has ended, in order.
  std::vector<std::string> messages;
};

// Reverses and removes the listed trades `which` (indexes into `list`), in that order, as one unit
// of work. Each trade is reversed by posting its opposite (TradeNo -1, which writes no trade row)
// and its own row, found by its identity and all eleven columns, is removed. A trade whose
// reversal the posting refuses keeps its row and the others go on; a trade no longer in the book
// posts nothing. A database failure anywhere undoes the whole Delete; it is logged with the tag
// TRACKDELETE. Message boxes raised inside (the posting's "Record Not Found :") are returned in
// `messages`, with a word on kept, missing and failed trades, for the caller to show.
TrackDeleteOutcome DeleteTrackedTrades(AppState& state, const TrackedTrades& list,
                                       const std::vector<std::size_t>& which);

}  // namespace quillon
