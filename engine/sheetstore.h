#pragma once

#include <cstdint>
#include <string>

#include "appstate.h"

namespace quillon {

// The stored rows of one sheet as its window reads and writes them: the statements behind the
// sheet window. Every key and value reaches its statement as a bound parameter.

// Sets the stored market level of a sheet.
void StoreSheetMarket(AppState& state, const std::string& Sheet, double Market);

}  // namespace quillon
