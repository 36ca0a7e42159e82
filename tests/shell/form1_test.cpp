// The sheet list through its real widgets: the grid, delete, backup and restore, the keys and
// the layout keys.
#include <QAction>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include "mdifixture.h"

namespace quillon::test {
namespace {

using SheetList = MdiFixture;

// Row 0 holds the headings, so reading starts at row 1; a grid with only its heading row gives an
// empty vector.
std::vector<std::string> column(FlexGrid& g, int c) {
  std::vector<std::string> out;
  for (int r = 1; r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, c).toStdString());
  return out;
}

// The sheets are seeded in another order than the one expected, so the result shows real sorting:
// the two JAN sheets come before FEB, and NIFTY comes before RELIANCE within JAN.
TEST_F(SheetList, ShowsTheWorkingCopyOrderedByExpiryThenSymbol) {
  seed({kInfy, kReliance, kNifty});
  ASSERT_TRUE(start());
  // The windows have valued their sheets on opening; these are the numbers to show.
  state().db.exec(
      "UPDATE [TempSheetList] SET [Gamma] = 0.0012, [Traded] = 3510.25, [ETraded] = 0 WHERE "
      "[Sheet] = 'NIFTYJAN';"
      "UPDATE [TempSheetList] SET [Gamma] = 0, [Traded] = 0, [ETraded] = 0 WHERE [Sheet] = "
      "'RELIANCEJAN';"
      "UPDATE [TempSheetList] SET [Gamma] = 0.5, [Traded] = 0, [ETraded] = 101.5 WHERE [Sheet] = "
      "'INFYFEB';");
  // The SQL above changes only the table; the grid has to be refreshed before its cells can show
  // the new numbers.
  list().RefreshFlexGrid();
  EXPECT_EQ(list().windowTitle(), "Form1");
  ASSERT_EQ(grid().Cols(), 44);
  EXPECT_EQ(grid().TextMatrix(0, 0), "Sheet");
  EXPECT_EQ(grid().TextMatrix(0, 43), "NetBalance");
  EXPECT_EQ(column(grid(), 0), (std::vector<std::string>{"NIFTYJAN", "RELIANCEJAN", "INFYFEB"}));
  // Market whole or with two decimals; Gamma, Traded and ETraded with two decimals.
  EXPECT_EQ(column(grid(), 3), (std::vector<std::string>{"3500", "1320", "3500.50"}));
  // Formatting rounds: the stored Gamma of 0.0012 shows as 0.00, and 0.5 shows as 0.50.
  EXPECT_EQ(column(grid(), 8), (std::vector<std::string>{"0.00", "0.00", "0.50"}));
  EXPECT_EQ(column(grid(), 13), (std::vector<std::string>{"3510.25", "0.00", "0.00"}));
  EXPECT_EQ(column(grid(), 15), (std::vector<std::string>{"0.00", "0.00", "101.50"}));
  // Other columns as stored.
  EXPECT_EQ(grid().TextMatrix(1, 4), "20");
  // Widths in twips; Rho is there but hidden.
  EXPECT_EQ(grid().ColWidth(0), 1500);
  // ColWidth answers in twips while Qt's columnWidth answers in pixels, so the two agree only
  // through the conversion helper.
  EXPECT_EQ(grid().columnWidth(0), twipsToPixelsX(1500, &grid()));
  EXPECT_EQ(grid().ColWidth(3), 780);
  EXPECT_EQ(grid().ColWidth(20), 800);
  EXPECT_EQ(grid().TextMatrix(0, 11), "Rho");
  EXPECT_EQ(grid().ColWidth(11), 0);
  // A hidden column keeps its index and heading, so the numbers of the columns after it do not
  // shift.
  EXPECT_TRUE(grid().isColumnHidden(11));
}

TEST_F(SheetList, TheGridIsACopyUntilItIsRefreshed) {
  seed({kNifty});
  ASSERT_TRUE(start());
  // The current cell is put on the very cell that is about to change, so the later Row and Col
  // checks cover a refresh that rewrites it.
  grid().setCurrentCell(1, 3);
  state().db.exec("UPDATE [TempSheetList] SET [Market] = 3600.25");
  EXPECT_EQ(grid().TextMatrix(1, 3), "3500");
  // Calling the timer's handler directly runs the periodic refresh without waiting for its
  // interval.
  mdi->tmrSheetList_Timer();
  EXPECT_EQ(grid().TextMatrix(1, 3), "3600.25");
  // The refresh keeps the user's current cell.
  EXPECT_EQ(grid().Row(), 1);
  EXPECT_EQ(grid().Col(), 3);
}

// A refresh with nothing written since shows what the last read showed; a write undone since (to
// a savepoint, or a whole transaction) is a change like any other.
TEST_F(SheetList, ARefreshShowsTheDataAsTheyStandAfterAWriteIsUndone) {
  seed({kNifty});
  ASSERT_TRUE(start());
  list().RefreshFlexGrid();
  ASSERT_EQ(grid().TextMatrix(1, 3), "3500");
  {
    Savepoint unit(state().db);
    state().db.exec("UPDATE [TempSheetList] SET [Market] = 3600.25");
    list().RefreshFlexGrid();
    EXPECT_EQ(grid().TextMatrix(1, 3), "3600.25");
  }
  list().RefreshFlexGrid();
  EXPECT_EQ(grid().TextMatrix(1, 3), "3500");
  state().db.sql().exec("BEGIN");
  state().db.sql().exec("UPDATE [TempSheetList] SET [Market] = 3700.5");
  list().RefreshFlexGrid();
  EXPECT_EQ(grid().TextMatrix(1, 3), "3700.50");
  state().db.sql().exec("ROLLBACK");
  list().RefreshFlexGrid();
  EXPECT_EQ(grid().TextMatrix(1, 3), "3500");
}

TEST_F(SheetList, ARefreshOfTheSameSheetsTellsOnlyTheCellsWhoseTextChanged) {
  seed({kNifty, kReliance});
  ASSERT_TRUE(start());
  // This refresh runs before the signals are connected, so the counts below start from a grid that
  // already matches the table.
  list().RefreshFlexGrid();
  QAbstractItemModel& model = *grid().model();
  int resets = 0;
  std::vector<std::pair<int, int>> told;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) {
                     // dataChanged reports an inclusive rectangle. Spreading it into single cells
                     // means that a notice covering a whole row or column would add extra pairs
                     // and fail the comparison.
                     for (int r = a.row(); r <= b.row(); ++r) {
                       for (int c = a.column(); c <= b.column(); ++c) told.emplace_back(r, c);
                     }
                   });
  state().db.exec("UPDATE [TempSheetList] SET [Market] = 3600.25 WHERE [Sheet] = 'NIFTYJAN'");
  list().RefreshFlexGrid();
  EXPECT_EQ(resets, 0);
  // Model rows do not count the heading, so model cell (0, 3) is grid cell (1, 3), the Market of
  // NIFTYJAN. RELIANCEJAN did not change and must not appear.
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(grid().TextMatrix(1, 3), "3600.25");

  // Another sheet: the list is bound anew.
  insertSheet(state().db, kInfy, "TempSheetList", "TempSheets", "TempTrack");
  list().RefreshFlexGrid();
  // A new row cannot be told as changed text in existing cells, so one model reset is expected
  // here, where the refresh before it caused none.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(column(grid(), 0), (std::vector<std::string>{"NIFTYJAN", "RELIANCEJAN", "INFYFEB"}));
  EXPECT_EQ(column(grid(), 3), (std::vector<std::string>{"3600.25", "1320", "3500.50"}));
}

