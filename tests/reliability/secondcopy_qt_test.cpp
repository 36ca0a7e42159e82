// A second copy of the program, started while one runs on the same installation, hands over to
// the first and ends without touching the database: the database's folder sees no file opened,
// created, changed or removed while the second copy lives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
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

// The program's environment on an installation and a runtime folder.
QProcessEnvironment programEnvironment(const QString& home, const QString& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QUILLON_HOME", home);
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("QUILLON_DATABASE");
  env.remove("QUILLON_LOGFILE");
  return env;
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::lstat(path.toLocal8Bit().constData(), &st) != 0) return 07777;
  return st.st_mode & 0777;
}

TEST(SecondCopy, ACopyStartedThroughALinkToTheInstallationHandsOverToo) {
  QTemporaryDir base, runtime;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString home = base.filePath("home");
  ASSERT_TRUE(QDir().mkdir(home));
  const QString link = base.filePath("link");
  ASSERT_TRUE(QFile::link(home, link));

  QProcess first;
  first.setProcessEnvironment(programEnvironment(home, runtime.path()));
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  first.start(QUILLON_PROGRAM, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(waitFor([&] { return QFile::exists(home + "/Masters/QUILLON2007.db.lock"); }, 20000));
  QThread::msleep(300);

  QProcess second;
  second.setProcessEnvironment(programEnvironment(link, runtime.path()));
  second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  second.start(QUILLON_PROGRAM, {});
  ASSERT_TRUE(second.waitForStarted(10000));
  const bool ended = second.waitForFinished(15000);
  if (!ended) second.kill(), second.waitForFinished(5000);
  EXPECT_TRUE(ended) << "a second copy runs on the same book";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  first.terminate();
  EXPECT_TRUE(first.waitForFinished(15000));
}

TEST(SecondCopy, LocksAndChannelAreTheUsersAloneWhenTheRuntimeFolderIsShared) {
  QTemporaryDir home, runtime;
  // A runtime folder everyone can write, and a lax umask.
  ASSERT_EQ(::chmod(runtime.path().toLocal8Bit().constData(), 01777), 0);
  QProcess first;
  first.setProcessEnvironment(programEnvironment(home.path(), runtime.path()));
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const mode_t old = ::umask(022);
  first.start(QUILLON_PROGRAM, {});
  ::umask(old);
  ASSERT_TRUE(first.waitForStarted(10000));
  const QString run = home.filePath("Run");
  ASSERT_TRUE(waitFor(
      [&] { return !QDir(run).entryList({"quillon2007-*.lock"}, QDir::Files).isEmpty(); }, 20000));
  ASSERT_TRUE(
      waitFor([&] { return QFile::exists(home.filePath("Masters/QUILLON2007.db.lock")); }, 20000));
  EXPECT_TRUE(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_EQ(modeOf(run), 0700u);
  for (const QString& f : QDir(run).entryList({"quillon2007-*.lock"}, QDir::Files)) {
    EXPECT_EQ(modeOf(run + "/" + f), 0600u) << f.toStdString();
  }
  EXPECT_EQ(modeOf(home.filePath("Masters/QUILLON2007.db.lock")), 0600u);
  first.terminate();
  EXPECT_TRUE(first.waitForFinished(15000));
}

// What a started program says on its standard error until `until` shows or it ends.
QByteArray saidUntil(QProcess& p, const QByteArray& until, int ms) {
  QByteArray said;
  waitFor(
      [&] {
        p.waitForReadyRead(50);
        said += p.readAllStandardError();
        return said.contains(until) || p.state() != QProcess::Running;
      },
      ms);
  return said;
}

TEST(SecondCopy, ASecondInstallationWhoseDatabaseIsALinkToTheFirstsIsRefused) {
  for (const bool hardLink : {false, true}) {
    QTemporaryDir base, runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString home = base.filePath("first");
    const std::string db = (home + "/Masters/QUILLON2007.db").toStdString();
    { Database created(db, home.toStdString()); }
    const QString other = base.filePath("second");
    ASSERT_TRUE(QDir().mkpath(other + "/Masters"));
    const QString linked = other + "/Masters/QUILLON2007.db";
    const std::string linkName = linked.toStdString();
    ASSERT_EQ(
        hardLink ? ::link(db.c_str(), linkName.c_str()) : ::symlink(db.c_str(), linkName.c_str()),
        0);

    QProcess first;
    first.setProcessEnvironment(programEnvironment(home, runtime.path()));
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QUILLON_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(waitFor(
        [&] {
          return !QDir(runtime.path())
                      .entryList({"quillon2007.book.*.lock"}, QDir::Files)
                      .isEmpty();
        },
        20000));
    struct stat before {};
    ASSERT_EQ(::stat(db.c_str(), &before), 0);

    QProcess second;
    second.setProcessEnvironment(programEnvironment(other, runtime.path()));
    second.start(QUILLON_PROGRAM, {});
    ASSERT_TRUE(second.waitForStarted(10000));
    const QByteArray said = saidUntil(second, "running already", 10000);
    EXPECT_TRUE(
        said.contains("QUILLON2007 is running already on the book " + linked.toUtf8() + "."))
        << (hardLink ? "hard link: " : "symbolic link: ") << said.toStdString();
    second.kill();
    second.waitForFinished(5000);
    // The first copy's book was left as it was.
    EXPECT_EQ(first.state(), QProcess::Running);
    struct stat after {};
    ASSERT_EQ(::stat(db.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(QFile::exists(linked + "-wal"));
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(15000));
  }
}

TEST(StartUp, ACopiedBookIsMadeTheOwnersAloneAndThatIsLoggedOnce) {
  QTemporaryDir base, runtime;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString home = base.filePath("home");
  const std::string db = (home + "/Masters/QUILLON2007.db").toStdString();
  { Database created(db, home.toStdString()); }
  // What a plain copy leaves.
  for (const auto& [path, mode] : {std::pair{home, 0755}, std::pair{home + "/Masters", 0755},
                                   std::pair{QString::fromStdString(db), 0644}}) {
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), static_cast<mode_t>(mode)), 0);
  }
  const QString log = home + "/LogQUILLON2007.txt";
  {
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(::chmod(log.toLocal8Bit().constData(), 0644), 0);
  const QByteArray said = "Made readable by its owner only : ";
  auto logged = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count(said) : 0;
  };
  for (int run = 1; run <= 2; ++run) {
    QProcess p;
    p.setProcessEnvironment(programEnvironment(home, runtime.path()));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QUILLON_PROGRAM, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(
        waitFor([&] { return QFile::exists(home + "/Masters/QUILLON2007.db.lock"); }, 20000));
    if (run == 1) {
      EXPECT_TRUE(waitFor([&] { return logged() == 1; }, 10000));
    }
    QThread::msleep(300);
    // The book's files only: the folders keep their modes.
    EXPECT_EQ(modeOf(home), 0755u);
    EXPECT_EQ(modeOf(home + "/Masters"), 0755u);
    EXPECT_EQ(modeOf(QString::fromStdString(db)), 0600u);
    EXPECT_EQ(modeOf(log), 0600u);
    // Said once, at the start that changed them.
    EXPECT_EQ(logged(), 1) << "run " << run;
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(15000));
  }
}

