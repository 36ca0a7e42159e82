#pragma once

#include "appstate.h"

namespace quillon {

// Replaces SheetList, Sheets and Track by the working copies, as one transaction, and logs
// " : All Sheets Saved Successfully". Returns false (logged as "MDISAVEFORM") when it failed, in
// which case the permanent tables are as they were.
bool SaveAllSheets(AppState& state);

}  // namespace quillon
