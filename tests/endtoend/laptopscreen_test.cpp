// The trader's day on a laptop screen: the main window maximised, the windows the day opens over
// it stay above it and active, F11 in a sheet window's strike grid or box toggles the sheet list
// once per press and leaves the main window maximised, and Ctrl+W in the sheet list's grid locks
// the workstation, before the first sheet as with the day's sheets open.
//
// Offscreen the test checks what the program asks of the window system; under Xvfb with openbox
// at 1366x768 (as dialogfocus_test.cpp says) it checks what the window manager did, and
// QUILLON_SCREENSHOT_DIR names a folder for pictures of the screen.
#include <QTest>

#include "frmatonce.h"
#include "frmreportviewer.h"
#include "screen.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

class LaptopScreen : public TraderDay {
 protected:
  void maximise() {
    mdi->showMaximized();
    ASSERT_NO_FATAL_FAILURE(awaitMaximised(mdi.get()));
  }

  // Ctrl+W typed in the sheet list's grid: the lock, above the main window; the right password
  // lets the program go on.
  void lockFromTheSheetList(const std::string& picture) {
    Form1* list = mdi->sheetList();
    list->ShowAndFocus();
    mdi->activateWindow();
    ASSERT_NO_FATAL_FAILURE(awaitActive(mdi.get()));
    QTest::keyClick(&list->grid(), Qt::Key_W, Qt::ControlModifier);
    awaitWindows([this] { return launchers->openWindow(WindowId::Lock) != nullptr; });
    shootScreen(picture);
    EXPECT_TRUE(list->listShown());
    QWidget* lock = launchers->openWindow(WindowId::Lock);
    ASSERT_NE(lock, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectAboveMainAndActive(lock, mdi.get()));
    EXPECT_FALSE(mdi->isEnabled());
    typeInto(child<QLineEdit>(lock, "txtPassword"), kPassword);
    child<QPushButton>(lock, "cmdOK")->click();
    awaitWindows(
        [this] { return mdi->isEnabled() && launchers->openWindow(WindowId::Lock) == nullptr; });
    EXPECT_TRUE(mdi->isEnabled());
    EXPECT_EQ(launchers->openWindow(WindowId::Lock), nullptr);
  }

  // F11 pressed again and again in the strike grid and in the market box of `w`: each press
  // hides or shows the sheet list once, and the main window keeps its maximised size.
  void toggleTheSheetListWithF11(frmSheetList* w) {
    ASSERT_NE(w, nullptr);
    const QSize size = mdi->size();
    for (QWidget* focus : std::vector<QWidget*>{w->MSHFlexGrid1, w->txtMarket}) {
      SCOPED_TRACE(focus->objectName().toStdString());
      for (const bool shown : {false, true, false, true}) {
        focus->setFocus();
        pressKey(focus, Qt::Key_F11);
        // The sheet list goes or comes, and the sheet window's frame moves with it.
        awaitWindows([&] {
          return mdi->sheetList()->listShown() == shown &&
                 childFrame(w)->y() == (shown ? mdi->sheetList()->listHeight() : 0);
        });
        if (!shown) shootScreen("day-f11-" + focus->objectName().toStdString() + "-hidden");
        EXPECT_EQ(mdi->sheetList()->listShown(), shown);
        EXPECT_EQ(childFrame(w)->y(), shown ? mdi->sheetList()->listHeight() : 0);
        EXPECT_TRUE(mdi->isMaximized());
        EXPECT_EQ(mdi->size(), size);
      }
    }
  }

