#pragma once

#include <cstdint>
#include <string>

#include "appstate.h"

namespace quillon {

// Sets the program's own short date format (the operating system's settings are never touched).
// Only "dd/MM/yyyy" is a format the program writes; any other shows "Failed To Set Date" in
// panel 1 and leaves the format as it was.
void SetDateFormat(AppState& state, const std::string& pattern);

// Waits until the process `pid` has ended, running window events every 100 ms meanwhile. Returns
// at once when there is no such process or it cannot be watched.
void WaitForProcess(int32_t pid, AppPort& app);

}  // namespace quillon
