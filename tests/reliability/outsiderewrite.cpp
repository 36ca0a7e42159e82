/*
 * Alters a closed SQLite book from outside the program in one of five ways. RewriteOutside picks
 * the way: three build a second file at the path plus ".outside" and hand it to replace, the other
 * two work in the file itself. Connections to both files must have ended before replace runs, so
 * that work sits in blocks of its own. The dump and the row copy both take their table list from
 * tablesOf.
 */
#include "outsiderewrite.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "database.h"

namespace quillon::reliability {
namespace {

namespace fs = std::filesystem;

void removeWithCompanions(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

// Puts the file at `made` in the place of `path`.
void replace(const std::string& made, const std::string& path) {
  // A write-ahead log or journal left from the old file could be applied to the new one when it is
  // next opened, so they go before the rename.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::error_code ec;
    fs::remove(path + suffix, ec);
  }
  fs::rename(made, path);
}

// Lists the tables of one attached schema in the order of its schema rows. SQLite's internal
// tables are left out because a CREATE TABLE for a reserved name is refused.
std::vector<std::string> tablesOf(SQLite::Database& db, const std::string& schema) {
  std::vector<std::string> tables;
  SQLite::Statement q(db, "SELECT name FROM " + schema +
                              ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                              "ORDER BY rowid");
  while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
  return tables;
}

}  // namespace

const char* nameOf(OutsideRewrite how) {
  switch (how) {
    case OutsideRewrite::DumpAndReload:
      return "dump and reload";
    case OutsideRewrite::RowsIntoNewFile:
      return "rows into a new file";
    case OutsideRewrite::TableRebuilt:
      return "table rebuilt";
    case OutsideRewrite::VacuumInto:
      return "VACUUM INTO";
    case OutsideRewrite::VacuumInPlace:
      return "VACUUM";
  }
  return "";
}

std::string DumpDatabase(const std::string& path) {
  SQLite::Database db(path, SQLite::OPEN_READWRITE);
  std::string out = "BEGIN;\n";
  for (const auto& table : tablesOf(db, "main")) {
    {
      SQLite::Statement create(db,
                               "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
      create.bind(1, table);
      create.executeStep();
      out += create.getColumn(0).getString() + ";\n";
    }
    // Becomes one SQL expression that renders a whole row: columns A and B give quote([A]) || ','
    // || quote([B]). A null comes out of quote as the word NULL, so it does not turn the joined
    // text into null.
    std::string values;
    {
      // The INSERT lines name no columns, so the values must stand in table order.
      SQLite::Statement cols(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
      cols.bind(1, table);
      while (cols.executeStep()) {
        values += (values.empty() ? "quote(" : " || ',' || quote(") +
                  bracket(cols.getColumn(0).getString()) + ")";
      }
    }
    SQLite::Statement rows(db, "SELECT " + values + " FROM " + bracket(table));
    while (rows.executeStep()) {
      out += "INSERT INTO " + bracket(table) + " VALUES(" + rows.getColumn(0).getString() + ");\n";
    }
  }
  // Triggers sort last and all of this follows the rows, so no trigger fires during a reload.
  // Automatic indexes have null sql and come back with their table.
  SQLite::Statement rest(db,
                         "SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger', "
                         "'view') AND sql IS NOT NULL ORDER BY type = 'trigger', rowid");
  while (rest.executeStep()) out += rest.getColumn(0).getString() + ";\n";
  return out + "COMMIT;\n";
}

// No other connection may hold the book. Where a second file is built, an exception before replace
// leaves the book's file in place.
void RewriteOutside(const std::string& path, const std::string& folder, OutsideRewrite how) {
  const std::string made = path + ".outside";
  // Clears what an interrupted run left, since VACUUM INTO refuses a target that already has
  // content.
  removeWithCompanions(made);
  switch (how) {
    case OutsideRewrite::DumpAndReload: {
      const std::string dump = DumpDatabase(path);
      {
        // An empty file opened as the program opens its database, for its SQL functions.
        std::FILE* f = std::fopen(made.c_str(), "w");
        if (!f) throw std::runtime_error("cannot make " + made);
        std::fclose(f);
        Database reload(made, folder);
        reload.sql().exec(dump);
      }
      replace(made, path);
      break;
    }
    case OutsideRewrite::RowsIntoNewFile: {
      {
        Database fresh(made, folder);
        SQLite::Database& db = fresh.sql();
        db.exec("ATTACH DATABASE '" + path + "' AS [old]");
        std::vector<std::string> tables = tablesOf(db, "old");
        // The record's own tables last, as they were.
        std::stable_partition(tables.begin(), tables.end(),
                              [](const std::string& t) { return t.rfind("Change", 0) != 0; });
        db.exec("BEGIN");
        for (const auto& t : tables) {
          // Empties what the new file already holds. For the Change tables, copied last, this also
          // clears anything written to them during the earlier copies.
          db.exec("DELETE FROM main." + bracket(t));
          db.exec("INSERT INTO main." + bracket(t) + " SELECT * FROM [old]." + bracket(t));
        }
        db.exec("COMMIT");
        db.exec("DETACH DATABASE [old]");
      }
      replace(made, path);
      break;
    }
    case OutsideRewrite::TableRebuilt: {
      // A new table, INSERT ... SELECT (the rows numbered anew), DROP, RENAME, and the table's
      // indexes and triggers made again, in one transaction, with the program's SQL functions.
      Database book(path, folder);
      SQLite::Database& db = book.sql();
      db.exec("BEGIN");
      std::string create;
      std::vector<std::string> rest;
      {
        // Read before the DROP, which also removes the table's index and trigger entries from the
        // schema.
        SQLite::Statement q(db,
                            "SELECT type, sql FROM sqlite_master WHERE tbl_name = 'TempTrack' AND "
                            "sql IS NOT NULL ORDER BY type = 'trigger', rowid");
        while (q.executeStep()) {
          if (q.getColumn(0).getString() == "table") {
            create = q.getColumn(1).getString();
          } else {
            rest.push_back(q.getColumn(1).getString());
          }
        }
      }
      const std::string name = "[TempTrack]";
      const size_t at = create.find(name);
      if (at == std::string::npos) throw std::runtime_error("no TempTrack in " + create);
      // Only the first occurrence is renamed: CREATE TABLE [TempTrack] becomes CREATE TABLE
      // [new_TempTrack].
      db.exec(create.replace(at, name.size(), "[new_TempTrack]"));
      db.exec("INSERT INTO [new_TempTrack] SELECT * FROM [TempTrack]");
      db.exec("DROP TABLE [TempTrack]");
      db.exec("ALTER TABLE [new_TempTrack] RENAME TO [TempTrack]");
      // Their SQL names TempTrack, so they can run only after the rename; by then the rows are in
      // and no recreated trigger fires for them.
      for (const auto& sql : rest) db.exec(sql);
      db.exec("COMMIT");
      break;
    }
    case OutsideRewrite::VacuumInto: {
      {
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        SQLite::Statement q(db, "VACUUM INTO ?");
        q.bind(1, made);
        q.exec();
      }
      replace(made, path);
      break;
    }
    case OutsideRewrite::VacuumInPlace: {
      SQLite::Database db(path, SQLite::OPEN_READWRITE);
      // VACUUM cannot run inside a transaction, so there is no BEGIN here.
      db.exec("VACUUM");
      break;
    }
  }
}

}  // namespace quillon::reliability
