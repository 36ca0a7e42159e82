// The main window through its real widgets: start-up, the quit questions, the ways out, the menu
// bar that follows the active child, opening sheet windows and the recent-files list.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <filesystem>
#include <fstream>

#include "mdifixture.h"

namespace quillon::test {
namespace {

using Mdi = MdiFixture;

std::vector<std::string> menuTexts(QMenuBar* bar) {
  std::vector<std::string> t;
  for (QAction* a : bar->actions()) t.push_back(a->text().toStdString());
  return t;
}

TEST_F(Mdi, StartsOnAnEmptyDatabase) {
  ASSERT_TRUE(start());
  EXPECT_NE(logText().find("15/01/2007 10:30:00 : Tarnwell Application Started\r\n"),
            std::string::npos);
  EXPECT_TRUE(app.boxes.empty());
  EXPECT_EQ(state().registry.OpenSheetCount, 0);
  // Only the header row: the current cell is the "Sheet" header.
  EXPECT_EQ(grid().Rows(), 1);
  EXPECT_EQ(grid().Text(), "Sheet");
  EXPECT_EQ(grid().Cols(), 44);
  // The caption clock, the two panels, the rates, folders and patterns.
  EXPECT_EQ(mdi->windowTitle(), "Tarnwell : QUILLON2007 : 15/01/2007 : Monday");
  EXPECT_TRUE(mdi->statusPanel(1)->isVisibleTo(mdi.get()));
  EXPECT_TRUE(mdi->statusPanel(2)->isVisibleTo(mdi.get()));
  EXPECT_EQ(state().rates.varChgBASE, 100);
  EXPECT_EQ(state().varSettingPath1, inst.home + "/Trades/NSED/");
  EXPECT_EQ(state().varSettingFormat1, "mmdd");
  EXPECT_EQ(state().shortDateFormat, "dd/MM/yyyy");
  // The online switches of the seed settings are off.
  EXPECT_FALSE(mdi->tmrOnlineLoad().isActive());
  EXPECT_FALSE(mdi->tmrOnlinePrice().isActive());
  EXPECT_TRUE(mdi->tmrClock().isActive());
  EXPECT_EQ(mdi->tmrSheetList().interval(), 60000);
  EXPECT_EQ(mdi->height(), twipsToPixelsY(frmMDI::kHeightTwips, mdi.get()));
}

TEST_F(Mdi, StartUpOpensOneWindowPerSheetBelowTheList) {
  seed({kNifty, kInfy});
  ASSERT_TRUE(start());
  EXPECT_EQ(state().registry.OpenSheetCount, 2);
  frmSheetList* nifty = sheetWindow("NIFTYJAN");
  frmSheetList* infy = sheetWindow("INFYFEB");
  ASSERT_NE(nifty, nullptr);
  ASSERT_NE(infy, nullptr);
  // Both at the left edge, just below the sheet list.
  for (QWidget* w : {static_cast<QWidget*>(nifty), static_cast<QWidget*>(infy)}) {
    QMdiSubWindow* frame = childFrame(w);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->x(), 0);
    EXPECT_EQ(frame->y(), list().listHeight());
  }
  // The working copies were built from the saved tables.
  EXPECT_EQ(rows("TempSheetList"), 2);
  EXPECT_EQ(rows("TempSheets"), 4);
  EXPECT_EQ(rows("TempTrack"), 2);
  // The current cell is where it was before the windows were opened.
  EXPECT_EQ(grid().Row(), 1);
  EXPECT_EQ(grid().Col(), 0);