TEST(StartUp, ACalculatorAndOutputFolderPlantedByAnotherUserAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can start a child as another user";
  QTemporaryDir base, runtime;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_EQ(::chmod(base.path().toLocal8Bit().constData(), 0755), 0);
  const QString home = base.filePath("home");
  { Database created((home + "/Masters/QUILLON2007.db").toStdString(), home.toStdString()); }
  const std::string spanit = (home + "/spanit").toStdString();
  const std::string outputs = (home + "/Outputs").toStdString();
  // While the installation folder was open to all, another user planted both.
  ASSERT_EQ(::chmod(home.toLocal8Bit().constData(), 0777), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::umask(0);
    if (::setgid(4242) != 0 || ::setuid(4242) != 0) ::_exit(2);
    const int fd = ::open(spanit.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    if (fd < 0 || ::write(fd, "#!/bin/sh\n", 10) != 10) ::_exit(3);
    ::close(fd);
    ::_exit(::mkdir(outputs.c_str(), 0777) == 0 ? 0 : 4);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The fix the folder check asked for; the planted paths are refused one after the other.
  ASSERT_EQ(::chmod(home.toLocal8Bit().constData(), 0700), 0);
  for (const std::string& planted : {outputs, spanit}) {
    QProcess p;
    p.setProcessEnvironment(programEnvironment(home, runtime.path()));
    p.start(QUILLON_PROGRAM, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const QByteArray said = saidUntil(p, "again.", 10000);
    EXPECT_TRUE(said.contains(QByteArray::fromStdString(planted + " belongs to another user")))
        << said.toStdString();
    p.kill();
    p.waitForFinished(5000);
    // It stopped at its message, before the book's lock.
    EXPECT_FALSE(QFile::exists(home + "/Masters/QUILLON2007.db.lock"));
    std::filesystem::remove(planted);
  }
}

TEST(SecondCopy, AnInstallationOthersCanWriteIsRefused) {
  QTemporaryDir home, runtime;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_EQ(::chmod(home.path().toLocal8Bit().constData(), 0777), 0);
  QProcess p;
  p.setProcessEnvironment(programEnvironment(home.path(), runtime.path()));
  p.start(QUILLON_PROGRAM, {});
  ASSERT_TRUE(p.waitForStarted(10000));
  QByteArray said;
  waitFor(
      [&] {
        p.waitForReadyRead(50);
        said += p.readAllStandardError();
        return said.contains("other users") || p.state() != QProcess::Running;
      },
      20000);
  EXPECT_TRUE(said.contains(home.path().toUtf8())) << said.toStdString();
  EXPECT_TRUE(said.contains("can be changed by other users")) << said.toStdString();
  // It stops at its message: nothing of the book is made or opened.
  EXPECT_FALSE(QFile::exists(home.filePath("Masters")));
  p.kill();
  p.waitForFinished(5000);
}

}  // namespace
}  // namespace quillon
