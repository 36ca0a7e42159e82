#include "activateprevinstance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include "testdb.h"

namespace quillon {
namespace {

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

TEST(ActivatePrevInstance, ASecondCopyBringsTheFirstForward) {
  test::TempFolder folder;
  const QString name = QString::fromStdString(folder.file("channel"));
  InstanceChannel first(name);
  ASSERT_TRUE(first.claim());
  int requests = 0;
  QObject::connect(&first, &InstanceChannel::activationRequested, [&] { ++requests; });
  QWidget window;
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  first.setWindow(&window);

  InstanceChannel second(name);
  EXPECT_FALSE(second.claim());
  EXPECT_TRUE(ActivatePrevInstance(name));
  ASSERT_TRUE(waitFor([&] { return requests == 1; }));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());

  // A third copy finds it the same way; other talk on the channel changes nothing.
  EXPECT_TRUE(ActivatePrevInstance(name));
  ASSERT_TRUE(waitFor([&] { return requests == 2; }));
}

TEST(ActivatePrevInstance, WithNoRunningCopyStartUpGoesOn) {
  test::TempFolder folder;
  EXPECT_FALSE(ActivatePrevInstance(QString::fromStdString(folder.file("nobody")), 500));
}

TEST(ActivatePrevInstance, WhatACrashedCopyLeftBehindDoesNotStopTheNextStart) {
  test::TempFolder folder;
  const QString name = QString::fromStdString(folder.file("channel"));
  // A copy that took the lock and died without releasing it, and the channel file it left.
  const pid_t child = fork();
  if (child == 0) {
    QLockFile lock(name + ".lock");
    lock.tryLock(0);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(QFile::exists(name + ".lock"));
  QFile stale(name);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();

  InstanceChannel next(name);
  EXPECT_TRUE(next.claim());
  int requests = 0;
  QObject::connect(&next, &InstanceChannel::activationRequested, [&] { ++requests; });
  EXPECT_TRUE(ActivatePrevInstance(name));
  EXPECT_TRUE(waitFor([&] { return requests == 1; }));
}

TEST(ActivatePrevInstance, EachInstallationHasItsOwnChannel) {
  EXPECT_EQ(InstanceChannelName("/srv/a/QUILLON"), InstanceChannelName("/srv/a/QUILLON"));
  EXPECT_NE(InstanceChannelName("/srv/a/QUILLON"), InstanceChannelName("/srv/b/QUILLON"));
  // One installation reached through a symbolic link, or with a different spelling of its path,
  // is one installation with one channel.
  test::TempFolder folder;
  const std::string home = folder.file("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(home.c_str(), folder.file("link").c_str()), 0);
  EXPECT_EQ(InstanceChannelName(folder.file("link")), InstanceChannelName(home));
  EXPECT_EQ(InstanceChannelName(folder.path() + "/./home/"), InstanceChannelName(home));
}

TEST(ActivatePrevInstance, AChannelOthersCanReachIsNeverHandedOver) {
  // A listener planted in a folder that is not the user's alone (the shared temporary folder)
  // gets no request, and the copy that asked goes on starting.
  test::TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
  const QString name = QString::fromStdString(folder.file("quillon2007-planted"));
  QLocalServer planted;
  planted.setSocketOptions(QLocalServer::WorldAccessOption);
  ASSERT_TRUE(planted.listen(name));
  QByteArray received;
  QObject::connect(&planted, &QLocalServer::newConnection, [&] {
    QLocalSocket* peer = planted.nextPendingConnection();
    QObject::connect(peer, &QLocalSocket::readyRead,
                     [&received, peer] { received += peer->readAll(); });
  });
  EXPECT_FALSE(ActivatePrevInstance(name, 500));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(received.isEmpty()) << received.toStdString();
}

}  // namespace
}  // namespace quillon
