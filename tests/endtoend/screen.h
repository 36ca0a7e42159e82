#pragma once

// Waiting for a real window manager and pictures of the whole screen, for the end-to-end tests
// that also run under Xvfb with openbox (QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QTest>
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
  // The windows that the window manager has just uncovered paint themselves first, and its
  // animations end.
  waitForWindows(400);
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

// The X11 window the window manager has made the active one (_NET_ACTIVE_WINDOW), 0 for none.
inline WId activeWindowId() {
  QProcess xprop;
  xprop.start("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
  xprop.waitForFinished();
  static const QRegularExpression hex("0x[0-9a-fA-F]+");
  const auto m = hex.match(QString::fromLocal8Bit(xprop.readAllStandardOutput()));
  return m.hasMatch() ? static_cast<WId>(m.captured().toULongLong(nullptr, 16)) : 0;
}

// The state the window manager gave an X11 window (its WM_STATE): "Normal", "Iconic", or empty
// while it manages none.
inline std::string wmState(WId window) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window), "WM_STATE"});
  xprop.waitForFinished();
  static const QRegularExpression state("window state: (\\w+)");
  const auto m = state.match(QString::fromLocal8Bit(xprop.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toStdString() : std::string();
}

// Whether an X11 window and all its ancestors are mapped, so that it can be seen.
inline bool viewable(WId window) {
  QProcess xwininfo;
  xwininfo.start("xwininfo", {"-id", QString::number(window)});
  xwininfo.waitForFinished();
  return QString::fromLocal8Bit(xwininfo.readAllStandardOutput()).contains("IsViewable");
}

// Whether the window manager shows an X11 window maximised both ways (its _NET_WM_STATE).
inline bool wmMaximised(WId window) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window), "_NET_WM_STATE"});
  xprop.waitForFinished();
  const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
  return out.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
         out.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// The size the X server gives an X11 window, empty when it has none.
inline QSize xSize(WId window) {
  QProcess xwininfo;
  xwininfo.start("xwininfo", {"-id", QString::number(window)});
  xwininfo.waitForFinished();
  const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
  static const QRegularExpression width("Width: (\\d+)");
  static const QRegularExpression height("Height: (\\d+)");
  const auto w = width.match(out);
  const auto h = height.match(out);
  return w.hasMatch() && h.hasMatch() ? QSize(w.captured(1).toInt(), h.captured(1).toInt())
                                      : QSize();
}

// `w` has the size the window system gave it: under a window manager the widget has caught up
// with the size the manager configured.
inline bool sizeSettled(const QWidget* w) {
  return !underWindowManager() || xSize(w->winId()) == w->size();
}

inline std::string windowName(const QWidget* w) {
  return w ? w->objectName().toStdString() : std::string("none");
}

// Awaits `w` as the application's active window, and under a window manager as the manager's
// active window too.
inline void awaitActive(QWidget* w) {
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(awaitWindows([w] { return QApplication::activeWindow() == w; }))
      << "active: " << windowName(QApplication::activeWindow()) << ", not " << windowName(w);
  if (!underWindowManager()) return;
  EXPECT_TRUE(awaitWindows([w] { return activeWindowId() == w->winId(); }))
      << "the window manager's active window is not " << windowName(w);
}

// Whether `w` is the application's active window and, under a window manager, the manager's
// active window too.
inline bool activeEverywhere(const QWidget* w) {
  if (QApplication::activeWindow() != w) return false;
  return !underWindowManager() || activeWindowId() == w->winId();
}

// Awaits `w` maximised: the window manager has maximised it and the widget has its new size.
inline void awaitMaximised(QWidget* w) {
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(awaitWindows([w] {
    return w->isMaximized() && (!underWindowManager() || wmMaximised(w->winId())) && sizeSettled(w);
  })) << windowName(w)
      << " not maximised";
}

// Awaits `w` shown at its normal size (no longer maximised) at `size`, asking for that size
// once the window manager has restored it.
inline void awaitNormalSize(QWidget* w, const QSize& size) {
  ASSERT_NE(w, nullptr);
  w->showNormal();
  // The manager restores the size from before it maximised the window: that comes first, so
  // that it cannot undo the size asked for.
  EXPECT_TRUE(awaitWindows([w] {
    return !w->isMaximized() && (!underWindowManager() || !wmMaximised(w->winId())) &&
           sizeSettled(w);
  })) << windowName(w)
      << " still maximised";
  w->resize(size);
  EXPECT_TRUE(awaitWindows([w, size] { return w->size() == size && sizeSettled(w); }))
      << windowName(w) << " is " << w->width() << "x" << w->height() << ", not " << size.width()
      << "x" << size.height();
}

// Types a key as the user does, into the window that has the focus, and tells whether it reached
// one of `w`'s widgets.
inline bool keyReaches(QWidget* w) {
  struct Seen : QObject {
    QPointer<QWidget> receiver;
    bool eventFilter(QObject* watched, QEvent* event) override {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (event->type() == QEvent::KeyPress && widget && !receiver &&
          static_cast<QKeyEvent*>(event)->key() == Qt::Key_F24) {
        receiver = widget;
      }
      return false;
    }
  } seen;
  QWindow* focus = QGuiApplication::focusWindow();
  if (!focus) return false;
  qApp->installEventFilter(&seen);
  QTest::keyClick(focus, Qt::Key_F24);
  qApp->removeEventFilter(&seen);
  return seen.receiver && seen.receiver->window() == w;
}

// A window with a minimise button is a window of its own to the window manager; one without is
// kept above its owner.
inline bool minimises(const QWidget* w) {
  return w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

// `w` is shown above the main window and the active window, and a key typed reaches it. A window
// without a minimise button is transient for the main window. Offscreen that is what the program
// asks of the window system; under a window manager it is what the manager did, and `w` is above
// the main window in the stacking order.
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
  ASSERT_NO_FATAL_FAILURE(awaitActive(w));
  EXPECT_TRUE(keyReaches(w)) << "a key typed misses " << windowName(w);
  ASSERT_NE(w->windowHandle(), nullptr);
  if (!minimises(w)) {
    // Transient for the main window, and of a kind that the window system is told so.
    EXPECT_EQ(w->windowHandle()->transientParent(), main->windowHandle());
    const Qt::WindowType type = w->windowHandle()->type();
    EXPECT_TRUE(type == Qt::Dialog || type == Qt::Tool) << "window type " << type;
  }
  if (!underWindowManager()) return;
  if (!minimises(w)) {
    EXPECT_EQ(transientFor(w->winId()), main->winId());
  }
  const std::vector<WId> order = stackingOrder();
  const auto self = std::find(order.begin(), order.end(), w->winId());
  const auto below = std::find(order.begin(), order.end(), main->winId());
  ASSERT_NE(self, order.end());
  ASSERT_NE(below, order.end());
  EXPECT_GT(self - order.begin(), below - order.begin()) << "below the main window";
}

}  // namespace quillon::endtoend