// A refresh with nothing written since sets nothing into the grid and fits no width, unless what
// the grid shows is no longer what the list read: a text set into it since, or a column made
// narrower than its widest text.
TEST_F(SheetList, ARefreshWithNothingWrittenStillShowsTheListAsRead) {
  seed({kNifty, kReliance});
  ASSERT_TRUE(start());
  list().RefreshFlexGrid();
  const std::vector<std::string> markets = column(grid(), 3);
  const int width = grid().columnWidth(0);
  int told = 0;
  QObject::connect(grid().model(), &QAbstractItemModel::dataChanged, [&] { ++told; });
  list().RefreshFlexGrid();
  EXPECT_EQ(told, 0);
  EXPECT_EQ(column(grid(), 3), markets);
  EXPECT_EQ(grid().columnWidth(0), width);

  grid().setTextMatrix(1, 3, "9");
  grid().setColumnWidth(0, 4);
  list().RefreshFlexGrid();
  EXPECT_EQ(column(grid(), 3), markets);
  const int fitted = grid().columnWidth(0);
  EXPECT_GT(fitted, QFontMetrics(grid().font()).horizontalAdvance("RELIANCEJAN"));

  // Narrowed alone, with every text as read.
  grid().setColumnWidth(0, 4);
  list().RefreshFlexGrid();
  EXPECT_EQ(grid().columnWidth(0), fitted);
}

