// The program's own message boxes over its dialogs, with the desktop's real message boxes: a
// dialog that shows a message keeps the focus and stays above the maximised main window after it,
// and a box is wide enough for its whole title.
//
// On the offscreen platform the test checks what the program asks of the window system. Under a
// real window manager it checks what the window manager did; QUILLON_SCREENSHOT_DIR names a folder
// for pictures of the screen while the box is up and after it has gone:
//   xvfb-run -a -s "-screen 0 1366x768x24" sh -c 'openbox & sleep 1; QT_QPA_PLATFORM=xcb
//     QUILLON_SCREENSHOT_DIR=/tmp/shots build/tests/endtoend_tests --gtest_filter=DialogFocus*'
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "screen.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

// What the next message box showed, seen while it was up.
struct SeenBox {
  QString text;
  QString title;
  QPointer<QWidget> owner;
  int width = 0;
};

// Answers the next message box with its default button once it is up, noting what it showed.
void answerNextBox(SeenBox& seen, const std::string& picture) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, &seen, picture] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    // The box is answered as the user answers it: once it is up and has the focus.
    awaitWindows([box] { return activeEverywhere(box); });
    seen.text = box->text();
    seen.title = box->windowTitle();
    seen.owner = box->parentWidget();
    seen.width = box->width();
    shootScreen(picture);
    box->defaultButton()->click();
  });
  poll->start();
}

class DialogFocus : public TraderDay {
 protected:
  // Opens a dialog, types `bad` into `box`, presses `button` and answers the message box.
  void refuse(WindowId id, const char* box, const char* bad, const char* button,
              const QString& message, const std::string& picture) {
    ASSERT_TRUE(launchers->show(id));
    QWidget* dialog = launchers->openWindow(id);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(awaitActive(dialog));
    typeInto(child<QLineEdit>(dialog, box), bad);
    SeenBox seen;
    answerNextBox(seen, picture + "-box");
    child<QPushButton>(dialog, button)->click();
    // The window manager's answer to the box's going is awaited; the check below is the app's.
    awaitWindows([dialog] { return activeEverywhere(dialog); });
    shootScreen(picture + "-after");

    EXPECT_EQ(seen.text, message);
    EXPECT_EQ(seen.owner, dialog) << "the box belongs to the dialog that asked";
    EXPECT_TRUE(dialog->isVisible());
    awaitWindows([&] { return QApplication::activeWindow() == dialog; });
    EXPECT_EQ(QApplication::activeWindow(), dialog) << "the dialog keeps the focus";
    // The title bar holds the whole title beside its buttons.
    const QFontMetrics metrics(QApplication::font());
    EXPECT_GT(seen.width, metrics.horizontalAdvance(seen.title) + 100) << seen.title.toStdString();
  }
};

TEST_F(DialogFocus, ADialogKeepsTheFocusAfterItsOwnMessage) {
  ASSERT_NO_FATAL_FAILURE(startWithRealBoxes());
  ASSERT_NO_FATAL_FAILURE(refuse(WindowId::New, "txtMiddle", "x", "cmdOK", "Middle! Invalid",
                                 "new-sheet-middle-invalid"));
  // A sheet for the strikes dialog, then its own refusal.
  frmNew* w = qobject_cast<frmNew*>(launchers->openWindow(WindowId::New));
  ASSERT_NE(w, nullptr);
  createSheet(w, "NIFTY", "3600", "4", "4", "50");
  awaitWindows([this] { return sheet("NIFTYJAN") != nullptr; });
  ASSERT_NE(sheet("NIFTYJAN"), nullptr);
  w->close();
  settle();
  ASSERT_NO_FATAL_FAILURE(refuse(WindowId::AddStrike, "txtStrikes", "0", "cmdAdd1",
                                 "Strikes! Invalid", "add-strike-strikes-invalid"));
}

}  // namespace
}  // namespace quillon::endtoend
