#pragma once

#include "appstate.h"

namespace quillon {

// Recomputes Units_CF of every trade in TempTrack; one message box per sheet without trades.
void CarryForwardUnits(AppState& state);

}  // namespace quillon