TEST_F(SheetList, DeleteAsksAndRemovesTheSheetFromAllSixTables) {
  seed({kNifty, kInfy});
  ASSERT_TRUE(start());
  selectSheet("NIFTYJAN");

  // The replies for the coming message boxes are set beforehand, and the boxes shown are collected
  // in app.boxes, which keeps growing through a test.
  app.answers = {MsgAnswer::No};
  releaseKey(&grid(), Qt::Key_Delete);
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].text, "Delete : NIFTYJAN");
  EXPECT_EQ(app.boxes[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(app.boxes[0].title, "");
  EXPECT_EQ(rows("SheetList", "NIFTYJAN"), 1);
  EXPECT_NE(sheetWindow("NIFTYJAN"), nullptr);

  app.answers = {MsgAnswer::Yes};
  // The first attempt came through the Delete key and this one through the menu action, so both
  // routes are covered.
  list().findChild<QAction*>("mnuDelete")->trigger();
  // Lets pending events and deferred deletions run, so that the closed window is really gone
  // before it is looked up.
  settle();
  for (const char* t :
       {"Sheets", "TempSheets", "Track", "TempTrack", "SheetList", "TempSheetList"}) {
    EXPECT_EQ(rows(t, "NIFTYJAN"), 0) << t;
    // The rows of the other sheet must survive in each table, which shows that the deletions are
    // limited to the chosen key.
    EXPECT_GT(rows(t, "INFYFEB"), 0) << t;
  }
  EXPECT_EQ(sheetWindow("NIFTYJAN"), nullptr);
  EXPECT_EQ(state().registry.OpenSheetCount, 1);
  EXPECT_NE(logText().find("15/01/2007 10:30:00 : DELETED SHEET : NIFTYJAN\r\n"),
            std::string::npos);
  EXPECT_EQ(column(grid(), 0), std::vector<std::string>{"INFYFEB"});
}

// Delete takes the text of the current cell as the sheet's key. In column 3 that text is "3500",
// which matches no sheet, so even a Yes removes nothing, closes no window and writes no log line.
TEST_F(SheetList, DeleteOfANumberCellAsksAndDeletesNothing) {
  seed({kNifty});
  ASSERT_TRUE(start());
  grid().setCurrentCell(1, 3);
  app.answers = {MsgAnswer::Yes};
  list().mnuDelete_Click();
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].text, "Delete : 3500");
  EXPECT_EQ(rows("SheetList"), 1);
  EXPECT_EQ(state().registry.OpenSheetCount, 1);
  EXPECT_EQ(logText().find("DELETED SHEET"), std::string::npos);
}

