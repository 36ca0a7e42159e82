/*
 * Checks the two copies between the saved tables and their Temp working copies: SaveAllSheets
 * writes working to saved, and RebuildWorkingCopies goes the other way. The helper fill puts rows
 * into one side, snapshot reads the three tables of a side as text, and the tests compare
 * snapshots from before and after the call. A copy must happen completely or not at all. On
 * failure SaveAllSheets logs and returns false, while RebuildWorkingCopies lets the exception
 * through.
 */
#include "saving.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <vector>

#include "testdb.h"
#include "workingcopies.h"

namespace quillon {
namespace {

using test::TestInstallation;

// Every row of a table, each as the text of its columns in table order.
std::vector<std::string> rowsOf(Database& db, const std::string& table) {
  std::vector<std::string> rows;
  // Sorting by rowid makes the comparison depend on row order too, so a copy that shuffles rows
  // fails.
  SQLite::Statement q(db.sql(), "SELECT * FROM " + bracket(table) + " ORDER BY rowid");
  while (q.executeStep()) {
    std::string row;
    for (int i = 0; i < q.getColumnCount(); ++i) {
      row += (i ? "|" : "") + (q.getColumn(i).isNull() ? "NULL" : q.getColumn(i).getString());
    }
    rows.push_back(row);
  }
  return rows;
}

// One sheet with a strike pair and `trades` trades, in the three tables named by `prefix`
// ("" for the saved tables, "Temp" for the working copies).
void fill(Database& db, const std::string& prefix, const std::string& sheet, int trades) {
  SQLite::Statement list(db.sql(), "INSERT INTO " + bracket(prefix + "SheetList") +
                                       " ([Sheet], [Market], [Future], [Traded], [Symbol], "
                                       "[ExpSort], [SPAN Margin]) VALUES (?, 5000.25, 50, "
                                       "101.5, ?, '20070125', 12.5)");
  list.bind(1, sheet);
  // Drops the last three letters: NIFTYJAN gives the symbol NIFTY.
  list.bind(2, sheet.substr(0, sheet.size() - 3));
  list.exec();
  for (const char* cp : {"CE", "PE"}) {
    SQLite::Statement strike(db.sql(), "INSERT INTO " + bracket(prefix + "Sheets") +
                                           " VALUES (5000, ?, 10, 55.5, 0, 0, 0, 0, 0, 0, 0, 0, "
                                           "0, 0, 0, 0, 0, 0, ?)");
    strike.bind(1, cp);
    strike.bind(2, sheet);
    strike.exec();
  }
  SQLite::Statement trade(db.sql(), "INSERT INTO " + bracket(prefix + "Track") +
                                        " VALUES ('10/01/2007', 'FUT', 0, ?, 100.125, ?, ?, "
                                        "'10/01/2007 10:00:00', 20070110, 0, ?)");
  for (int i = 1; i <= trades; ++i) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so this must come
    // before the binds.
    trade.reset();
    trade.bind(1, i % 2 ? 50 : -50);
    trade.bind(2, i);
    trade.bind(3, std::to_string(i));
    trade.bind(4, sheet);
    trade.exec();
  }
}

struct Snapshot {
  std::vector<std::string> sheetList, sheets, track;
  // Compares all three tables, rows and order included, so one check covers a whole side.
  bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(Database& db, const std::string& prefix) {
  return {rowsOf(db, prefix + "SheetList"), rowsOf(db, prefix + "Sheets"),
          rowsOf(db, prefix + "Track")};
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SaveAllSheets, ReplacesTheSavedTablesByTheWorkingCopies) {
  TestInstallation t;
  fill(t.db, "", "OLDJAN", 3);
  fill(t.db, "Temp", "NIFTYJAN", 4);
  fill(t.db, "Temp", "INFYFEB", 1);
  // The backup holds the 3 trades of OLDJAN; the save leaves 5 in Track, so a backup touched by it
  // would show.
  t.db.exec("INSERT INTO [Backup_Track] SELECT * FROM [Track]");
  const Snapshot working = snapshot(t.db, "Temp");

  ASSERT_TRUE(SaveAllSheets(t.state));

  EXPECT_EQ(snapshot(t.db, ""), working);
  EXPECT_EQ(snapshot(t.db, "Temp"), working);
  EXPECT_EQ(rowsOf(t.db, "Backup_Track").size(), 3u);  // backups follow only their own command
  EXPECT_EQ(t.logText(), "15/01/2007 10:30:00 : All Sheets Saved Successfully\r\n");

  // Saving again gives the same rows and a second line.
  ASSERT_TRUE(SaveAllSheets(t.state));
  EXPECT_EQ(snapshot(t.db, ""), working);
  EXPECT_EQ(countOf(t.logText(), "All Sheets Saved Successfully"), 2);

  // The saved tables keep their column-type rules after the copy.
  t.db.exec("INSERT INTO [Track] ([Units], [Traded]) VALUES (3.5, 1.23456)");
  SQLite::Statement stored(
      t.db.sql(), "SELECT [Units], [Traded] FROM [Track] WHERE rowid = last_insert_rowid()");
  ASSERT_TRUE(stored.executeStep());
  // The columns still round on insert, 3.5 to 4 and 1.23456 to 1.2346; a save that recreated the
  // tables with CREATE TABLE AS would lose such rules.
  EXPECT_EQ(stored.getColumn(0).getDouble(), 4);
  EXPECT_DOUBLE_EQ(stored.getColumn(1).getDouble(), 1.2346);
  stored.reset();
  t.db.exec("DELETE FROM [Track] WHERE [Units] = 4");

  // Empty working copies empty the saved tables.
  for (const char* table : {"TempSheetList", "TempSheets", "TempTrack"}) {
    t.db.exec(std::string("DELETE FROM ") + bracket(table));
  }
  ASSERT_TRUE(SaveAllSheets(t.state));
  // An empty side is a valid state to save, not a reason to keep the old rows.
  EXPECT_EQ(snapshot(t.db, ""), Snapshot{});
}

TEST(SaveAllSheets, AFailureAtAnyStatementLeavesEverySavedTableAsItWas) {
  // A trigger that refuses the copy into one saved table stands in for a failing statement.
  for (const char* failing : {"SheetList", "Sheets", "Track"}) {
    TestInstallation t;
    fill(t.db, "", "OLDJAN", 3);
    fill(t.db, "Temp", "NIFTYJAN", 4);
    // RAISE(ABORT) undoes only the statement that hit the trigger and leaves the transaction open,
    // so rows already deleted or copied come back only if the whole save is rolled back.
    t.db.exec(std::string("CREATE TRIGGER [refuse] BEFORE INSERT ON ") + bracket(failing) +
              " BEGIN SELECT RAISE(ABORT, 'disk refused the row'); END");
    const Snapshot saved = snapshot(t.db, "");
    const Snapshot working = snapshot(t.db, "Temp");

    EXPECT_FALSE(SaveAllSheets(t.state)) << failing;

    EXPECT_EQ(snapshot(t.db, ""), saved) << failing;
    EXPECT_EQ(snapshot(t.db, "Temp"), working) << failing;
    const std::string log = t.logText();
    EXPECT_EQ(countOf(log, "All Sheets Saved Successfully"), 0) << failing;
    // The database's own message reaches the log exactly once, followed by the name of the
    // routine.
    EXPECT_EQ(countOf(log, "disk refused the row in MDISAVEFORM"), 1) << log;

    // Once the cause is gone, a later save completes the copy.
    t.db.exec("DROP TRIGGER [refuse]");
    // A transaction left open by the failed save would get in the way here, since SQLite does not
    // nest BEGIN.
    EXPECT_TRUE(SaveAllSheets(t.state)) << failing;
    EXPECT_EQ(snapshot(t.db, ""), working) << failing;
  }
}

TEST(RebuildWorkingCopies, ReplacesTheWorkingCopiesByTheSavedTables) {
  TestInstallation t;
  fill(t.db, "", "NIFTYJAN", 5);
  fill(t.db, "", "ACCFEB", 2);
  fill(t.db, "Temp", "UNSAVEDJAN", 7);
  const Snapshot saved = snapshot(t.db, "");

  // UNSAVEDJAN and its 7 trades are discarded: the saved rows replace the working copies and are
  // not merged into them.
  RebuildWorkingCopies(t.state);

  EXPECT_EQ(snapshot(t.db, "Temp"), saved);
  EXPECT_EQ(snapshot(t.db, ""), saved);
}

TEST(RebuildWorkingCopies, AFailureLeavesTheWorkingCopiesAsTheyWereAndTravels) {
  TestInstallation t;
  fill(t.db, "", "NIFTYJAN", 5);
  fill(t.db, "Temp", "UNSAVEDJAN", 7);
  t.db.exec(
      "CREATE TRIGGER [refuse] BEFORE INSERT ON [TempTrack] "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const Snapshot working = snapshot(t.db, "Temp");

  // The caller has to handle this failure; the working copies are already back in their old state
  // when it arrives.
  EXPECT_THROW(RebuildWorkingCopies(t.state), SQLite::Exception);

  EXPECT_EQ(snapshot(t.db, "Temp"), working);
}

}  // namespace
}  // namespace quillon
