/*
 * Undoes chosen trades of the track: each is deleted from TempTrack, then a posting of opposite
 * quantity goes to the future, equity or option posting routine. An outer savepoint spans the
 * whole list and an inner one each trade, so a refused reversal brings back just its own row while
 * an exception abandons the lot. The result of postReversal steers the inner savepoint: a refusal
 * rolls it back, anything else releases it. Message boxes raised by the postings are collected in
 * `held` and handed back with the counts.
 */
#include "trackdeletion.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cmath>
#include <exception>
#include <limits>

#include "heldmessages.h"
#include "numbers.h"
#include "quillonerror.h"
#include "sheetkey.h"
#include "tradeposting.h"

namespace quillon {

namespace {

// Column positions of a listed trade.
enum Col {
  // The order must match the cells of a listed row and the column order in kRemoveTrade, since
  // cells are both picked by these positions and bound by plain counting.
  Dated,
  F_O,
  Strike,
  Units,
  Traded,
  TradeNo,
  TradeNum,
  Timed,
  DatedSort,
  Units_CF,
  Sheet
};

// IS rather than = lets an empty cell match a NULL column; with = such a row would never be found.
// Comparing the columns as well as the rowid keeps a changed row, or another trade under the same
// rowid, from being deleted.
constexpr const char* kRemoveTrade =
    "DELETE FROM [TempTrack] WHERE rowid = ? AND [Dated] IS ? AND [F_O] IS ? AND [Strike] IS ? AND "
    "[Units] IS ? AND [Traded] IS ? AND [TradeNo] IS ? AND [TradeNum] IS ? AND [Timed] IS ? AND "
    "[DatedSort] IS ? AND [Units_CF] IS ? AND [Sheet] IS ?";

void bindCell(SQLite::Statement& st, int n, const CellValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    st.bind(n, static_cast<int64_t>(*i));
  } else if (const auto* d = std::get_if<double>(&v)) {
    st.bind(n, *d);
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    st.bind(n, *s);
  } else {
    // A cell holding none of the three types is bound as NULL, which the IS comparisons can match.
    st.bind(n);
  }
}

bool hasWindow(const AppState& state, const std::string& sheet) {
  return !sheet.empty() && state.registry.FindSheetWindow(sheet) != -1;
}

QuillonError postingFailed(const std::string& sheet) {
  return QuillonError(errnum::Database, "QUILLON2007",
                      "The reversal of a trade of " + sheet + " could not be posted");
}

// NotPosted is for a trade that is no future, equity or option: it has nothing to reverse, and its
// row is still removed.
enum class Reversal { Posted, Refused, NotPosted };

// Posts the opposite of one listed trade. A refusal (no open window, an index sheet for equity,
// an option row that cannot be found) is told apart from a failure, which throws.
Reversal postReversal(AppState& state, const HeldMessages& held,
                      const std::vector<CellValue>& cells) {
  const std::string fo = cellText(cells[F_O]);
  const std::string sheet = cellText(cells[Sheet]);
  if (fo != "FUT" && fo != "EQ" && fo != "CE" && fo != "PE") return Reversal::NotPosted;
  const double units = cellNumber(cells[Units]);
  // Written as a negated <= so that NaN is caught too. The limit is the same on both sides of
  // zero: -2147483648 is turned away because its opposite does not fit in 32 bits.
  if (!(std::fabs(units) <= std::numeric_limits<int32_t>::max())) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  // The sign flips and the price stays: 50 units traded at 120 are reversed as -50 at 120, and -25
  // as 25.
  const int32_t qty = whole(-units);
  const double price = cellNumber(cells[Traded]);
  const std::string timed = state.nowText();
  if (fo == "FUT") {
    if (!hasWindow(state, sheet)) return Reversal::Refused;
    if (!ModifyFuture(state, Posting::reversal(sheet, 0, "", qty, price, timed))) {
      throw postingFailed(sheet);
    }
    return Reversal::Posted;
  }
  if (fo == "EQ") {
    if (sheet.empty()) return Reversal::Refused;
    // For equity the open window is looked for on the sheet FirstSheetOfSymbol gives, while the
    // posting takes the text of the cell.
    const std::string target = FirstSheetOfSymbol(state, sheet);
    if (!hasWindow(state, target) || isIndexSymbol(target)) {
      return Reversal::Refused;
    }
    if (!ModifyEquity(state, Posting::reversal(sheet, 0, "", qty, price, timed))) {
      throw postingFailed(sheet);
    }
    return Reversal::Posted;
  }
  if (!hasWindow(state, sheet)) return Reversal::Refused;
  // ModifyOption returns false for a refusal and for a failure alike, so the count of held
  // messages tells them apart. With 2 before the call, 3 after it means refused; still 2 means
  // failed, and the throw undoes the whole Delete.
  const std::size_t boxes = held.held().size();
  if (ModifyOption(state,
                   Posting::reversal(sheet, cellNumber(cells[Strike]), fo, qty, price, timed))) {
    return Reversal::Posted;
  }
  // The posting said "Record Not Found :": the option row cannot be found.
  if (held.held().size() > boxes) return Reversal::Refused;
  throw postingFailed(sheet);
}

}  // namespace

