#pragma once

#include <string>

#include "appstate.h"

namespace quillon {

// Reverse and delete one day's trades ("dd/mm/yyyy"): the manual ones (TradeNo 0) or the loaded
// ones; the ...AndRefresh forms then refresh every open sheet window.
void UnloadManualTradesAndRefresh(AppState& state, const std::string& Dated);
void UnloadLoadedTradesAndRefresh(AppState& state, const std::string& Dated);
void UnloadManualTrades(AppState& state, const std::string& Dated);
void UnloadLoadedTrades(AppState& state, const std::string& Dated);

}  // namespace quillon