TEST_F(SheetList, AFailedDeleteLeavesAllTablesAsTheyWere) {
  seed({kNifty});
  ASSERT_TRUE(start());
  // The last of the six deletions fails.
  state().db.exec(
      "CREATE TRIGGER [refuse] BEFORE DELETE ON [TempSheetList] BEGIN SELECT RAISE(ABORT, "
      "'locked'); END");
  // The trigger is in place before the question is answered, so the earlier deletions can succeed
  // and must then be undone together with the refused one.
  selectSheet("NIFTYJAN");
  app.answers = {MsgAnswer::Yes};
  list().mnuDelete_Click();
  settle();
  for (const char* t :
       {"Sheets", "TempSheets", "Track", "TempTrack", "SheetList", "TempSheetList"}) {
    EXPECT_GT(rows(t, "NIFTYJAN"), 0) << t;
  }
  EXPECT_NE(logText().find("in FORM1DELETE"), std::string::npos);
  EXPECT_EQ(logText().find("DELETED SHEET"), std::string::npos);
  // Box 0 is the question and box 1 the failure message.
  ASSERT_EQ(app.boxes.size(), 2u);
  EXPECT_EQ(app.boxes[1].text, "Delete Failed! The sheet is kept.");
  EXPECT_NE(sheetWindow("NIFTYJAN"), nullptr);
  EXPECT_EQ(state().registry.OpenSheetCount, 1);
}

// Without sheets the current cell is the "Sheet" heading. Open, Delete and Enter must not take
// that word for a key: no question is asked and no FORM1 error is logged.
TEST_F(SheetList, AnEmptyListOpensAndDeletesNothing) {
  ASSERT_TRUE(start());
  list().mnuOpen_Click();
  list().mnuDelete_Click();
  releaseKey(&grid(), Qt::Key_Return);
  EXPECT_TRUE(app.boxes.empty());
  EXPECT_EQ(state().registry.OpenSheetCount, 0);
  EXPECT_EQ(logText().find("FORM1"), std::string::npos);
}

TEST_F(SheetList, BackupCopiesTheSavedTablesOnly) {
  seed({kNifty});
  ASSERT_TRUE(start());
  // The working copy now says 9999 while the saved table still says 3500, so the Market found in
  // the backup tells which of the two was copied.
  state().db.exec("UPDATE [TempSheetList] SET [Market] = 9999");

  app.answers = {MsgAnswer::No};
  list().findChild<QAction*>("mnuBackup")->trigger();
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].text, "All Previous Backups will be Lost !\r\tContinue ?");
  EXPECT_EQ(app.boxes[0].title, "Backup Continue ?");
  EXPECT_EQ(rows("Backup_SheetList"), 0);

  app.answers = {MsgAnswer::Yes};
  list().mnuBackup_Click();
  // Three boxes so far: the question answered No, the question answered Yes, and the success
  // message.
  ASSERT_EQ(app.boxes.size(), 3u);
  EXPECT_EQ(app.boxes[2].text, "Backup Successful!");
  EXPECT_EQ(app.boxes[2].buttons, MsgButtons::OK);
  EXPECT_EQ(rows("Backup_SheetList"), 1);
  EXPECT_EQ(rows("Backup_Sheets"), 2);
  EXPECT_EQ(rows("Backup_Track"), 1);
  EXPECT_EQ(number("SELECT [Market] FROM [Backup_SheetList]"), 3500);

  // A second backup keeps only the second copy.
  state().db.exec("DELETE FROM [Track]");
  app.answers = {MsgAnswer::Yes};
  list().mnuBackup_Click();
  // The row from the first backup is gone and SheetList has one row instead of two, so a backup
  // replaces the previous one and does not add to it.
  EXPECT_EQ(rows("Backup_Track"), 0);
  EXPECT_EQ(rows("Backup_SheetList"), 1);
}

