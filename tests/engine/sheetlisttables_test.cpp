/*
 * Checks deleting one sheet's rows, backing up the saved tables and restoring them. The data lives
 * in three families of Sheets, Track and SheetList: the saved tables with no prefix, the Temp
 * working copies and the Backup_ copies. Deleting works on the first two families, a backup copies
 * saved to Backup_ and a restore copies back, and a failure in any of them must leave the tables
 * unchanged. The tests give the families different sheets, trade counts or market values so that a
 * mix-up shows, then count rows or compare whole tables as text.
 */
#include "sheetlisttables.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testdb.h"

namespace quillon {
namespace {

using test::TestInstallation;

const char* const kSix[] = {"Sheets",    "TempSheets", "Track",
                            "TempTrack", "SheetList",  "TempSheetList"};

// Every row of a table as text, in rowid order.
std::vector<std::string> rowsOf(Database& db, const std::string& table) {
  std::vector<std::string> rows;
  SQLite::Statement q(db.sql(), "SELECT * FROM " + bracket(table) + " ORDER BY rowid");
  while (q.executeStep()) {
    std::string row;
    for (int i = 0; i < q.getColumnCount(); ++i) {
      // NULL is spelled out because reading it as a string gives empty text, which would hide the
      // difference between the two.
      row += (i ? "|" : "") + (q.getColumn(i).isNull() ? "NULL" : q.getColumn(i).getString());
    }
    rows.push_back(row);
  }
  return rows;
}

long count(Database& db, const std::string& table, const std::string& sheet) {
  SQLite::Statement q(db.sql(), "SELECT COUNT(*) FROM " + bracket(table) + " WHERE [Sheet] = ?");
  q.bind(1, sheet);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

// A sheet row, a strike pair and `trades` trades in the three tables of `prefix` ("", "Temp" or
// "Backup_"); `market` tells the versions apart.
void fill(Database& db, const std::string& prefix, const std::string& sheet, int trades,
          double market) {
  SQLite::Statement list(db.sql(), "INSERT INTO " + bracket(prefix + "SheetList") +
                                       " ([Sheet], [Market], [Symbol], [ExpSort]) VALUES (?, ?, "
                                       "'NIFTY', '20070125')");
  list.bind(1, sheet);
  list.bind(2, market);
  list.exec();
  for (const char* cp : {"CE", "PE"}) {
    SQLite::Statement strike(db.sql(), "INSERT INTO " + bracket(prefix + "Sheets") +
                                           " ([Strike], [C_P], [Units], [Sheet]) VALUES (4000, ?, "
                                           "50, ?)");
    strike.bind(1, cp);
    strike.bind(2, sheet);
    strike.exec();
  }
  // The market value also goes into Traded, so trades of two versions of a sheet differ in content
  // as well as in number.
  SQLite::Statement trade(db.sql(), "INSERT INTO " + bracket(prefix + "Track") +
                                        " ([Dated], [F_O], [Units], [Traded], [TradeNo], [Sheet]) "
                                        "VALUES ('10/01/2007', 'FUT', 50, ?, ?, ?)");
  for (int i = 1; i <= trades; ++i) {
    // A statement that has run must be reset before it can be bound again; the strike statement
    // above is built anew on each pass and needs none.
    trade.reset();
    trade.bind(1, market);
    trade.bind(2, i);
    trade.bind(3, sheet);
    trade.exec();
  }
}

// Makes every write to `table` fail, as a full disk or a damaged table would.
void breakWrites(Database& db, const std::string& table) {
  // These triggers fire per row, so a DELETE fails only when it finds a row to remove; the tests
  // fill the table first.
  for (const char* event : {"INSERT", "DELETE"}) {
    db.exec("CREATE TRIGGER " + bracket(std::string("fail_") + event + "_" + table) + " BEFORE " +
            event + " ON " + bracket(table) + " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  }
}

TEST(SheetListTables, DeleteTakesOnlyTheKeysRowsFromAllSixTables) {
  TestInstallation t;
  // Keys that would change a statement built from text, and one differing only in case.
  const std::vector<std::string> keys = {"NIFTYJAN", "x' OR '1'='1", "A;DELETE FROM [Track];--",
                                         "50%JAN", "niftyjan"};
  for (const auto& key : keys) {
    for (const char* prefix : {"", "Temp"}) fill(t.db, prefix, key, 3, 4000);
  }
  DeleteSheetRows(t.state, "x' OR '1'='1");
  DeleteSheetRows(t.state, "A;DELETE FROM [Track];--");
  DeleteSheetRows(t.state, "NIFTYJAN");
  // A percent sign is an ordinary character in a key: this call matches no sheet, and 50%JAN keeps
  // its rows.
  DeleteSheetRows(t.state, "%");
  for (const char* table : kSix) {
    EXPECT_EQ(count(t.db, table, "NIFTYJAN"), 0) << table;
    EXPECT_EQ(count(t.db, table, "x' OR '1'='1"), 0) << table;
    EXPECT_EQ(count(t.db, table, "A;DELETE FROM [Track];--"), 0) << table;
    EXPECT_GT(count(t.db, table, "niftyjan"), 0) << table;
    EXPECT_GT(count(t.db, table, "50%JAN"), 0) << table;
  }
}

TEST(SheetListTables, AFailingDeleteLeavesEveryTableAsItWas) {
  TestInstallation t;
  for (const char* prefix : {"", "Temp"}) fill(t.db, prefix, "NIFTYJAN", 3, 4000);
  breakWrites(t.db, "TempSheetList");  // the last of the six
  std::vector<std::vector<std::string>> before;
  for (const char* table : kSix) before.push_back(rowsOf(t.db, table));
  EXPECT_ANY_THROW(DeleteSheetRows(t.state, "NIFTYJAN"));
  for (size_t i = 0; i < std::size(kSix); ++i)
    EXPECT_EQ(rowsOf(t.db, kSix[i]), before[i]) << kSix[i];
}

TEST(SheetListTables, BackupCopiesTheSavedStateAndASecondBackupReplacesTheFirst) {
  TestInstallation t;
  // This stands for an earlier backup with 4 trades. After copying, Backup_Track must hold just
  // the 2 saved NIFTYJAN trades, neither 6 nor the 5 of the working copy.
  fill(t.db, "Backup_", "OLDJAN", 4, 1000);
  fill(t.db, "", "NIFTYJAN", 2, 4000);
  fill(t.db, "Temp", "NIFTYJAN", 5, 4100);  // unsaved work is not part of a backup
  BackupSheets(t.state);
  for (const char* table : {"Sheets", "Track", "SheetList"}) {
    EXPECT_EQ(rowsOf(t.db, std::string("Backup_") + table), rowsOf(t.db, table)) << table;
  }
  EXPECT_EQ(count(t.db, "Backup_Track", "OLDJAN"), 0);

  // Track alone is emptied and then gets one SBINJAN trade, so Backup_Track must shrink from 2
  // rows to 1 while Backup_SheetList grows to 2. A backup that only added rows would fail the
  // first comparison.
  t.db.exec("DELETE FROM [Track]");
  fill(t.db, "", "SBINJAN", 1, 900);
  BackupSheets(t.state);
  EXPECT_EQ(rowsOf(t.db, "Backup_Track"), rowsOf(t.db, "Track"));
  EXPECT_EQ(rowsOf(t.db, "Backup_SheetList"), rowsOf(t.db, "SheetList"));
  EXPECT_EQ(count(t.db, "Backup_SheetList", "SBINJAN"), 1);
}

TEST(SheetListTables, RestoreReplacesTheSavedTablesAndLeavesTheWorkingCopies) {
  TestInstallation t;
  fill(t.db, "Backup_", "OLDJAN", 4, 1000);
  fill(t.db, "", "NIFTYJAN", 2, 4000);
  fill(t.db, "Temp", "NIFTYJAN", 5, 4100);
  // Restoring leaves Track with the 4 OLDJAN trades while TempTrack keeps its 5 NIFTYJAN trades,
  // so afterwards the working copy differs from the saved table.
  const auto working = rowsOf(t.db, "TempTrack");
  RestoreSheets(t.state);
  for (const char* table : {"Sheets", "Track", "SheetList"}) {
    EXPECT_EQ(rowsOf(t.db, table), rowsOf(t.db, std::string("Backup_") + table)) << table;
  }
  EXPECT_EQ(count(t.db, "Track", "NIFTYJAN"), 0);
  EXPECT_EQ(rowsOf(t.db, "TempTrack"), working);
}

TEST(SheetListTables, AFailingCopyLeavesTheTargetsAsTheyWere) {
  struct Case {
    const char* broken;
    void (*run)(AppState&);
    const char* targets[3];
  };
  // Because the broken table is the last one copied, the first two have already been replaced when
  // the error comes and must get their earlier rows back.
  const Case cases[] = {
      {"Backup_SheetList", &BackupSheets, {"Backup_Sheets", "Backup_Track", "Backup_SheetList"}},
      {"SheetList", &RestoreSheets, {"Sheets", "Track", "SheetList"}},
  };
  for (const auto& c : cases) {
    // A new installation per case keeps the first case's triggers and rows out of the second.
    TestInstallation t;
    fill(t.db, "Backup_", "OLDJAN", 4, 1000);
    fill(t.db, "", "NIFTYJAN", 2, 4000);
    breakWrites(t.db, c.broken);  // the last table copied
    std::vector<std::vector<std::string>> before;
    for (const char* table : c.targets) before.push_back(rowsOf(t.db, table));
    EXPECT_ANY_THROW(c.run(t.state)) << c.broken;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rowsOf(t.db, c.targets[i]), before[i]) << c.targets[i];
  }
}

}  // namespace
}  // namespace quillon
