/*
 * Runs the settings loaders against a test installation's database: each test edits the CHARGES or
 * SETTINGS row with SQL, calls the loader, then reads the outcome back from the shared state, the
 * table, the fake windows or the log. The edit comes first because the loader copies the row as it
 * stands when called. The last test checks the date format and the wait for a child process
 * through the fake application's status texts and event count.
 */
#include "settings.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "systemutilities.h"
#include "testdb.h"

namespace quillon {
namespace {

using test::FakeSheetWindow;

TEST(Settings, ChangeChargesLoadsEveryRateByName) {
  test::TestInstallation t;
  t.db.exec("UPDATE CHARGES SET BROK_O_P = 0.0003, CARRYFW_E_CARRYFW = 0.000001, BASE = 100.5");
  ChangeCharges(t.state);
  EXPECT_DOUBLE_EQ(t.state.rates.varChgTC_F, 0.00002);
  EXPECT_DOUBLE_EQ(t.state.rates.varChgSTT_E_CARRYFW, 0.002);
  EXPECT_DOUBLE_EQ(t.state.rates.varChgST_O_SP, 0.1224);
  EXPECT_DOUBLE_EQ(t.state.rates.varChgBROK_O_P, 0.0003);
  EXPECT_DOUBLE_EQ(t.state.rates.varChgCARRYFW_E_CARRYFW, 0.000001);
  EXPECT_EQ(t.state.rates.varChgBASE, 100);  // halves to even
  // With no row to read the loader throws instead of carrying on with the rates it loaded before.
  t.db.exec("DELETE FROM CHARGES");
  EXPECT_THROW(ChangeCharges(t.state), std::exception);
}

TEST(Settings, ChangePathRepairsMissingFoldersAndPushesToOpenWindows) {
  test::TestInstallation t;
  const std::string equity = t.folder.path() + "/Trades/NSEE/";
  SQLite::Statement set(t.db.sql(), "UPDATE SETTINGS SET NSEDPATH = ?");
  set.bind(1, t.folder.path() + "/nowhere/");
  set.exec();
  FakeSheetWindow open("NIFTYJAN"), closed("NIFTYFEB");
  t.state.registry.setWindow(t.state.registry.AllocateSheetWindowSlot(), &open);
  t.state.registry.setWindow(t.state.registry.AllocateSheetWindowSlot(), &closed);
  // The second window gives its slot back and the open count is set by hand to match, so one
  // window is left to receive the folders.
  t.state.registry.markFree(2);
  t.state.registry.OpenSheetCount = 1;
  ChangePath(t.state);
  EXPECT_EQ(t.state.varSettingPath1, "/");
  EXPECT_EQ(t.state.varSettingPath2, equity);
  EXPECT_EQ(t.db.sql().execAndGet("SELECT NSEDPATH FROM SETTINGS").getString(), "/");
  EXPECT_EQ(t.db.sql().execAndGet("SELECT NSEEPATH FROM SETTINGS").getString(), equity);
  EXPECT_EQ(open.folder0, "/");
  EXPECT_EQ(open.folder1, equity);
  EXPECT_EQ(closed.folder0, "");
  EXPECT_EQ(t.logText(), "");
}

TEST(Settings, ChangePathWithoutWindowsAndOnFailure) {
  test::TestInstallation t;
  ChangePath(t.state);
  EXPECT_EQ(t.state.varSettingPath1, t.folder.path() + "/Trades/NSED/");
  // A failure part-way gives both folders the root and stores that.
  t.db.exec("ALTER TABLE SETTINGS RENAME COLUMN NSEEPATH TO Other");
  t.db.exec("ALTER TABLE SETTINGS ADD COLUMN NSEEPATH TEXT");
  // Refuses an update that leaves NSEDPATH at anything but the root: storing the first folder's
  // real path fails, while the fallback, root in both, goes through.
  t.db.exec(
      "CREATE TRIGGER fail_once BEFORE UPDATE ON SETTINGS WHEN NEW.NSEDPATH <> '/' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  ChangePath(t.state);
  EXPECT_EQ(t.state.varSettingPath1, "/");
  EXPECT_EQ(t.state.varSettingPath2, "/");
  // In SQL joining with NULL gives NULL, so two slashes prove that both columns were stored.
  EXPECT_EQ(t.db.sql().execAndGet("SELECT NSEDPATH || NSEEPATH FROM SETTINGS").getString(), "//");
  EXPECT_EQ(t.logText(), "");
}

TEST(Settings, ChangeFormatAndMonthToNumber) {
  test::TestInstallation t;
  t.db.exec("UPDATE SETTINGS SET NSEEFORMAT = 'ddmmyy'");
  ChangeFormat(t.state);
  EXPECT_EQ(t.state.varSettingFormat1, "mmdd");
  EXPECT_EQ(t.state.varSettingFormat2, "ddmmyy");
  t.db.exec("UPDATE SETTINGS SET NSEDFORMAT = NULL");
  EXPECT_THROW(ChangeFormat(t.state), std::exception);
  EXPECT_EQ(MonthToNumber("dec"), "12");
  EXPECT_EQ(MonthToNumber("JAN"), "01");
  EXPECT_EQ(MonthToNumber("December"), "");
  EXPECT_EQ(MonthToNumber(""), "");
}

TEST(SystemUtilities, DateFormatAndWaitingForAProcess) {
  test::TestInstallation t;
  // Until the main window sets it the program has no date format of its own.
  EXPECT_EQ(t.state.shortDateFormat, "");
  SetDateFormat(t.state, "MM/dd/yy");
  EXPECT_EQ(t.state.shortDateFormat, "");
  EXPECT_EQ(t.app.status[1], "Failed To Set Date");
  // Cleared by hand, so the empty text after the accepted format shows that success leaves no
  // message.
  t.app.status[1].clear();
  SetDateFormat(t.state, "dd/MM/yyyy");
  EXPECT_EQ(t.state.shortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(t.app.status[1], "");
  SetDateFormat(t.state, "dd/MM/yy");
  EXPECT_EQ(t.state.shortDateFormat, "dd/MM/yyyy");
  EXPECT_EQ(t.app.status[1], "Failed To Set Date");

  // A child that ends when the second pump of events lets it, however busy the machine.
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  const pid_t child = ::fork();
  // The child drops its own copy of the write end; while it held one, its read would never see the
  // end of the pipe and it would not exit.
  if (child == 0) {
    ::close(gate[1]);
    char c;
    while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(gate[0]);
  t.app.onDoEvents = [&] {
    if (t.app.eventPumps == 2) ::close(gate[1]);
  };
  WaitForProcess(child, t.app);
  t.app.onDoEvents = nullptr;
  EXPECT_GE(t.app.eventPumps, 2);  // events ran while it waited
  // Signal 0 only asks whether the process exists, and an ended but uncollected child still does,
  // so failure here means it was collected.
  EXPECT_NE(::kill(child, 0), 0);  // reaped
  const int pumps = t.app.eventPumps;
  WaitForProcess(child, t.app);  // already ended: returns at once
  WaitForProcess(0, t.app);
  EXPECT_EQ(t.app.eventPumps, pumps);
}

}  // namespace
}  // namespace quillon
