#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "database.h"
#include "dates.h"
#include "rowset.h"

namespace quillon {

// The trade track: the trades of one sheet, newest first, narrowed by instrument, trade date,
// strike and kind of trade.

// The trade track window's boxes as chosen (their entries are the window's fixed lists).
struct TrackChoices {
  std::string view = "ALL";  // "ALL" (the sheet only) or "SELECTED" (the filters below apply)
  std::string sheet;
  std::string select = "ALL";  // "ALL", "FUT", "EQ", "OPT", "CE", "PE"
  std::string dated = "ALL";   // "ALL" or "DATED" (the trades of `date`)
  Date date{};
  std::string strike = "ALL";  // "ALL" or "STRIKE" (with "CE" and "PE" only: `strikeText`)
  std::string strikeText;
  std::string trade = "ALL";  // "ALL", "MANUAL" (TradeNo 0), "TRADE" (any other)
};

// The conditions of a trade-track query beyond its sheet, joined by AND, and the values bound
// to them in order, the sheet key first.
struct TrackQuery {
  std::string conditions;
  std::vector<std::variant<std::string, double>> values;
};

// The query for the choices: the sheet, and under "SELECTED" the date, the instrument, the strike
// (with "CE" and "PE" only) and the kind of trade; every value bound. Nothing when the strike
// condition applies and the strike box holds no number.
std::optional<TrackQuery> BuildTrackQuery(const TrackChoices& choices);

// The eleven TempTrack columns, in table order, as the list shows them.
inline constexpr int kTrackColumns = 11;

// A listed set of trades: the eleven columns of each, and each row's identity in the trade book
// (never shown), so that two rows equal in every column stay two trades.
struct TrackedTrades {
  RowSet rows;
  std::vector<int64_t> ids;
};

// Every column of the trades the query finds, newest first: DatedSort descending, then TradeNo
// descending (trades equal in both in the order the book holds them).
TrackedTrades ReadTrackedTrades(Database& db, const TrackQuery& query);

}  // namespace quillon
