#pragma once

#include <string>

#include "appstate.h"

namespace quillon {

// Loads the 40 rates and BASE from the first CHARGES row; a missing row is a failure.
void ChangeCharges(AppState& state);
// Loads the two trade-file folders, replaces a folder that does not exist by the root "/",
// stores both back and points every open sheet window's file lists at them.
void ChangePath(AppState& state);
// Loads the two date patterns of the daily trade-file names.
void ChangeFormat(AppState& state);
// "01".."12" for a three-letter month name in any case; empty text otherwise.
std::string MonthToNumber(const std::string& monthName);

}  // namespace quillon