TEST_F(SheetList, AFailedBackupKeepsThePreviousBackup) {
  seed({kNifty});
  ASSERT_TRUE(start());
  app.answers = {MsgAnswer::Yes};
  list().mnuBackup_Click();
  // With [Sheets] emptied, a backup that went through even partly would leave Backup_Sheets with 0
  // rows; finding 2 below proves the older copy was kept.
  state().db.exec("DELETE FROM [Sheets]");
  state().db.exec(
      "CREATE TRIGGER [refuse] BEFORE INSERT ON [Backup_SheetList] BEGIN SELECT RAISE(ABORT, "
      "'full'); END");
  app.answers = {MsgAnswer::Yes};
  list().mnuBackup_Click();
  EXPECT_EQ(rows("Backup_Sheets"), 2);
  EXPECT_EQ(rows("Backup_SheetList"), 1);
  EXPECT_NE(logText().find("in FORM1BACKUP"), std::string::npos);
  // The first backup gave a question and a success message, the second a question and a failure
  // message.
  ASSERT_EQ(app.boxes.size(), 4u);
  EXPECT_NE(app.boxes[3].text.find("Backup Failed!"), std::string::npos);
}

TEST_F(SheetList, RestoreReplacesTheSavedTablesAndEndsTheProgram) {
  seed({kNifty});
  ASSERT_TRUE(start());
  app.answers = {MsgAnswer::Yes};
  list().mnuBackup_Click();
  // One saved table loses its row and another gets a wrong value, so the restore has to bring back
  // missing rows as well as overwrite changed ones.
  state().db.exec("DELETE FROM [Track]");
  state().db.exec("UPDATE [SheetList] SET [Market] = 1");

  app.answers = {MsgAnswer::No};
  list().findChild<QAction*>("mnuRestore")->trigger();
  EXPECT_EQ(app.boxes.back().text, "All Current Data will be Lost !\r\tContinue ?");
  EXPECT_EQ(app.boxes.back().title, "Restore Continue ?");
  EXPECT_EQ(rows("Track"), 0);
  // `ended` counts the ends of the program: a refused restore leaves it at 0, and only the
  // completed one below raises it to 1.
  EXPECT_EQ(ended, 0);

  app.answers = {MsgAnswer::Yes};
  list().mnuRestore_Click();
  EXPECT_EQ(app.boxes.back().text, "Restore Successful!\r\nPlease Restart the Application Now !");
  EXPECT_EQ(rows("Track"), 1);
  EXPECT_EQ(number("SELECT [Market] FROM [SheetList]"), 3500);
  EXPECT_EQ(ended, 1);
}

TEST_F(SheetList, AFailedRestoreKeepsTheCurrentData) {
  seed({kNifty});
  ASSERT_TRUE(start());
  app.answers = {MsgAnswer::Yes};
  list().mnuBackup_Click();
  // This change is made after the backup, so 7 marks the current data.
  state().db.exec("UPDATE [Sheets] SET [Units] = 7");
  state().db.exec(
      "CREATE TRIGGER [refuse] BEFORE INSERT ON [SheetList] BEGIN SELECT RAISE(ABORT, 'full'); "
      "END");
  app.answers = {MsgAnswer::Yes};
  list().mnuRestore_Click();
  // MIN looks across all rows of the table, so a single row put back with a smaller value would
  // show.
  EXPECT_EQ(number("SELECT MIN([Units]) FROM [Sheets]"), 7);
  EXPECT_EQ(rows("SheetList"), 1);
  EXPECT_NE(logText().find("in FORM1RESTORE"), std::string::npos);
  EXPECT_NE(app.boxes.back().text.find("Restore Failed!"), std::string::npos);
  EXPECT_EQ(ended, 0);
}

