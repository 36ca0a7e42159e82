// The reliability tests seen through the windows, on Qt's offscreen platform. Started with
// --signal-child it is the child process of the signal tests instead (see signalchild_qt.h).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "signalchild_qt.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--signal-child") == 0) {
    return quillon::reliability::RunSignalChild(argc, argv);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
