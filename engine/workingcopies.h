#pragma once

#include <string>

#include "appstate.h"

namespace quillon {

// Replaces the working copies TempSheetList, TempSheets and TempTrack by copies of SheetList,
// Sheets and Track (columns matched by name, rowids kept), as one transaction: on a failure nothing
// of the rebuild stays and the failure travels to the caller, which logs it under its own tag.
void RebuildWorkingCopies(AppState& state);

// Replaces `targetPrefix` + SheetList, Sheets and Track by copies of `sourcePrefix` + the same
// names ("" for the saved tables, "Temp" for the working copies), as one transaction. A failure
// leaves all three target tables as they were and travels to the caller. Between a saved table and
// its working copy, only the rows the change record names are copied while the record is kept
// (see ChangeRecord); the result is the same as the full copy's.
void ReplaceSheetTables(Database& db, const std::string& targetPrefix,
                        const std::string& sourcePrefix);

// Makes the next save and the next rebuild copy every table whole.
void ForgetChanges(Database& db);

}  // namespace quillon