TrackDeleteOutcome DeleteTrackedTrades(AppState& state, const TrackedTrades& list,
                                       const std::vector<std::size_t>& which) {
  TrackDeleteOutcome out;
  // Message boxes that only inform wait for the end of the unit.
  HeldMessages held(state.app.target());
  const LendablePort::Loan lent(state.app, held);
  try {
    Savepoint all(state.db);
    for (const std::size_t i : which) {
      // Indexes out of range and rows with too few cells are passed over without entering any
      // count.
      if (i >= list.rows.rows.size() || i >= list.ids.size()) continue;
      const std::vector<CellValue>& cells = list.rows.rows[i];
      if (cells.size() < static_cast<std::size_t>(kTrackColumns)) continue;
      Savepoint one(state.db);
      // The row first: a trade no longer in the book (unloaded or deleted since it was listed)
      // must not be reversed a second time.
      auto& remove = state.db.cached(kRemoveTrade);
      remove.bind(1, static_cast<int64_t>(list.ids[i]));
      // Parameter 1 is the rowid, so column 0 goes to parameter 2 and the last column to
      // kTrackColumns + 1.
      for (int c = 0; c < kTrackColumns; ++c) bindCell(remove, c + 2, cells[c]);
      // An index given twice in `which` ends here the second time: its row is already gone, so it
      // counts as missing and is not reversed again.
      if (remove.exec() != 1) {
        ++out.missing;
        one.release();
        continue;
      }
      // The rollback also brings back the row deleted above, which is why the delete and the
      // posting share one inner savepoint.
      if (postReversal(state, held, cells) == Reversal::Refused) {
        // The trade stays with the position it made.
        one.rollback();
        ++out.kept;
        continue;
      }
      one.release();
      ++out.removed;
    }
    all.release();
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "TRACKDELETE");
    out.failed = true;
    // Trades counted before the failure were undone with the rest, so their counts must not reach
    // the caller.
    out.removed = 0;
    out.kept = 0;
    out.missing = 0;
  }
  out.messages = held.held();
  if (out.failed) {
    out.messages.push_back(
        "Trades Not Deleted\rThe database refused the change; nothing was "
        "deleted.");
    return out;
  }
  if (out.kept > 0) {
    out.messages.push_back("Trades Kept : " + std::to_string(out.kept) +
                           "\rTheir reversal was refused: the sheet has no open window, or the "
                           "option row cannot be found.");
  }
  if (out.missing > 0) {
    out.messages.push_back("Trades Not Found : " + std::to_string(out.missing) +
                           "\rThey were no longer in the trade book; nothing was posted for them.");
  }
  return out;
}

}  // namespace quillon
