#pragma once

#include <string>

namespace quillon::reliability {

// What another program may do to the book's database file while the program is not running.
enum class OutsideRewrite {
  DumpAndReload,    // every statement of a dump run into a new file put in its place
  RowsIntoNewFile,  // a new file made by the program, the rows of every table copied into it
  TableRebuilt,     // TempTrack made again in the file by SQLite's recipe for altering a table
  VacuumInto,       // VACUUM INTO a new file put in its place
  VacuumInPlace,    // VACUUM of the file itself
};

const char* nameOf(OutsideRewrite how);

// Rewrites the database file at `path` as `how` says, through the sqlite3 library, with the
// program's SQL functions registered where rows are written (`folder` is the installation).
void RewriteOutside(const std::string& path, const std::string& folder, OutsideRewrite how);

// The text of a dump of the database at `path`: the tables with their rows (without their
// rowids, as a dump writes them), then the indexes and triggers; no user_version and no
// application_id.
std::string DumpDatabase(const std::string& path);

}  // namespace quillon::reliability