  // Trade Track from F5: the first listed trade deleted after Delete's two questions; the window
  // stays above the maximised main window and active.
  void deleteATradeInTheTrack(frmSheetList* w) {
    // The main window is the active one before the track opens, so that its activation cannot
    // come after the track's and raise it over the track.
    ASSERT_NO_FATAL_FAILURE(awaitActive(mdi.get()));
    w->txtMarket->setFocus();
    pressKey(w->txtMarket, Qt::Key_F5);
    awaitWindows([this] { return launchers->openWindow(WindowId::Track) != nullptr; });
    QWidget* track = launchers->openWindow(WindowId::Track);
    ASSERT_NE(track, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectAboveMainAndActive(track, mdi.get()));
    child<QPushButton>(track, "cmdOK")->click();
    settle();
    auto* grid = child<QTableView>(track, "FlexGridTrack");
    const int listed = grid->model()->rowCount();
    ASSERT_GT(listed, 0);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    app.boxes.clear();
    app.answers = {MsgAnswer::OK, MsgAnswer::Yes};
    child<QPushButton>(track, "cmdDelete")->click();
    awaitWindows([&] { return grid->model()->rowCount() == listed - 1; });
    shootScreen("day-track-after-delete");
    EXPECT_EQ(app.boxTexts(), (std::vector<std::string>{
                                  " Are U Sure", "Selected Record (Yes)\r\nViewed Records (No)"}));
    EXPECT_EQ(grid->model()->rowCount(), listed - 1);
    ASSERT_NO_FATAL_FAILURE(expectAboveMainAndActive(track, mdi.get()));
    track->close();
    settle();
  }

  // Load At Once from Ctrl+A and a report from F6: each above the main window and active.
  void openLoadAtOnceAndAReport(frmSheetList* w) {
    w->txtMarket->setFocus();
    ASSERT_NO_FATAL_FAILURE(awaitActive(mdi.get()));
    QTest::keyClick(w->txtMarket, Qt::Key_A, Qt::ControlModifier);
    awaitWindows([this] { return launchers->openWindow(WindowId::AtOnce) != nullptr; });
    QWidget* atOnce = launchers->openWindow(WindowId::AtOnce);
    ASSERT_NE(atOnce, nullptr);
    EXPECT_EQ(atOnce->windowTitle(), "File Path");
    ASSERT_NO_FATAL_FAILURE(expectAboveMainAndActive(atOnce, mdi.get()));
    atOnce->close();
    settle();

    activate(w->caption());
    ASSERT_NO_FATAL_FAILURE(awaitActive(mdi.get()));
    w->txtMarket->setFocus();
    pressKey(w->txtMarket, Qt::Key_F6);
    awaitWindows([this] { return launchers->openWindow(WindowId::Reports) != nullptr; });
    QWidget* reports = launchers->openWindow(WindowId::Reports);
    ASSERT_NE(reports, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectAboveMainAndActive(reports, mdi.get()));
    child<QPushButton>(reports, "Command1")->click();
    frmReportViewer* viewer = nullptr;
    awaitWindows([&] {
      for (QWidget* t : QApplication::topLevelWidgets()) {
        if (auto* v = qobject_cast<frmReportViewer*>(t); v && v->isVisible()) viewer = v;
      }
      return viewer != nullptr;
    });
    shootScreen("day-report-viewer");
    ASSERT_NE(viewer, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectAboveMainAndActive(viewer, mdi.get()));
    viewer->close();
    reports->close();
    settle();
  }
};

TEST_F(LaptopScreen, CtrlWInTheSheetListLocksBeforeTheFirstSheet) {
  startProgram();
  ASSERT_NO_FATAL_FAILURE(agree());
  ASSERT_NO_FATAL_FAILURE(logIn(true));
  maximise();
  ASSERT_EQ(state().registry.OpenSheetCount, 0);
  ASSERT_NO_FATAL_FAILURE(lockFromTheSheetList("day-lock-before-the-first-sheet"));
}

TEST_F(LaptopScreen, WindowsStayAboveTheMaximisedMainWindowAndKeysActOnce) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  maximise();
  frmSheetList* nifty = activate("NIFTYJAN");
  ASSERT_NE(nifty, nullptr);
  ASSERT_NO_FATAL_FAILURE(toggleTheSheetListWithF11(nifty));
  ASSERT_NO_FATAL_FAILURE(lockFromTheSheetList("day-lock-with-sheets"));
  nifty = activate("NIFTYJAN");
  ASSERT_NO_FATAL_FAILURE(deleteATradeInTheTrack(nifty));
  ASSERT_NO_FATAL_FAILURE(openLoadAtOnceAndAReport(activate("NIFTYJAN")));
  EXPECT_EQ(test::readFile(inst.logPath).find(": Error "), std::string::npos)
      << test::readFile(inst.logPath);
}

}  // namespace
}  // namespace quillon::endtoend
