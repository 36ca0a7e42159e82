/*
 * Drives the dialog that widens a sheet's strike range, through its own boxes and buttons, and
 * checks the result in the Sheets and TempSheets tables. The fixture builds two sheets and makes
 * NIFTYFEB the active one. An add compares the bound shown in the dialog with the real bound of
 * the active sheet, so a stale label or another sheet's label is refused with a message. Choosing
 * a sheet in the box reloads the labels, which is what allows a further add.
 */
#include "frmaddstrike.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "sheetstestsupport.h"

namespace quillon {
namespace {

using test::choose;
using test::RecordingSheetWindow;
using test::scalar;
using test::textOf;

struct AddStrikeWindow : test::DialogFixture {
  AddStrikeWindow() {
    makeSheet("NIFTY", "FEB", 2);         // 3400 .. 3600
    makeSheet("INFY", "JAN", 1, "2000");  // 1900 .. 2100
    nifty = std::make_unique<RecordingSheetWindow>(ctx, "NIFTYFEB");
    main.active = nifty.get();
    // A value unlike the other defaults, so the "7" seen later in txtStrikes must come from this
    // column.
    t.db.exec("UPDATE TempSheetList SET Above = 7 WHERE Sheet = 'NIFTYFEB'");
  }
  // The QPointer is null once the dialog has been destroyed, and deleting null does nothing, so
  // tests may close the window themselves.
  ~AddStrikeWindow() { delete w.data(); }

  void open() { w = new frmAddStrike(ctx); }
  QComboBox* sheets() { return w->findChild<QComboBox*>("comSheet"); }
  QString label(const char* name) { return w->findChild<QLabel*>(name)->text(); }
  QLineEdit* line(const char* name) { return w->findChild<QLineEdit*>(name); }
  void add() { w->findChild<QPushButton*>("cmdAdd1")->click(); }
  // Adds up both tables, so one strike counts four times: a call and a put in each. The 21 strikes
  // from 3400 to 3600 in steps of 10 give 84.
  int64_t strikesOf(const std::string& key) {
    return scalar(t.db, "SELECT COUNT(*) FROM TempSheets WHERE Sheet = '" + key + "'") +
           scalar(t.db, "SELECT COUNT(*) FROM Sheets WHERE Sheet = '" + key + "'");
  }

  std::unique_ptr<RecordingSheetWindow> nifty;
  QPointer<frmAddStrike> w;
};

TEST(frmAddStrike, OpensOnTheActiveSheetWithItsBoundsAndStep) {
  AddStrikeWindow f;
  f.open();
  EXPECT_EQ(f.w->windowTitle(), "Add Strike");
  ASSERT_EQ(f.sheets()->count(), 2);
  EXPECT_EQ(f.sheets()->itemText(0), "INFYJAN");  // nearest expiry first
  EXPECT_EQ(f.sheets()->currentText(), "NIFTYFEB");
  EXPECT_EQ(f.label("lblAbove"), "3600");
  EXPECT_EQ(f.label("lblBelow"), "3400");
  EXPECT_EQ(textOf(f.line("txtStrikes")), "7");
  EXPECT_EQ(textOf(f.line("txtPriceDiff")), "10");
  EXPECT_TRUE(f.w->findChild<QRadioButton*>("optAbove")->isChecked());

  // Without an active sheet window the first sheet is shown.
  delete f.w.data();
  f.main.active = nullptr;
  f.open();
  EXPECT_EQ(f.sheets()->currentText(), "INFYJAN");
  EXPECT_EQ(f.label("lblAbove"), "2100");
}

TEST(frmAddStrike, AddsAboveThenRefusesASecondAddUntilTheSheetIsChosenAgain) {
  AddStrikeWindow f;
  f.open();
  f.line("txtStrikes")->setText("5");
  f.add();
  EXPECT_TRUE(f.t.app.boxes.empty());
  // Five strikes times two options times two tables make the 20 new rows.
  EXPECT_EQ(f.strikesOf("NIFTYFEB"), 84 + 20);
  // The new strikes go on from the old bound: 3600 + 5 x 10 = 3650.
  EXPECT_EQ(scalar(f.t.db, "SELECT MAX(Strike) FROM Sheets WHERE Sheet = 'NIFTYFEB'"), 3650);
  EXPECT_EQ(f.label("lblAbove"), "3600");  // nothing is refreshed
  EXPECT_EQ(f.nifty->refreshes, 0);

  f.add();
  // The label still says 3600 while the table now ends at 3650. This mismatch keeps a second click
  // from adding the same strikes twice.
  EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{"Max Strike is 3650Not 3600"}));
  EXPECT_EQ(f.strikesOf("NIFTYFEB"), 104);

