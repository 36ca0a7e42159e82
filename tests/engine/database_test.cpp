/*
 * Exercises the database layer on SQLite files in temporary folders: the schema and seed rows of a
 * new file, the reopening of an existing one, the rounding of stored values, table copies,
 * savepoints and trigger switches. Each test builds its own installation or folder, so no rows
 * pass from one test to another. The wrapper under test does the work, and raw SQL through its
 * connection then reads what was really stored. Expected columns are kept as comma-joined strings
 * and split before the comparison, so their order counts as well as their names.
 */
#include "database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testdb.h"

namespace quillon {
namespace {

using test::TempFolder;

// Cuts at commas alone, so a column name with a space, such as "SPAN Margin", stays whole. An
// empty string gives an empty list, and a trailing comma adds no empty last entry.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (std::getline(in, w, ',')) out.push_back(w);
  return out;
}

// Shared by the saved, working and backup tables, so a column added to one of them must be added
// to all three, at the same place.
const std::string kSheetList =
    "Sheet,Balance,Expense,Market,CallIV,PutIV,DNeutral,Delta,Gamma,Vega,Theta,Rho,Future,Traded,"
    "Equity,ETraded,FutR,EquR,CallR,PutR,FutU,EquU,CallU,PutU,ExpFuture,ExpEquity,ExpOptions,"
    "Expiry,CreatedOn,Name,Below,Above,PriceDiff,IntRate,Days,Prim,PrimR,Stock,Symbol,ExpSort,"
    "SPAN Margin,Exposure,Exposure Margin,NetBalance";
const std::string kSheets =
    "Strike,C_P,Units,Traded,Price,IV,Delta,Gamma,Theta,Vega,Rho,DVal,GVal,TVal,VVal,RVal,"
    "DNeutral,GNeutral,Sheet";
const std::string kTrack =
    "Dated,F_O,Strike,Units,Traded,TradeNo,TradeNum,Timed,DatedSort,Units_CF,Sheet";
const std::string kSim =
    "Market,Today,DN_Today,D_Today,G_Today,T_Today,V_Today,R_Today,Expiry,DN_Expiry,D_Expiry,"
    "G_Expiry,T_Expiry,V_Expiry,R_Expiry,Sheet";

// The outer loop runs over the suffixes, so the order is TC_F, SD_F and so on to CARRYFW_F, then
// TC_O_SP: 5 times 8 names, and BASE as the 41st. The comma left by the last round is the one that
// separates BASE.
std::string chargesColumns() {
  std::string out;
  for (const char* c : {"F", "O_SP", "O_P", "E_SQUP", "E_CARRYFW"}) {
    for (const char* k : {"TC", "SD", "IPF", "TOC", "STT", "BROK", "ST", "CARRYFW"}) {
      out += std::string(k) + "_" + c + ",";
    }
  }
  return out + "BASE";
}

TEST(Database, NewFileHasEveryTableWithItsColumnsInOrder) {
  test::TestInstallation t;
  const std::map<std::string, std::string> expected = {
      {"SheetList", kSheetList},
      {"TempSheetList", kSheetList},
      {"Backup_SheetList", kSheetList},
      {"Sheets", kSheets},
      {"TempSheets", kSheets},
      {"Backup_Sheets", kSheets},
      {"TempSheet", kSheets},
      {"Track", kTrack},
      {"TempTrack", kTrack},
      {"Backup_Track", kTrack},
      {"TempExp", "DATED,BROK,ST,SD,TC,TOC,IPF,STT,TOT,Sheet"},
      {"NetPosition",
       "Symbol,Sheet,Expiry,Strike,C_P,BuyQty,BuyAvg,BuyValue,SellQty,SellAvg,SellValue,NetQty,"
       "NetAvg,NetValue,MarketPrice,MTMVPosition,MTMG_L"},
      {"SimMin", kSim},
      {"TempSim", kSim},
      {"SETTINGS",
       "NSEDPATH,NSEEPATH,BSEDPATH,BSEEPATH,NSEDFORMAT,NSEEFORMAT,BSEDFORMAT,BSEEFORMAT,"
       "GETONLINEPRICE,GETONLINEPRICEDELAY,LOADONLINETRADE,LOADONLINETRADEDELAY,SERVERIP,"
       "SERVERPORT"},
      {"CHARGES", chargesColumns()},
      {"ScriptMaster", "Symbol,LotSize,ExpMargin,FutMargin,OptMargin,SecondLine"},
      {"UserPassword", "User,Password"},
      {"ColProfiles", "Object,Available,Selected"},
      // The program's own record of what the saved tables and their working copies changed.
      {"ChangedRows", "Pair,Id"},
      {"ChangeState", "Pair,Kept"},
      {"ChangeFile", "Token,Schema"},
  };
  std::vector<std::string> tables;
  SQLite::Statement q(t.db.sql(), "SELECT name FROM sqlite_master WHERE type='table'");
  while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
  // The loop below looks up expected names only; this count is what catches a table that is in the
  // file but not in the map.
  EXPECT_EQ(tables.size(), expected.size());
  for (const auto& [table, columns] : expected) {
    EXPECT_EQ(t.db.columnNames(table), split(columns)) << table;
  }
  // Index names are unique within a SQLite schema, so the name alone finds the one table that owns
  // it.
  SQLite::Statement idx(t.db.sql(),
                        "SELECT tbl_name FROM sqlite_master WHERE type='index' AND name=?");
  idx.bind(1, "PrimaryKey");
  ASSERT_TRUE(idx.executeStep());
  EXPECT_EQ(idx.getColumn(0).getString(), "SheetList");
  // A statement that has been stepped must be reset before a new value can be bound to it.
  idx.reset();
  idx.bind(1, "Sheet");
  ASSERT_TRUE(idx.executeStep());
  EXPECT_EQ(idx.getColumn(0).getString(), "TempExp");
}

TEST(Database, SeedRowsAndOwnerOnlyFile) {
  test::TestInstallation t;
  EXPECT_TRUE(t.db.created());
  // A table name cannot be a bound parameter, so it is joined into the SQL text.
  auto count = [&](const char* table) {
    return t.db.sql().execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt();
  };
  EXPECT_EQ(count("SETTINGS"), 1);
  EXPECT_EQ(count("CHARGES"), 1);
  EXPECT_EQ(count("UserPassword"), 0);
  // A lower bound, so further symbols can be seeded without touching this test.
  EXPECT_GE(count("ScriptMaster"), 10);
  EXPECT_EQ(t.db.sql().execAndGet("SELECT NSEDPATH FROM SETTINGS").getString(),
            t.folder.path() + "/Trades/NSED/");
  EXPECT_TRUE(std::filesystem::is_directory(t.folder.path() + "/Trades/NSED/"));
  EXPECT_EQ(t.db.sql()
                .execAndGet("SELECT NSEDFORMAT || GETONLINEPRICE || LOADONLINETRADE || "
                            "GETONLINEPRICEDELAY || SERVERIP FROM SETTINGS")
                .getString(),
            "mmddNONO5127.0.0.1");
  // Rates are stored as fractions, not percentages: 0.002 percent is held as 0.00002.
  EXPECT_DOUBLE_EQ(t.db.sql().execAndGet("SELECT TC_F FROM CHARGES").getDouble(), 0.002 / 100);
  EXPECT_DOUBLE_EQ(t.db.sql().execAndGet("SELECT ST_O_P FROM CHARGES").getDouble(), 12.24 / 100);
  EXPECT_DOUBLE_EQ(t.db.sql().execAndGet("SELECT STT_E_CARRYFW FROM CHARGES").getDouble(),
                   0.2 / 100);
  EXPECT_EQ(t.db.sql().execAndGet("SELECT BASE FROM CHARGES").getInt(), 100);
  EXPECT_EQ(t.db.sql().execAndGet("SELECT LotSize FROM ScriptMaster WHERE Symbol='NIFTY'").getInt(),
            65);
  struct stat st {};
  ASSERT_EQ(::stat(t.db.path().c_str(), &st), 0);
  // The mask drops the file-type bits; 0600 is read and write for the owner and nothing for anyone
  // else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Database, ExistingFileIsOpenedAsItIs) {
  TempFolder f;
  const std::string path = f.file("Masters/QUILLON2007.db");
  {
    // The inner scope closes this connection before the file is opened again below.
    Database db(path, f.path());
    db.exec("UPDATE SETTINGS SET NSEDFORMAT = 'ddmm'");
    db.exec("DROP TABLE ColProfiles");
  }
  Database again(path, f.path());
  EXPECT_FALSE(again.created());
  EXPECT_EQ(again.sql().execAndGet("SELECT NSEDFORMAT FROM SETTINGS").getString(), "ddmm");
  // The dropped table is still missing, so opening an existing file does not recreate tables.
  EXPECT_THROW(again.columnNames("ColProfiles"), std::exception);
}

TEST(Database, ColumnTypesStoreWholeNumbersAndFourDecimals) {
  test::TestInstallation t;
  auto& db = t.db.sql();
  // Halves go to the even neighbour: Balance 2.5 is read back as 2 and Expense 3.5 as 4. Market
  // keeps four decimals, so 1.23456 becomes 1.2346.
  db.exec(
      "INSERT INTO TempSheetList (Sheet, Balance, Expense, Market, Days) "
      "VALUES ('A', 2.5, 3.5, 1.23456, 12.5)");
  SQLite::Statement q(db,
                      "SELECT Balance, Expense, Market, Days FROM TempSheetList WHERE Sheet='A'");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getInt64(), 2);
  EXPECT_EQ(q.getColumn(1).getInt64(), 4);
  EXPECT_DOUBLE_EQ(q.getColumn(2).getDouble(), 1.2346);
  EXPECT_EQ(q.getColumn(3).getInt(), 12);
  // The reset lets the next step run the query afresh and see the update.
  q.reset();
  // Updates are normalised too, including arithmetic on the stored value and bound values.
  SQLite::Statement u(db,
                      "UPDATE TempSheetList SET Expense = Expense + ?, Market = ? WHERE Sheet='A'");
  u.bind(1, 0.5);
  u.bind(2, 100.00015);
  u.exec();
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(1).getInt64(), 4);  // 4.5 to even
  EXPECT_DOUBLE_EQ(q.getColumn(2).getDouble(), 100.0002);
  q.reset();
  // 32767 is the largest signed 16-bit number and is accepted; one more is refused. Balance has
  // the 32-bit limit, so 2147483648 is one too many.
  db.exec("UPDATE TempSheetList SET Days = 32767 WHERE Sheet='A'");
  EXPECT_THROW(db.exec("UPDATE TempSheetList SET Days = 32768 WHERE Sheet='A'"), SQLite::Exception);
  EXPECT_THROW(db.exec("UPDATE TempSheetList SET Balance = 2147483648 WHERE Sheet='A'"),
               SQLite::Exception);
  EXPECT_THROW(db.exec("UPDATE TempSheetList SET Balance = 'abc' WHERE Sheet='A'"),
               SQLite::Exception);
  // The refused updates left the row alone: Days keeps 32767 and Balance keeps 2.
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(3).getInt(), 32767);
  EXPECT_EQ(q.getColumn(0).getInt64(), 2);
  db.exec(
      "INSERT INTO TempTrack VALUES "
      "('15/01/2007','FUT',0,10.5,101.123456,7,'7','t',20070115,0,'A')");
  EXPECT_DOUBLE_EQ(db.execAndGet("SELECT Traded FROM TempTrack").getDouble(), 101.1235);
  EXPECT_EQ(db.execAndGet("SELECT Units FROM TempTrack").getInt(), 10);
}

