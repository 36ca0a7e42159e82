#include <gtest/gtest.h>

#include <QApplication>

// The window tests run with one application object on the offscreen platform.
TEST(ShellTests, RunOnTheOffscreenPlatform) {
  ASSERT_NE(QApplication::instance(), nullptr);
  EXPECT_EQ(QApplication::platformName(), "offscreen");
}
