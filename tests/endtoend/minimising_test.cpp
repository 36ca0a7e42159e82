// A window with a minimise button minimises alone: the main window stays on the screen, and
// when the main window is minimised and restored the windows the user put aside stay aside. What
// counts is what the window manager did (each window's WM_STATE and whether it can be seen), so
// the test runs only under a window manager (scripts/wm-tests.sh: openbox on a 1366x768 screen).
#include <QPointer>
#include <vector>

#include "frmreportviewer.h"
#include "screen.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

class Minimising : public TraderDay {
 protected:
  QWidget* reportViewer() {
    EXPECT_TRUE(launchers->show(WindowId::Reports));
    QWidget* reports = launchers->openWindow(WindowId::Reports);
    if (!reports) return nullptr;
    child<QPushButton>(reports, "Command1")->click();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<frmReportViewer*>(w) && w->isVisible()) return w;
    }
    return nullptr;
  }

  static bool awaitState(QWidget* w, const std::string& state) {
    return awaitWindows([w, &state] { return wmState(w->winId()) == state; });
  }
};

TEST_F(Minimising, AWindowWithAMinimiseButtonMinimisesAlone) {
  if (!underWindowManager()) GTEST_SKIP() << "what a window manager does";
  ASSERT_NO_FATAL_FAILURE(startWithRealBoxes());
  ASSERT_NO_FATAL_FAILURE(createNiftySheet());
  ASSERT_TRUE(awaitState(mdi.get(), "Normal"));

  struct Window {
    const char* name;
    std::function<QWidget*()> open;
  };
  const auto table = [this](WindowId id) {
    return [this, id]() -> QWidget* {
      EXPECT_TRUE(launchers->show(id));
      return launchers->openWindow(id);
    };
  };
  const std::vector<Window> windows = {
      {"new", table(WindowId::New)},
      {"track", table(WindowId::Track)},
      {"expense", table(WindowId::Expense)},
      {"simulation", table(WindowId::Simulation)},
      {"net-position", table(WindowId::NetPosition)},
      {"report-viewer", [this] { return reportViewer(); }},
  };
  std::vector<QPointer<QWidget>> aside;
  for (const Window& window : windows) {
    SCOPED_TRACE(window.name);
    ASSERT_NE(activate("NIFTYJAN"), nullptr);
    QPointer<QWidget> w = window.open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(minimises(w));
    ASSERT_NO_FATAL_FAILURE(expectAboveMainAndActive(w, mdi.get()));
    w->showMinimized();
    ASSERT_TRUE(awaitState(w, "Iconic")) << "not minimised: " << wmState(w->winId());
    EXPECT_EQ(wmState(mdi->winId()), "Normal");
    EXPECT_TRUE(viewable(mdi->winId())) << "the main window went with it";
    shootScreen(std::string("minimised-") + window.name);
    aside.push_back(w);
  }

  // The main window minimised and restored: what was put aside stays aside.
  mdi->showMinimized();
  ASSERT_TRUE(awaitState(mdi.get(), "Iconic"));
  // The program has seen its window go (the window system took its picture away) before it
  // brings it back, so that its restoring cannot cross the manager's minimising.
  EXPECT_TRUE(awaitWindows([this] { return !mdi->windowHandle()->isExposed(); }));
  mdi->showMaximized();
  ASSERT_TRUE(awaitState(mdi.get(), "Normal"))
      << "the main window is " << wmState(mdi->winId()) << ", states " << mdi->windowState();
  EXPECT_TRUE(awaitWindows([this] { return viewable(mdi->winId()); }));
  for (const QPointer<QWidget>& w : aside) {
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(wmState(w->winId()), "Iconic") << windowName(w) << " came back with the main window";
    EXPECT_FALSE(viewable(w->winId())) << windowName(w);
  }
  shootScreen("minimised-main-restored");
}

}  // namespace
}  // namespace quillon::endtoend