  // File, New while the selected sheet's window is open: nothing.
  selectSheet("INFYFEB");
  mdi->findChild<QAction*>("mnuFileNew")->trigger();
  EXPECT_EQ(state().registry.OpenSheetCount, 2);
  EXPECT_EQ(state().registry.lastSlot(), 2);
}

TEST_F(Mdi, AFailedStartIsLoggedAndShown) {
  // A database file that is no database: the failure comes before the log is configured, so
  // the line goes to Log.txt in the installation folder.
  std::filesystem::create_directories(inst.home + "/Masters");
  std::ofstream(inst.databasePath) << "this is not a database file, only some text in its place";
  EXPECT_FALSE(start());
  const std::string fallback = readFile(inst.home + "/Log.txt");
  EXPECT_NE(fallback.find(" in MDILOAD\r\n"), std::string::npos) << fallback;
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_NE(app.boxes[0].text.find("in MDILOAD"), std::string::npos);
  EXPECT_EQ(fallback.substr(0, fallback.size() - 2), app.boxes[0].text);
  EXPECT_FALSE(mdi->isVisible());
}

TEST_F(Mdi, AFailedSheetListLoadIsLoggedAndShown) {
  {
    Database db(inst.databasePath, inst.home);
    db.exec("DROP TABLE [Track]");
  }
  EXPECT_FALSE(start());
  const std::string log = logText();
  EXPECT_NE(log.find(" : Tarnwell Application Started"), std::string::npos);
  EXPECT_NE(log.find("in FORM1LOAD"), std::string::npos) << log;
  EXPECT_EQ(log.find("MDILOAD"), std::string::npos);
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_NE(app.boxes[0].text.find("in FORM1LOAD"), std::string::npos);
}

TEST_F(Mdi, AreUSureNoChangesNothing) {
  seed({kNifty});
  ASSERT_TRUE(start());
  mdi->tmrOnlineLoad().start();
  mdi->tmrOnlinePrice().start();
  app.answers = {MsgAnswer::No};
  mdi->QuitApplication();
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].text, "Are U Sure?");
  EXPECT_EQ(app.boxes[0].title, "Quit Tarnwell?");
  EXPECT_EQ(app.boxes[0].buttons, MsgButtons::YesNo);
  EXPECT_FALSE(state().EXITAPPFLAG);
  EXPECT_TRUE(mdi->tmrOnlineLoad().isActive());
  EXPECT_TRUE(mdi->tmrOnlinePrice().isActive());
  EXPECT_EQ(state().registry.OpenSheetCount, 1);
  EXPECT_NE(sheetWindow("NIFTYJAN"), nullptr);
  EXPECT_TRUE(mdi->isVisible());
  EXPECT_EQ(ended, 0);
}

TEST_F(Mdi, SaveAllSheetsNoLeavesTheSavedTablesUntouched) {
  seed({kNifty, kInfy});
  ASSERT_TRUE(start());
  state().db.exec("UPDATE [TempSheetList] SET [Market] = 4000");
  state().db.exec("DELETE FROM [TempTrack]");
  mdi->tmrOnlineLoad().start();
  app.answers = {MsgAnswer::Yes, MsgAnswer::No};
  mdi->QuitApplication();
  settle();
  ASSERT_EQ(app.boxes.size(), 2u);
  EXPECT_EQ(app.boxes[1].text, "Save All Sheets ?");
  EXPECT_EQ(app.boxes[1].title, "Before Quit");
  EXPECT_TRUE(state().EXITAPPFLAG);
  EXPECT_FALSE(mdi->tmrOnlineLoad().isActive());
  EXPECT_FALSE(mdi->tmrOnlinePrice().isActive());
  EXPECT_EQ(number("SELECT [Market] FROM [SheetList] WHERE [Sheet] = 'NIFTYJAN'"), 3500);
  EXPECT_EQ(rows("Track"), 2);
  EXPECT_EQ(logText().find("All Sheets Saved Successfully"), std::string::npos);
  // Every window closed and counted out; the program ended.
  EXPECT_EQ(state().registry.OpenSheetCount, 0);
  EXPECT_TRUE(state().registry.isFree(1));
  EXPECT_TRUE(state().registry.isFree(2));
  EXPECT_FALSE(mdi->isVisible());
  EXPECT_EQ(ended, 1);
}

TEST_F(Mdi, SaveAllSheetsYesSavesThenEnds) {
  seed({kNifty});
  ASSERT_TRUE(start());
  state().db.exec("UPDATE [TempSheetList] SET [Market] = 4000");
  app.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
  mdi->QuitApplication();
  EXPECT_EQ(number("SELECT [Market] FROM [SheetList]"), 4000);
  EXPECT_NE(logText().find(" : All Sheets Saved Successfully"), std::string::npos);
  EXPECT_EQ(ended, 1);
}