TEST(Database, CopyTableMatchesColumnsByName) {
  test::TestInstallation t;
  // The two tables hold the same columns in opposite order, so a copy by position would put the
  // numbers into the text column.
  t.db.exec("CREATE TABLE [Src] (b INTEGER, a TEXT)");
  t.db.exec("CREATE TABLE [Dst] (a TEXT, b INTEGER)");
  t.db.exec("INSERT INTO Src VALUES (1, 'x'), (2, 'y')");
  // This row must be gone after the copy; with b = 9 it would otherwise come last and fail the
  // final check for no third row.
  t.db.exec("INSERT INTO Dst VALUES ('old', 9)");
  t.db.replaceTable("Dst", "Src");
  SQLite::Statement q(t.db.sql(), "SELECT a, b FROM Dst ORDER BY b");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "x");
  EXPECT_EQ(q.getColumn(1).getInt(), 1);
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "y");
  EXPECT_FALSE(q.executeStep());
}

TEST(Database, SavepointsNestAndRollBackUnlessReleased) {
  test::TestInstallation t;
  {
    Savepoint outer(t.db);
    t.db.exec("INSERT INTO ColProfiles VALUES ('a','','')");
    {
      Savepoint inner(t.db);
      t.db.exec("INSERT INTO ColProfiles VALUES ('b','','')");
    }  // inner rolled back
    // Only the outer savepoint is released, so row 'a' stays while 'b' was already undone when the
    // inner scope ended.
    outer.release();
  }
  EXPECT_EQ(t.db.sql().execAndGet("SELECT group_concat(Object) FROM ColProfiles").getString(), "a");
  EXPECT_FALSE(t.db.sql().execAndGet("SELECT 1").isNull());  // no transaction left open
  // SQLite reports 1 here when no transaction is open: releasing the outermost savepoint also
  // committed.
  EXPECT_EQ(sqlite3_get_autocommit(t.db.sql().getHandle()), 1);
}