TEST_F(SheetList, EnterAndDoubleClickBringTheSheetForward) {
  seed({kNifty, kInfy});
  ASSERT_TRUE(start());
  frmSheetList* nifty = sheetWindow("NIFTYJAN");
  ASSERT_NE(nifty, nullptr);
  // The list is made the active child first; otherwise the sheet window might already be in front
  // and the key would prove nothing.
  mdi->mdiArea()->setActiveSubWindow(list().subWindow());
  selectSheet("NIFTYJAN");
  releaseKey(&grid(), Qt::Key_Return);
  EXPECT_EQ(mdi->activeSheetWindow(), nifty);

  mdi->mdiArea()->setActiveSubWindow(list().subWindow());
  selectSheet("INFYFEB");
  const QPointF at(grid().visualRect(grid().currentIndex()).center());
  const QPointF global = grid().viewport()->mapToGlobal(at);
  // These four events are the sequence Qt delivers for a real double click. They go to the
  // viewport because that is where an item view receives the mouse, and visualRect gives its
  // position in viewport coordinates.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    // On a release the left button is already up, so the set of buttons still held is empty.
    QMouseEvent e(type, at, global, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(grid().viewport(), &e);
  }
  EXPECT_EQ(mdi->activeSheetWindow(), sheetWindow("INFYFEB"));
}

TEST_F(SheetList, EnterOnASheetWithoutAWindowIsLogged) {
  seed({kNifty});
  ASSERT_TRUE(start());
  // The flag is raised just long enough for the sheet window to close while its row stays in the
  // list, then lowered so that the key is handled as in normal running.
  state().EXITAPPFLAG = true;
  childFrame(sheetWindow("NIFTYJAN"))->close();
  settle();
  state().EXITAPPFLAG = false;
  selectSheet("NIFTYJAN");
  // This is the keypad's Enter, a different key code from the Key_Return used in the other tests.
  releaseKey(&grid(), Qt::Key_Enter);
  EXPECT_NE(logText().find("in FORM1MSHKEYUP"), std::string::npos);
  EXPECT_TRUE(app.boxes.empty());
}

TEST_F(SheetList, CtrlWShowsTheLock) {
  ASSERT_TRUE(start());
  // W without Ctrl must do nothing, so the modifier is what counts.
  releaseKey(&grid(), Qt::Key_W);
  EXPECT_TRUE(launchers.shown.empty());
  releaseKey(&grid(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(launchers.shown, std::vector<WindowId>{WindowId::Lock});
  list().findChild<QAction*>("mnuNew")->trigger();
  EXPECT_EQ(launchers.shown.back(), WindowId::New);
}

// Ctrl+W typed in the sheet list's grid, through the program's shortcuts as a keyboard gives it:
// the lock, whether or not a sheet window is open, and the sheet list stays. No built-in shortcut
// of a child window's frame takes a key that is one of the program's commands.
TEST_F(SheetList, CtrlWTypedInTheGridShowsTheLockWithOrWithoutASheetWindow) {
  for (const bool withSheet : {false, true}) {
    SCOPED_TRACE(withSheet ? "a sheet window open" : "no sheet window");
    mdi.reset();
    settle();
    launchers.shown.clear();
    if (withSheet) seed({kNifty});
    ASSERT_TRUE(start());
    mdi->show();
    mdi->activateWindow();
    list().ShowAndFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), &grid());
    QTest::keyClick(&grid(), Qt::Key_W, Qt::ControlModifier);
    settle();
    EXPECT_EQ(launchers.shown, std::vector<WindowId>{WindowId::Lock});
    EXPECT_TRUE(list().listShown());
    EXPECT_TRUE(list().isVisible());
  }
  // The frames' own keys that stay: Ctrl+F4, refused by the sheet list while sheets are open.
  for (QMdiSubWindow* frame : mdi->mdiArea()->subWindowList()) {
    ASSERT_NE(frame->systemMenu(), nullptr);
    for (QAction* a : frame->systemMenu()->actions()) {
      for (const QKeySequence& k : a->shortcuts()) {
        EXPECT_EQ(k, QKeySequence(Qt::CTRL | Qt::Key_F4))
            << frame->windowTitle().toStdString() << " " << a->text().toStdString() << " "
            << k.toString().toStdString();
      }
    }
  }
}