TEST_F(Mdi, AFailedSaveAtQuitKeepsTheProgramOpen) {
  seed({kNifty});
  ASSERT_TRUE(start());
  mdi->tmrOnlinePrice().start();
  // A trade to save, so that the save reaches the refused table.
  state().db.exec(
      "INSERT INTO [TempTrack] VALUES ('15/01/2007', 'FUT', 0, 50, 4000, 7, '7', "
      "'15/01/2007 10:00:00', 20070115, 0, 'NIFTYJAN')");
  state().db.exec(
      "CREATE TRIGGER [refuse] BEFORE INSERT ON [Track] BEGIN SELECT RAISE(ABORT, 'disk full'); "
      "END");
  app.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
  mdi->QuitApplication();
  ASSERT_EQ(app.boxes.size(), 3u);
  EXPECT_NE(app.boxes[2].text.find("Save Failed!"), std::string::npos);
  EXPECT_NE(logText().find("in MDISAVEFORM"), std::string::npos);
  EXPECT_FALSE(state().EXITAPPFLAG);
  EXPECT_TRUE(mdi->tmrOnlinePrice().isActive());
  EXPECT_EQ(state().registry.OpenSheetCount, 1);
  EXPECT_EQ(rows("SheetList"), 1);
  EXPECT_EQ(ended, 0);
}

TEST_F(Mdi, ClosingTheMainWindowWaitsForTheSheetWindows) {
  seed({kNifty});
  ASSERT_TRUE(start());
  EXPECT_FALSE(mdi->close());
  settle();
  EXPECT_TRUE(mdi->isVisible());
  EXPECT_NE(sheetWindow("NIFTYJAN"), nullptr);
  EXPECT_EQ(state().registry.OpenSheetCount, 1);
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(app.boxes.empty());
}

TEST_F(Mdi, ClosingTheMainWindowWithoutSheetsEndsWithoutSaving) {
  ASSERT_TRUE(start());
  state().db.exec("INSERT INTO [TempTrack] ([Sheet]) VALUES ('X')");
  EXPECT_TRUE(mdi->close());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(rows("Track"), 0);
  EXPECT_TRUE(app.boxes.empty());
}

TEST_F(Mdi, FileExitEndsAtOnce) {
  seed({kNifty});
  ASSERT_TRUE(start());
  mdi->findChild<QAction*>("mnuFileExit")->trigger();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(app.boxes.empty());
  EXPECT_FALSE(state().EXITAPPFLAG);
  EXPECT_EQ(logText().find("All Sheets Saved"), std::string::npos);
}

TEST_F(Mdi, TheMenuBarFollowsTheActiveChild) {
  seed({kNifty});
  ASSERT_TRUE(start());
  QMenuBar* bar = mdi->menuBar();
  frmSheetList* sheet = sheetWindow("NIFTYJAN");
  ASSERT_NE(sheet, nullptr);

  mdi->mdiArea()->setActiveSubWindow(childFrame(sheet));
  ASSERT_EQ(mdi->activeSheetWindow(), sheet);
  std::vector<std::string> expected;
  for (QMenu* m : sheet->menus()) expected.push_back(m->menuAction()->text().toStdString());
  if (expected.empty()) {
    for (QAction* a : mdi->ownMenuActions()) expected.push_back(a->text().toStdString());
  }
  EXPECT_EQ(menuTexts(bar), expected);

  mdi->mdiArea()->setActiveSubWindow(list().subWindow());
  EXPECT_EQ(mdi->activeSheetWindow(), nullptr);
  EXPECT_EQ(menuTexts(bar), (std::vector<std::string>{"&New", "&Open", "&Delete", "&Backup/Restore",
                                                      "&Window", "&About"}));

  // With every child window closed the main window's own menu is back.
  state().EXITAPPFLAG = true;
  childFrame(sheet)->close();
  list().subWindow()->close();
  settle();
  EXPECT_EQ(menuTexts(bar), (std::vector<std::string>{"&File", "&Options", "&About"}));
}

