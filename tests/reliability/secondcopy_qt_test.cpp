// A second copy of the program, started while one runs on the same installation, hands over to
// the first and ends without touching the database: the database's folder sees no file opened,
// created, changed or removed while the second copy lives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <string>
#include <vector>

#include "database.h"

namespace quillon {
namespace {

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

// The events of a folder, by the names of the files they concern.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) {
      ::inotify_add_watch(fd_, folder.c_str(),
                          IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                              IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE);
    }
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  std::vector<std::string> drain() {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return names;
      for (ssize_t off = 0; off < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
        names.push_back((e->len ? std::string(e->name) : std::string("(folder)")) + " mask " +
                        std::to_string(e->mask));
        off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_ = -1;
};

TEST(SecondCopy, NeverTouchesTheFirstCopysDatabase) {
  QTemporaryDir home, runtime;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const std::string masters = home.filePath("Masters").toStdString();
  {
    // An installation that has been used: its database exists.
    Database db(masters + "/QUILLON2007.db", home.path().toStdString());
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUILLON_HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("QUILLON_DATABASE");
  env.remove("QUILLON_LOGFILE");
  auto start = [&](QProcess& p) {
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QUILLON_PROGRAM, {});
    return p.waitForStarted(10000);
  };
  QProcess first;
  ASSERT_TRUE(start(first));
  ASSERT_TRUE(waitFor(
      [&] {
        return !QDir(runtime.path()).entryList({"quillon2007-*.lock"}, QDir::Files).isEmpty();
      },
      20000));
  QThread::msleep(300);  // the first copy settles at its first window

  FolderWatch watch(masters);
  ASSERT_TRUE(watch.ok());
  watch.drain();
  QProcess second;
  ASSERT_TRUE(start(second));
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  QThread::msleep(100);
  const auto events = watch.drain();
  std::string list;
  for (const auto& e : events) list += " [" + e + "]";
  EXPECT_TRUE(events.empty()) << "the database's folder saw:" << list;
  EXPECT_EQ(first.state(), QProcess::Running);

  first.terminate();
  EXPECT_TRUE(first.waitForFinished(15000));
  // The watch does see a program that opens the database.
  watch.drain();
  { Database db(masters + "/QUILLON2007.db", home.path().toStdString()); }
  EXPECT_FALSE(watch.drain().empty());
}

}  // namespace
}  // namespace quillon