TEST_F(SheetList, F11HidesAndShowsTheList) {
  seed({kNifty});
  ASSERT_TRUE(start());
  QMdiSubWindow* sheetFrame = childFrame(sheetWindow("NIFTYJAN"));
  ASSERT_NE(sheetFrame, nullptr);
  // The height is read while the list is shown, because the sheet window's position is compared
  // with it before hiding and after showing again.
  const int listHeight = list().listHeight();
  ASSERT_GT(list().Form1_Height, 0);
  EXPECT_EQ(sheetFrame->y(), listHeight);

  releaseKey(&grid(), Qt::Key_F11);
  EXPECT_FALSE(list().listShown());
  // The sheet window moves up into the space the list gave free, and the main window shrinks by
  // the list's height. That difference is taken in twips and converted once, so rounding matches.
  EXPECT_EQ(sheetFrame->y(), 0);
  EXPECT_EQ(mdi->height(),
            twipsToPixelsY(Form1::kMainHeightTwips - list().Form1_Height, mdi.get()));

  // F12 while the list is hidden does nothing.
  std::optional<bool> toggle;
  list().LayoutF12(toggle);
  // An unset toggle must stay unset, not become false, since the two states are distinct to the
  // caller.
  EXPECT_FALSE(toggle.has_value());

  list().LayoutF11();
  EXPECT_TRUE(list().listShown());
  EXPECT_EQ(sheetFrame->y(), listHeight);
  EXPECT_EQ(mdi->height(), twipsToPixelsY(Form1::kMainHeightTwips, mdi.get()));
}

// F11 in a sheet window toggles the sheet list once per press, from a box or from the strike grid
// (the key travels on from the grid to the window, which must not take it again). On a maximised
// main window the list and the sheet windows move as ever and the main window stays maximised,
// at its size; F12 works from its height.
TEST_F(SheetList, F11InASheetWindowTogglesOnceFromABoxOrTheGridMaximisedOrNot) {
  seed({kNifty});
  ASSERT_TRUE(start());
  mdi->show();
  frmSheetList* w = sheetWindow("NIFTYJAN");
  ASSERT_NE(w, nullptr);
  QMdiSubWindow* frame = childFrame(w);
  const int listHeight = list().listHeight();
  for (const bool maximised : {false, true}) {
    if (maximised) {
      mdi->showMaximized();
    } else {
      mdi->showNormal();
    }
    settle();
    const QSize size = mdi->size();
    for (QWidget* focus : std::vector<QWidget*>{w->txtMarket, w->MSHFlexGrid1}) {
      SCOPED_TRACE((maximised ? "maximised, " : "normal, ") + focus->objectName().toStdString());
      for (const bool shown : {false, true, false, true}) {
        focus->setFocus();
        releaseKey(focus, Qt::Key_F11);
        settle();
        EXPECT_EQ(list().listShown(), shown);
        EXPECT_EQ(frame->y(), shown ? listHeight : 0);
        if (maximised) {
          EXPECT_TRUE(mdi->isMaximized());
          EXPECT_EQ(mdi->size(), size);
        } else {
          EXPECT_EQ(mdi->height(),
                    twipsToPixelsY(shown ? Form1::kMainHeightTwips
                                         : Form1::kMainHeightTwips - list().Form1_Height,
                                   mdi.get()));
        }
      }
    }
    if (maximised) {
      // The window's own toggle is True since F11 showed the list: the saved height, then nearly
      // the whole of the maximised main window.
      releaseKey(w->MSHFlexGrid1, Qt::Key_F12);
      EXPECT_EQ(list().listHeight(), listHeight);
      releaseKey(w->MSHFlexGrid1, Qt::Key_F12);
      EXPECT_EQ(list().listHeight(), mdi->height() - twipsToPixelsY(1000, &list()));
      EXPECT_TRUE(mdi->isMaximized());
      EXPECT_EQ(mdi->size(), size);
    }
  }
}