  // Choosing the sheet already shown still reloads it: the bound is read again and the typed 5
  // gives way to the stored 7.
  choose(f.sheets(), "NIFTYFEB");
  EXPECT_EQ(f.label("lblAbove"), "3650");
  EXPECT_EQ(textOf(f.line("txtStrikes")), "7");
  f.w->findChild<QRadioButton*>("optBelow")->setChecked(true);
  f.line("txtStrikes")->setText("3");
  f.line("txtPriceDiff")->setText("2.5");
  f.add();
  EXPECT_EQ(f.t.app.boxes.size(), 1u);
  // Going down from 3400 by 2.5 gives 3397.5, 3395 and 3392.5. With a call and a put each, that is
  // 6 rows in this one table.
  EXPECT_EQ(scalar(f.t.db,
                   "SELECT COUNT(*) FROM TempSheets WHERE Sheet = 'NIFTYFEB' AND "
                   "Strike IN (3392.5, 3395, 3397.5)"),
            6);
}

TEST(frmAddStrike, ABoundOfAnotherSheetOrABadBoxIsRefused) {
  AddStrikeWindow f;
  f.w = nullptr;
  f.open();
  f.w->show();
  f.w->activateWindow();
  test::settle();
  choose(f.sheets(), "INFYJAN");
  EXPECT_EQ(f.label("lblAbove"), "2100");
  EXPECT_EQ(textOf(f.line("txtPriceDiff")), "10");
  // The labels now hold INFYJAN's bounds, but the add is checked against the active NIFTYFEB, so
  // both directions are refused.
  f.add();
  f.w->findChild<QRadioButton*>("optBelow")->setChecked(true);
  f.add();
  EXPECT_EQ(f.t.app.boxTexts(),
            (std::vector<std::string>{"Max Strike is 3600Not 2100", "Min Strike is 3400Not 1900"}));

  f.t.app.boxes.clear();
  choose(f.sheets(), "NIFTYFEB");
  f.line("txtStrikes")->setText("0");
  f.add();
  test::settle();
  EXPECT_EQ(QApplication::focusWidget(), f.line("txtStrikes"));
  f.line("txtStrikes")->setText("2");
  f.line("txtPriceDiff")->setText("0");
  f.add();
  test::settle();
  EXPECT_EQ(QApplication::focusWidget(), f.line("txtPriceDiff"));
  EXPECT_EQ(f.t.app.boxTexts(),
            (std::vector<std::string>{"Strikes! Invalid", "Price Diff! Invalid"}));

  // A statement that fails adds nothing and says so.
  f.t.app.boxes.clear();
  // The trigger lets work on TempSheets go ahead and fails on Sheets, so the unchanged TempSheets
  // count shows that the two tables change together or not at all.
  f.t.db.exec(
      "CREATE TRIGGER [refuse] BEFORE INSERT ON [Sheets] BEGIN SELECT RAISE(ABORT, 'full'); END");
  const auto before = f.t.db.sql().execAndGet("SELECT COUNT(*) FROM [TempSheets]").getInt();
  f.line("txtPriceDiff")->setText("50");
  f.add();
  EXPECT_EQ(f.t.app.boxTexts(), std::vector<std::string>{"Error : Strikes Not Added"});
  EXPECT_EQ(f.t.db.sql().execAndGet("SELECT COUNT(*) FROM [TempSheets]").getInt(), before);
  f.t.db.exec("DROP TRIGGER [refuse]");

  // A key typed that is no sheet shows no bounds, and Add then adds nothing.
  test::typeInto(f.sheets()->lineEdit(), "X");
  EXPECT_EQ(f.label("lblAbove"), "");
  f.line("txtPriceDiff")->setText("10");
  f.add();
  // The message ends after "Not " because the label is empty. It speaks of the minimum since
  // optBelow is still checked from the earlier step.
  EXPECT_EQ(f.t.app.boxTexts().back(), "Min Strike is 3400Not ");

  f.main.active = nullptr;
  choose(f.sheets(), "NIFTYFEB");
  f.add();
  EXPECT_EQ(f.t.app.boxTexts().back(), "Load a Sheet First");
  // Still the 84 rows of the setup: none of the refusals above wrote to either sheet.
  EXPECT_EQ(f.strikesOf("NIFTYFEB"), 84);
  EXPECT_EQ(f.strikesOf("INFYJAN"), 84);
}

TEST(frmAddStrike, EnterAddsFromTheSheetBoxAndEscCloses) {
  AddStrikeWindow f;
  f.open();
  f.w->show();
  f.line("txtStrikes")->setText("1");
  test::pressKey(f.sheets()->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(f.t.app.boxes.empty());
  // One strike adds 2 options x 2 tables = 4 rows.
  EXPECT_EQ(f.strikesOf("NIFTYFEB"), 84 + 4);
  test::pressKey(f.line("txtStrikes"), Qt::Key_Escape);
  test::settle();
  EXPECT_FALSE(f.w);
}

}  // namespace
}  // namespace quillon
