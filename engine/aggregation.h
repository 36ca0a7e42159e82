#pragma once

#include <string>

#include "appstate.h"

namespace quillon {

// Sums the futures and equity positions with their average prices and the delta-neutral
// quantities over the sheets of the key's symbol, and writes them into the seven aggregate boxes
// of every open window of that symbol ("ALL": every sheet, each with its own symbol).
void AggregateGreeks(AppState& state, const std::string& Sheet);

}  // namespace quillon
