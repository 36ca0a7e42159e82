#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}  // namespace SQLite

namespace quillon {

// The record of which rows of the saved tables (SheetList, Sheets, Track) and of their working
// copies (TempSheetList, TempSheets, TempTrack) changed since the two last agreed. The two tables
// of a pair agree, row for row and rowid for rowid, outside the rowids recorded in [ChangedRows],
// as long as the pair's [ChangeState] row says Kept = 1; a save and the start-up rebuild then
// copy only those rows. Kept = 0 (a restore, a file that had no record yet) asks for a full copy.
//
// The record is kept by triggers on the six tables, in the same transaction as each write, so every
// writer of any connection is covered. It names rows by rowid, which hold only in the file the
// record was kept in, in copies of its pages, and only while no table of it is made again:
// [ChangeFile] holds a random mark that is also the file's user_version, and the file's schema
// cookie (PRAGMA schema_version). A record whose mark the header does not carry (the file was
// dumped by another program and loaded again, or its rows copied into a new file, the program's
// own included), or whose cookie the file's is not (a table rebuilt by SQLite's recipe of a new
// table, INSERT ... SELECT, DROP and RENAME; a VACUUM, which may renumber the rows of any table
// without an INTEGER PRIMARY KEY; any other change of the schema by another program), is started
// again, every pair asking for a full copy. The program's own changes of the schema (a new file's
// schema, the record's tables and triggers and the indexes below, the triggers a whole-table copy
// drops and makes again) take the cookie again in their own unit of work (takeSchemaCookie). A
// copy of the file's bytes keeps the record. While the connection's triggers are off (a trade-file
// load), the connection collects the rowids it writes itself and writes them into the record before
// its unit of work is released.
class ChangeRecord {
 public:
  static constexpr int kPairs = 3;
  // The saved table of each pair; its working copy is "Temp" + the name.
  static constexpr std::array<const char*, kPairs> kSavedTables = {"SheetList", "Sheets", "Track"};

  // An index the program adds to the shipped schema, made at the first open of a file that lacks
  // it, under the mark like the record's own tables.
  struct OwnIndex {
    const char* name;
    const char* sql;
  };
  // The trade table's date text, through which the net position reads a short range.
  static constexpr std::array<OwnIndex, 1> kOwnIndexes = {
      {{"TempTrack_Dated", "CREATE INDEX [TempTrack_Dated] ON [TempTrack] ([Dated])"}}};

  // Adds the record's tables and triggers and the indexes above to a file that lacks them, and
  // starts the record again in a file it was not kept in or whose schema another program changed
  // (every pair then asks for a full copy); the schema cookie is compared before any change of
  // the schema is made. Inside a unit of work (a new file's schema) it is part of that unit. A
  // file that cannot take them (read-only, locked) has no record: every copy is full.
  explicit ChangeRecord(SQLite::Database& db);

  bool present() const { return present_; }
  // The pair (0..2) `table` belongs to, or -1.
  static int pairOf(const std::string& table);
  static bool isWorkingCopy(const std::string& table) { return table.rfind("Temp", 0) == 0; }

  // True when the pair's record is kept: the rows outside ChangedRowCount's are alike.
  bool kept(int pair);
  int64_t changedRowCount(int pair);
  // After `target` was replaced as a whole by `source`: the pair's record starts again, kept when
  // the source was the target's other table of the pair, to be redone by a full copy otherwise.
  void afterFullCopy(const std::string& target, const std::string& source);
  // After the pair's recorded rows were copied from one table to the other.
  void afterRowCopy(int pair);
  // Every pair asks for a full copy at its next save or rebuild.
  void forget();
  // After a change of the schema by the program itself, in the same unit of work: the mark takes
  // the file's schema cookie as it stands now.
  void takeSchemaCookie();

  // The triggers of `table` that record its changes, as created, and their names.
  static std::vector<std::string> triggerNames(const std::string& table);
  static std::string triggerSql(const std::string& triggerName);

  // While the connection's triggers are off, rows written are collected here and written into the
  // record by flush(). A write outside any unit of work while collecting cannot be recorded in its
  // own transaction: it marks its pair for a full copy instead.
  void setCollecting(bool on) { collecting_ = on; }
  void setPaused(bool paused) { paused_ = paused; }
  bool pending() const;
  // Writes what was collected into the record, as one savepoint; throws when the database refuses.
  void flush();

 private:
  static void onRowChange(void* self, int op, const char* database, const char* table,
                          long long rowid);
  void ensure();
  // The file's user_version.
  int64_t headerMark();
  // The file's schema cookie, moved by every change of its schema.
  int64_t schemaCookie();
  // False for a [ChangeFile] made before the mark held the schema cookie.
  bool markHasCookie();
  // True when the record names this very file.
  bool sameFile();
  // Every pair asks for a full copy, and the file gets a new mark.
  void startAgain();
  void setKept(int pair, bool kept);

  SQLite::Database& db_;
  bool present_ = false;
  bool collecting_ = false;
  bool paused_ = false;
  std::array<std::vector<int64_t>, kPairs> collected_;
  std::array<bool, kPairs> unrecorded_{};
};

}  // namespace quillon
