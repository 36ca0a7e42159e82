// What the user is told when the book cannot be written: another process holds the database's
// write lock while a command of a window writes.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "childprocess.h"
#include "crashchild.h"
#include "form1.h"
#include "frmmanual.h"
#include "sheetstestsupport.h"

namespace quillon {
namespace {

using reliability::ChildProcess;
using test::scalar;

struct LockedInstallation : test::DialogFixture {
  LockedInstallation() {
    makeSheet("NIFTY", "JAN", 1);
    // The program waits two seconds for a lock; the test need not.
    t.db.sql().setBusyTimeout(50);
  }
  // Returns once the child has printed "R", so a write made after this call meets a lock that is
  // already held and the test needs no sleep.
  void lock() {
    holder = std::make_unique<ChildProcess>(
        reliability::CrashChildArguments(QUILLON_RELIABILITY_CHILD, "hold", t.folder.path(), ""));
    ASSERT_EQ(holder->readLine(30000), "R");
  }
  // A member of the derived fixture is destroyed before the base, so the child's handle goes
  // before the database and folder it works on.
  std::unique_ptr<ChildProcess> holder;
};

TEST(LockedBook, AManualTradeThatCannotBeWrittenIsRefusedInItsWindow) {
  LockedInstallation f;
  test::RecordingSheetWindow nifty(f.ctx, "NIFTYJAN");
  f.main.active = &nifty;
  auto* w = new frmManual(f.ctx);
  // The lock comes after the sheet and both windows are set up, so the posting is the first step
  // to run against it.
  f.lock();
  w->findChild<QRadioButton*>("optFuture")->setChecked(true);
  w->findChild<QLineEdit*>("txtQuantity")->setText("50");
  w->findChild<QLineEdit*>("txtPrice")->setText("3510");
  w->findChild<QPushButton*>("cmdOK")->click();
  EXPECT_EQ(f.t.app.boxTexts(), std::vector<std::string>{"Error : Manual Future"});
  EXPECT_NE(f.t.logText().find("database is locked in MANUALFUTURE"), std::string::npos);
  EXPECT_EQ(scalar(f.t.db, "SELECT COUNT(*) FROM [TempTrack]"), 0);
  // Read while the lock is still held. Both zeros together show that neither the trade row nor the
  // sheet's position was left half posted.
  EXPECT_EQ(scalar(f.t.db, "SELECT [Future] FROM [TempSheetList] WHERE [Sheet] = 'NIFTYJAN'"), 0);
  delete w;
}

TEST(LockedBook, ABackupOrRestoreThatCannotBeWrittenSaysSoAndKeepsTheTables) {
  struct Case {
    void (Form1::*command)();
    const char* message;
    const char* tag;
  };
  const Case cases[] = {
      {&Form1::mnuBackup_Click, "Backup Failed! The previous backup is kept.", "FORM1BACKUP"},
      {&Form1::mnuRestore_Click, "Restore Failed! The current data is kept.", "FORM1RESTORE"},
  };
  for (const auto& c : cases) {
    LockedInstallation f;
    f.main.hostSheetList(f.ctx);
    bool ended = false;
    // The list's way to end the program is replaced by a flag, so a failed command can be shown
    // not to reach it.
    f.main.list->endProgram = [&] { ended = true; };
    const int64_t sheets = scalar(f.t.db, "SELECT COUNT(*) FROM [Sheets]");
    f.lock();
    // Cleared just before the command, so that index 1 below is the second box of the command
    // itself.
    f.t.app.boxes.clear();
    (f.main.list->*c.command)();
    ASSERT_EQ(f.t.app.boxes.size(), 2u) << c.tag;
    EXPECT_EQ(f.t.app.boxes[1].text, c.message);
    EXPECT_NE(f.t.logText().find(std::string("database is locked in ") + c.tag), std::string::npos);
    EXPECT_FALSE(ended) << c.tag;
    f.holder.reset();
    // Compared with the count taken before the lock. Backup_Sheets stays at 0 because no backup
    // has succeeded in this new installation.
    EXPECT_EQ(scalar(f.t.db, "SELECT COUNT(*) FROM [Sheets]"), sheets);
    EXPECT_EQ(scalar(f.t.db, "SELECT COUNT(*) FROM [Backup_Sheets]"), 0);
  }
}

}  // namespace
}  // namespace quillon
