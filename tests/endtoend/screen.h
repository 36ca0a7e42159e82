#pragma once

// Waiting for a real window manager and pictures of the whole screen, for the end-to-end tests
// that also run under Xvfb with openbox (QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace quillon::endtoend {

// Lets the window system and its window manager catch up.
inline void waitForWindows(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Lets events run until `done` holds: true then, false when it still does not after `ms`, a
// bound for a very busy machine, never a wait that a check relies on.
template <typename F>
bool awaitWindows(F done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Saves the screen as `name`.png in $QUILLON_SCREENSHOT_DIR when that names a folder.
inline void shootScreen(const std::string& name) {
  const char* dir = std::getenv("QUILLON_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->grabWindow(0).save(QString::fromLocal8Bit(dir) + "/" +
                                         QString::fromStdString(name) + ".png"));
}

inline bool underWindowManager() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The X11 windows of the screen from the bottom to the top, as the window manager stacks them.
inline std::vector<WId> stackingOrder() {
  QProcess xprop;
  xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  xprop.waitForFinished();
  std::vector<WId> ids;
  const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
  static const QRegularExpression hex("0x[0-9a-fA-F]+");
  for (auto it = hex.globalMatch(out); it.hasNext();) {
    ids.push_back(static_cast<WId>(it.next().captured().toULongLong(nullptr, 16)));
  }
  return ids;
}

// The window that an X11 window is transient for, 0 for none.
inline WId transientFor(WId window) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window), "WM_TRANSIENT_FOR"});
  xprop.waitForFinished();
  static const QRegularExpression hex("0x[0-9a-fA-F]+");
  const auto m = hex.match(QString::fromLocal8Bit(xprop.readAllStandardOutput()));
  return m.hasMatch() ? static_cast<WId>(m.captured().toULongLong(nullptr, 16)) : 0;
}

// `w` is shown, transient for the main window and the active window. Offscreen that is what the
// program asks of the window system; under a window manager it is what the manager did, and `w`
// is above the main window in the stacking order.
inline void expectAboveMainAndActive(QWidget* w, QWidget* main) {
  ASSERT_NE(w, nullptr);
  ASSERT_NE(main, nullptr);
  // The window system and its manager answer in their own time: their answer is awaited.
  awaitWindows([&] {
    if (QApplication::activeWindow() != w) return false;
    if (!underWindowManager()) return true;
    const std::vector<WId> order = stackingOrder();
    const auto self = std::find(order.begin(), order.end(), w->winId());
    const auto below = std::find(order.begin(), order.end(), main->winId());
    return self != order.end() && below != order.end() && self > below;
  });
  EXPECT_TRUE(w->isVisible());
  QWidget* active = QApplication::activeWindow();
  EXPECT_EQ(active, w) << "active: "
                       << (active ? active->objectName().toStdString() : std::string("none"));
  ASSERT_NE(w->windowHandle(), nullptr);
  // Transient for the main window, and of a kind that the window system is told so.
  EXPECT_EQ(w->windowHandle()->transientParent(), main->windowHandle());
  const Qt::WindowType type = w->windowHandle()->type();
  EXPECT_TRUE(type == Qt::Dialog || type == Qt::Tool) << "window type " << type;
  if (!underWindowManager()) return;
  EXPECT_EQ(transientFor(w->winId()), main->winId());
  const std::vector<WId> order = stackingOrder();
  const auto self = std::find(order.begin(), order.end(), w->winId());
  const auto below = std::find(order.begin(), order.end(), main->winId());
  ASSERT_NE(self, order.end());
  ASSERT_NE(below, order.end());
  EXPECT_GT(self - order.begin(), below - order.begin()) << "below the main window";
}

}  // namespace quillon::endtoend
