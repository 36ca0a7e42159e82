#pragma once

#include <string>

#include "appstate.h"
#include "rowset.h"

namespace quillon {

// What the sheet list shows: every column of TempSheetList, ordered by ExpSort, then Symbol.
RowSet SheetListRows(Database& db);

// The table work of the sheet list's Delete, Backup and Restore commands. Each runs as one unit
// of work: a failure leaves every table as it was and travels to the caller, which logs it under
// its own tag and tells the user.

// Deletes the rows of the sheet `key` (equal to it, letter case counting) from Sheets,
// TempSheets, Track, TempTrack, SheetList and TempSheetList, in that order. The permanent tables
// lose the sheet at once, without a save.
void DeleteSheetRows(AppState& state, const std::string& key);

// Replaces Backup_Sheets, Backup_Track and Backup_SheetList by copies of Sheets, Track and
// SheetList, the state of the last save; the working copies are not read.
void BackupSheets(AppState& state);

// Replaces Sheets, Track and SheetList by copies of their backups. The working copies are not
// touched: the program is meant to end after it, and the next start rebuilds them.
void RestoreSheets(AppState& state);

}  // namespace quillon