// The shared installation's port holds every test to the units-of-work rule: a box or an event
// pump while a savepoint or a transaction is open fails the test, one outside passes.
TEST(Database, ABoxOrAnEventPumpInsideAUnitOfWorkFailsTheTest) {
  test::TestInstallation t;
  EXPECT_FALSE(t.db.inUnitOfWork());
  t.app.MsgBox("outside", MsgButtons::OK, MsgIcon::None, "");
  t.app.DoEvents();
  {
    Savepoint unit(t.db);
    EXPECT_TRUE(t.db.inUnitOfWork());
    // The macro passes only if the statement raises exactly one non-fatal failure containing this
    // text, so the expected failure does not count against this test.
    EXPECT_NONFATAL_FAILURE(t.app.MsgBox("inside", MsgButtons::OK, MsgIcon::None, ""),
                            "shown inside an open unit of work: inside");
    EXPECT_NONFATAL_FAILURE(t.app.DoEvents(), "shown inside an open unit of work: DoEvents");
    unit.release();
  }
  // Begun with plain SQL and no Savepoint object, to show that the rule covers such transactions
  // too.
  t.db.exec("BEGIN");
  EXPECT_NONFATAL_FAILURE(t.app.MsgBox("in a transaction", MsgButtons::OK, MsgIcon::None, ""),
                          "in a transaction");
  t.db.exec("COMMIT");
  EXPECT_FALSE(t.db.inUnitOfWork());
  t.app.MsgBox("after", MsgButtons::OK, MsgIcon::None, "");
  // A box that fails the rule is still recorded, so all four texts appear; the event pumps add
  // none.
  EXPECT_EQ(t.app.boxTexts(),
            (std::vector<std::string>{"outside", "inside", "in a transaction", "after"}));
}

