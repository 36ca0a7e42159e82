// The sheet windows of the trader's day fit their frames: at the main window's starting size and
// in a main window maximised on a 1366x768 screen, every box of a sheet window is inside the
// window and the window inside the main window's area (nothing is cut off, nothing scrolls), the
// sheet box shows the longest keys whole, the grid's headings are not cut short, and every sheet
// window is as wide as the first.
//
// QUILLON_SCREENSHOT_DIR names a folder for pictures of the screen in each state (run the test
// under Xvfb with a window manager, as dialogfocus_test.cpp says).
#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>

#include "screen.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

class SheetWindowFit : public TraderDay {
 protected:
  // Everything the user reads of `w` is inside it, and `w`'s frame as wide as the main window's
  // area; `scrolls` says whether the area may scroll down to the frame's lower part.
  void expectFits(frmSheetList* w, const std::string& state, bool scrolls) {
    SCOPED_TRACE(state + " " + w->caption());
    QMdiSubWindow* frame = childFrame(w);
    ASSERT_NE(frame, nullptr);
    const QRect area = mdi->mdiArea()->viewport()->rect();
    const QRect f = frame->geometry();
    const std::string sizes = "frame " + std::to_string(f.width()) + "x" +
                              std::to_string(f.height()) + " at " + std::to_string(f.y()) + " in " +
                              std::to_string(area.width()) + "x" + std::to_string(area.height()) +
                              ", the window needs at least " +
                              std::to_string(w->minimumSizeHint().width()) + "x" +
                              std::to_string(w->minimumSizeHint().height());
    EXPECT_GE(f.left(), area.left()) << sizes;
    EXPECT_LE(f.right(), area.right()) << sizes;
    if (!scrolls) {
      EXPECT_TRUE(area.contains(f)) << sizes;
      EXPECT_FALSE(mdi->mdiArea()->verticalScrollBar()->isVisible()) << sizes;
    }
    EXPECT_FALSE(mdi->mdiArea()->horizontalScrollBar()->isVisible()) << sizes;
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->isVisible()) continue;
      if (!qobject_cast<QLineEdit*>(c) && !qobject_cast<QGroupBox*>(c) &&
          !qobject_cast<QListView*>(c) && !qobject_cast<QTableView*>(c) &&
          !qobject_cast<QCheckBox*>(c)) {
        continue;
      }
      const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
      EXPECT_TRUE(w->rect().contains(r))
          << c->objectName().toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
          << "x" << r.height() << " in " << w->width() << "x" << w->height();
    }
    // The sheet box holds a long key whole (the text, its margins and the frame).
    QLineEdit* key = child<QLineEdit>(w, "txtSymbol");
    ASSERT_NE(key, nullptr);
    EXPECT_GE(key->width(), key->fontMetrics().horizontalAdvance("RELIANCEDEC") + 2 * 2 + 2 * 2);
    // Every heading of the strike grid is as wide as its text needs.
    QHeaderView* heads = child<QTableView>(w, "MSHFlexGrid1")->horizontalHeader();
    for (int c = 0; c < heads->count(); ++c) {
      if (heads->isSectionHidden(c)) continue;
      const QString title = heads->model()->headerData(c, Qt::Horizontal).toString();
      EXPECT_GE(heads->sectionSize(c), heads->sectionSizeHint(c)) << title.toStdString();
    }
  }

  void expectAllFit(const std::string& state, bool scrolls) {
    frmSheetList* nifty = sheet("NIFTYJAN");
    frmSheetList* reliance = sheet("RELIANCEJAN");
    ASSERT_NE(nifty, nullptr);
    ASSERT_NE(reliance, nullptr);
    expectFits(nifty, state, scrolls);
    expectFits(reliance, state, scrolls);
    EXPECT_EQ(childFrame(reliance)->width(), childFrame(nifty)->width()) << state;
  }
};

TEST_F(SheetWindowFit, AtTheStartingSizeAndOnA1366x768Screen) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  // The starting size: below the sheet list the area may scroll down, but nothing is cut off.
  ASSERT_NO_FATAL_FAILURE(
      awaitNormalSize(mdi.get(), QSize(twipsToPixelsX(frmMDI::kWidthTwips, mdi.get()),
                                       twipsToPixelsY(frmMDI::kHeightTwips, mdi.get()))));
  settle();
  activate("RELIANCEJAN");
  shootScreen("sheet-window-starting-size");
  expectAllFit("starting size", true);

  // Maximised on a 1366x768 screen (the client area a window manager leaves below its title
  // bar): the windows opened at the starting size widen with it and fit without scrolling.
  mdi->resize(1366, 768 - 24);
  EXPECT_TRUE(awaitWindows(
      [this] { return mdi->size() == QSize(1366, 768 - 24) && sizeSettled(mdi.get()); }));
  settle();
  activate("NIFTYJAN");
  shootScreen("sheet-window-1366x768");
  expectAllFit("1366x768", false);

  // A window opened now is as wide as the others.
  ASSERT_TRUE(launchers->show(WindowId::New));
  settle();
  auto* create = qobject_cast<frmNew*>(launchers->openWindow(WindowId::New));
  ASSERT_NE(create, nullptr);
  createSheet(create, "INFY", "1200", "2", "2", "30");
  create->close();
  settle();
  awaitWindows([this] { return sheet("INFYJAN") != nullptr; });
  ASSERT_NE(sheet("INFYJAN"), nullptr);
  EXPECT_EQ(childFrame(sheet("INFYJAN"))->width(), childFrame(sheet("NIFTYJAN"))->width());

  // The sheet window maximised in the main window.
  activate("NIFTYJAN");
  QMdiSubWindow* maximised = childFrame(sheet("NIFTYJAN"));
  maximised->showMaximized();
  awaitWindows([&] {
    return maximised->isMaximized() && maximised->size() == mdi->mdiArea()->viewport()->size();
  });
  settle();
  shootScreen("sheet-window-maximised");
  expectFits(sheet("NIFTYJAN"), "maximised", false);
}

}  // namespace
}  // namespace quillon::endtoend