// With no sheet window open, hiding the list would leave nothing to show, so both the list and the
// main window's height must stay as they are.
TEST_F(SheetList, F11WithoutSheetWindowsDoesNothing) {
  ASSERT_TRUE(start());
  const int height = mdi->height();
  releaseKey(&grid(), Qt::Key_F11);
  EXPECT_TRUE(list().listShown());
  EXPECT_EQ(mdi->height(), height);
}

TEST_F(SheetList, F12SwitchesBetweenNearlyTheWholeWindowAndTheSavedHeight) {
  seed({kNifty});
  ASSERT_TRUE(start());
  const int saved = list().listHeight();
  EXPECT_EQ(saved, twipsToPixelsY(list().Form1_Height, &list()));
  releaseKey(&grid(), Qt::Key_F12);
  // The larger height is the main window's height less 1000 twips; the second F12 goes back to the
  // height saved in Form1_Height.
  EXPECT_EQ(list().listHeight(), mdi->height() - twipsToPixelsY(1000, &list()));
  releaseKey(&grid(), Qt::Key_F12);
  EXPECT_EQ(list().listHeight(), saved);

  // A sheet window's own toggle, through the main window: unset starts with the larger height.
  std::optional<bool> toggle;
  // The caller owns the toggle and passes it in to be updated, so each call below depends on the
  // value the previous one left.
  mdi->SwitchSheetListHeight(toggle);
  EXPECT_EQ(toggle, std::optional<bool>(true));
  EXPECT_EQ(list().listHeight(), mdi->height() - twipsToPixelsY(1000, &list()));
  // F11 from the sheet window: hidden (toggle False), shown again (toggle True), so the next F12
  // returns to the saved height.
  mdi->ToggleSheetList(1, toggle);
  EXPECT_EQ(toggle, std::optional<bool>(false));
  mdi->ToggleSheetList(1, toggle);
  EXPECT_EQ(toggle, std::optional<bool>(true));
  EXPECT_EQ(mdi->activeSheetWindow(), sheetWindow("NIFTYJAN"));
  mdi->SwitchSheetListHeight(toggle);
  EXPECT_EQ(list().listHeight(), saved);
}

TEST_F(SheetList, RefusesToCloseWhileSheetWindowsAreOpen) {
  seed({kNifty});
  ASSERT_TRUE(start());
  // close() returns false when the window refuses the close, so the answer itself is checked along
  // with the list still being shown.
  EXPECT_FALSE(list().subWindow()->close());
  EXPECT_TRUE(list().listShown());
  state().EXITAPPFLAG = true;
  childFrame(sheetWindow("NIFTYJAN"))->close();
  settle();
  // The exit flag is still set here, and the sheet window has been closed first.
  EXPECT_TRUE(list().subWindow()->close());
}

TEST_F(SheetList, TheWindowMenuListsTheChildWindows) {
  seed({kNifty, kInfy});
  ASSERT_TRUE(start());
  QMenu* windows = list().findChild<QMenu*>("mnuWindow");
  ASSERT_NE(windows, nullptr);
  // Qt emits this signal just before a menu opens. Emitting it by hand gets the entries filled in
  // without a popup on screen.
  emit windows->aboutToShow();
  QStringList titles;
  for (QAction* a : windows->actions()) titles << a->text();
  EXPECT_EQ(titles, (QStringList{"&1 Form1", "&2 NIFTYJAN", "&3 INFYFEB"}));
  // Actions count from 0 while the labels count from 1, so index 1 is the entry "&2 NIFTYJAN".
  windows->actions()[1]->trigger();
  EXPECT_EQ(mdi->activeSheetWindow(), sheetWindow("NIFTYJAN"));
}

}  // namespace
}  // namespace quillon::test
