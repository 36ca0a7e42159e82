/*
 * Reads the sheet list and does the table work of delete, backup and restore. The three writers
 * share one pattern: open a Savepoint, run one step per table of a fixed list, then release. An
 * exception in the loop skips the release, so no table keeps a half-done change.
 */
#include "sheetlisttables.h"

#include <SQLiteCpp/Statement.h>

#include "database.h"
#include "rawstatement.h"

namespace quillon {

RowSet SheetListRows(Database& db) {
  RawStatement q(db, "Select * from [TempSheetList] ORDER BY ExpSort,Symbol;");
  return q.readAll();
}
namespace {

constexpr const char* kSheetTables[] = {"Sheets",    "TempSheets", "Track",
                                        "TempTrack", "SheetList",  "TempSheetList"};
// The saved tables, in the order backup and restore copy them.
constexpr const char* kSavedTables[] = {"Sheets", "Track", "SheetList"};

}  // namespace

void DeleteSheetRows(AppState& state, const std::string& key) {
  Savepoint unit(state.db);
  for (const char* table : kSheetTables) {
    // A table name cannot be a bound parameter, so it is joined in from the fixed list; the key is
    // bound.
    SQLite::Statement del(state.db.sql(), "DELETE FROM " + bracket(table) + " WHERE [Sheet] = ?");
    del.bind(1, key);
    del.exec();
  }
  unit.release();
}

void BackupSheets(AppState& state) {
  Savepoint unit(state.db);
  for (const char* table : kSavedTables) {
    state.db.replaceTableAsStored(std::string("Backup_") + table, table);
  }
  unit.release();
}

void RestoreSheets(AppState& state) {
  Savepoint unit(state.db);
  for (const char* table : kSavedTables) {
    state.db.replaceTableAsStored(table, std::string("Backup_") + table);
  }
  unit.release();
}

}  // namespace quillon
