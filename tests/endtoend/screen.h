#pragma once

// Waiting for a real window manager and pictures of the whole screen, for the end-to-end tests
// that also run under Xvfb with openbox (QT_QPA_PLATFORM=xcb).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <cstdlib>
#include <string>

namespace quillon::endtoend {

// Lets the window system and its window manager catch up.
inline void waitForWindows(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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

}  // namespace quillon::endtoend