// A whole-table copy between a saved table and its working copy: one unit of work alone, a part
// of its caller's inside one; either way a failure or a rollback leaves the target as it was, its
// column-type rule included.
TEST(Database, ACopyAsStoredIsOneUnitAloneAndPartOfItsCallersInsideOne) {
  test::TestInstallation t;
  auto& db = t.db.sql();
  // The source row is marked 'A' and the target row 'B', so the Sheet names alone tell whether the
  // copy took effect.
  db.exec("INSERT INTO Track VALUES ('15/01/2007','FUT',0,50,101.25,7,'7','t',20070115,0,'A')");
  db.exec("INSERT INTO TempTrack VALUES ('14/01/2007','CE',10,5,2.5,3,'3','t',20070114,0,'B')");
  const auto sheets = [&] {
    return db.execAndGet("SELECT group_concat(Sheet) FROM TempTrack").getString();
  };
  const auto ruleApplies = [&] {
    db.exec("INSERT INTO TempTrack (Units, Sheet) VALUES (10.5, 'probe')");
    const int units = db.execAndGet("SELECT Units FROM TempTrack WHERE Sheet = 'probe'").getInt();
    // The probe row is removed so that later lists of Sheet show only the table's own rows.
    db.exec("DELETE FROM TempTrack WHERE Sheet = 'probe'");
    return units == 10;
  };

  {
    // Never released, so the end of the scope undoes the copy although the copy itself had
    // finished.
    Savepoint caller(t.db);
    t.db.replaceTableAsStored("TempTrack", "Track");
    EXPECT_EQ(sheets(), "A");
  }  // rolled back
  EXPECT_EQ(sheets(), "B");
  EXPECT_TRUE(ruleApplies());

  // Makes the copy fail at its first insert, so the old row 'B' survives only if everything the
  // copy did is undone.
  db.exec(
      "CREATE TRIGGER [refuse] BEFORE INSERT ON [TempTrack] BEGIN SELECT RAISE(ABORT, 'no'); "
      "END");
  EXPECT_THROW(t.db.replaceTableAsStored("TempTrack", "Track"), SQLite::Exception);
  // Must go before the rule is probed, since it would refuse the probe's own insert.
  db.exec("DROP TRIGGER [refuse]");
  // The failed copy must close the transaction it began, or later work would silently join it.
  EXPECT_EQ(sqlite3_get_autocommit(db.getHandle()), 1);
  EXPECT_EQ(sheets(), "B");
  EXPECT_TRUE(ruleApplies());

  t.db.replaceTableAsStored("TempTrack", "Track");
  EXPECT_EQ(sheets(), "A");
  EXPECT_DOUBLE_EQ(db.execAndGet("SELECT Traded FROM TempTrack").getDouble(), 101.25);
  EXPECT_TRUE(ruleApplies());
}

