#pragma once

#include <string>

#include "appstate.h"
#include "rowset.h"

namespace quillon {

// Rebuilds NetPosition for the trades dated from `FromDate` to `ToDate` ("dd/mm/yyyy", both
// inclusive): one row per sheet, instrument type and strike with the bought and sold quantities,
// their weighted averages, the net, the values and the result at the mark (the sheet's market for
// futures and equity, the strike's model price for options). An empty result puts
// "RECORD 0 FOR NET POSITION" on status panel 2. The table is rebuilt as one unit of work: a
// failure leaves the previous table whole, is logged with the tag "NETPOSITION" and shown after the
// unit has been rolled back. True when the table was built.
bool BuildNetPosition(AppState& state, const std::string& FromDate, const std::string& ToDate);

// The rows of NetPosition, all 17 columns in table order.
RowSet ReadNetPosition(AppState& state);

// "27JAN2011" for "27/01/2011"; a text that is no date comes back unchanged.
std::string ExpiryCode(const std::string& expiry);

}  // namespace quillon
