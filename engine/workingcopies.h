#pragma once

#include <string>

#include "appstate.h"

namespace quillon {

// Replaces the working copies TempSheetList, TempSheets and TempTrack by copies of SheetList,
// Sheets and Track (columns matched by name), as one transaction: on a failure nothing of the
// rebuild stays and the failure travels to the caller, which logs it under its own tag.
void RebuildWorkingCopies(AppState& state);

// Replaces `targetPrefix` + SheetList, Sheets and Track by copies of `sourcePrefix` + the same
// names ("" for the saved tables, "Temp" for the working copies), as one transaction. A failure
// leaves all three target tables as they were and travels to the caller.
void ReplaceSheetTables(Database& db, const std::string& targetPrefix,
                        const std::string& sourcePrefix);

}  // namespace quillon