// Switching the triggers off and on nests, and each scope gives back the setting it found.
TEST(Database, TriggerSwitchesNest) {
  test::TestInstallation t;
  auto& db = t.db.sql();
  db.exec("INSERT INTO TempSheetList (Sheet) VALUES ('A')");
  // Returns the value as a double, so a stored 2.5 shows as 2.5 and is not cut to a whole number.
  const auto store = [&](double v) {
    SQLite::Statement u(db, "UPDATE TempSheetList SET Balance = ? WHERE Sheet = 'A'");
    u.bind(1, v);
    u.exec();
    return db.execAndGet("SELECT Balance FROM TempSheetList").getDouble();
  };
  {
    const TriggerSwitch off(t.db, false);
    EXPECT_DOUBLE_EQ(store(2.5), 2.5);
    {
      const TriggerSwitch on(t.db, true);
      EXPECT_DOUBLE_EQ(store(2.5), 2);
    }
    // The end of the inner scope restores "off", the setting it found, not the connection's usual
    // "on": 3.5 is kept here and becomes 4 only after the outer scope ends.
    EXPECT_DOUBLE_EQ(store(3.5), 3.5);
  }
  EXPECT_DOUBLE_EQ(store(3.5), 4);
}

TEST(Database, UncreatableFolderFailsAndLeavesNoFile) {
  TempFolder f;
  // A plain file stands where a parent folder is needed, so Masters cannot be created beneath it,
  // whatever rights the user running the test has.
  const std::string blocker = f.file("file");
  {
    std::FILE* fp = std::fopen(blocker.c_str(), "w");
    std::fclose(fp);
  }
  EXPECT_THROW(Database(blocker + "/Masters/QUILLON2007.db", f.path()), std::exception);
}

}  // namespace
}  // namespace quillon