TEST_F(Mdi, TheTimedLoadActsOnlyWhileASheetWindowIsTheApplicationsActiveWindow) {
  seed({kNifty});
  ASSERT_TRUE(start());
  frmSheetList* sheet = sheetWindow("NIFTYJAN");
  ASSERT_NE(sheet, nullptr);
  mdi->show();
  mdi->mdiArea()->setActiveSubWindow(childFrame(sheet));
  mdi->activateWindow();
  settle();
  ASSERT_EQ(QApplication::activeWindow(), mdi.get());
  mdi->tmrOnlineLoad().start();
  // The load of an online sheet looks for the day's file and says when it finds none: that is
  // how a test sees it run.
  auto loadRan = [this] {
    const bool ran = app.status[1].find("File Not Found") != std::string::npos;
    app.status.clear();
    return ran;
  };

  // The sheet window is the application's active window: the load runs.
  EXPECT_EQ(mdi->applicationSheetWindow(), sheet);
  mdi->tmrOnlineLoad_Timer();
  EXPECT_TRUE(loadRan());

  // A dialog of the program is the active window: no load, and the price feed's test says no
  // too. The menus' active child is still the sheet window.
  QDialog dialog(mdi.get());
  dialog.setWindowTitle("Manual Trade");
  dialog.show();
  dialog.activateWindow();
  settle();
  ASSERT_EQ(QApplication::activeWindow(), &dialog);
  EXPECT_EQ(mdi->activeSheetWindow(), sheet);
  EXPECT_EQ(mdi->applicationSheetWindow(), nullptr);
  mdi->tmrOnlineLoad_Timer();
  EXPECT_FALSE(loadRan());
  dialog.close();
  mdi->activateWindow();
  settle();

  // The sheet list is the active child: no load either.
  mdi->mdiArea()->setActiveSubWindow(list().subWindow());
  settle();
  EXPECT_EQ(mdi->applicationSheetWindow(), nullptr);
  mdi->tmrOnlineLoad_Timer();
  EXPECT_FALSE(loadRan());
  EXPECT_EQ(logText().find("TMRONLINELOAD"), std::string::npos);
}

TEST_F(Mdi, RecentFilesComeFromTheSettingsStore) {
  seed({kNifty});
  ASSERT_TRUE(start());
  const std::string file = folder.file("notes.txt");
  std::ofstream(file) << "x";
  QSettings store(QString::fromStdString(folder.file("recent.ini")), QSettings::IniFormat);

  // Nothing stored: the items stay hidden.
  mdi->LoadRecentFilesMenu(store);
  for (int i = 0; i <= 5; ++i) EXPECT_FALSE(mdi->recentFileItem(i)->isVisible());

  store.beginGroup("Recent Files");
  store.setValue("RecentFile1", QString::fromStdString(file));
  store.setValue("RecentFile2", "/no/such/file & more.txt");
  store.endGroup();
  mdi->LoadRecentFilesMenu(store);
  EXPECT_TRUE(mdi->recentFileItem(0)->isVisible());
  EXPECT_TRUE(mdi->recentFileItem(0)->isSeparator());
  EXPECT_EQ(mdi->recentFileItem(1)->text().toStdString(), file);
  EXPECT_EQ(mdi->recentFileItem(2)->text(), "/no/such/file && more.txt");
  EXPECT_TRUE(mdi->recentFileItem(2)->isVisible());
  EXPECT_FALSE(mdi->recentFileItem(3)->isVisible());

  mdi->OpenRecentFile("/no/such/file & more.txt");
  ASSERT_EQ(app.boxes.size(), 1u);
  EXPECT_EQ(app.boxes[0].text, "Can't open file: /no/such/file & more.txt");
  EXPECT_EQ(state().registry.OpenSheetCount, 1);

  // A file that opens: a window for the selected sheet, whether or not it has one.
  mdi->OpenRecentFile(QString::fromStdString(file));
  EXPECT_EQ(state().registry.OpenSheetCount, 2);
  EXPECT_FALSE(app.pointerBusy);
}

TEST_F(Mdi, OptionsToolbarFlipsItsCheckMark) {
  ASSERT_TRUE(start());
  QAction* toolbar = mdi->findChild<QAction*>("mnuOptionsToolbar");
  ASSERT_NE(toolbar, nullptr);
  EXPECT_FALSE(toolbar->isChecked());
  toolbar->trigger();
  EXPECT_TRUE(toolbar->isChecked());
  toolbar->trigger();
  EXPECT_FALSE(toolbar->isChecked());
}

TEST_F(Mdi, AboutShowsTheAboutBox) {
  ASSERT_TRUE(start());
  mdi->findChild<QAction*>("mnuAbout")->trigger();
  EXPECT_EQ(launchers.shown, std::vector<WindowId>{WindowId::About});
}

}  // namespace
}  // namespace quillon::test
