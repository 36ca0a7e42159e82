// A second copy of the program, started while one runs on the same installation, hands over to
// the first and ends without touching the database: the database's folder sees no file opened,
// created, changed or removed while the second copy lives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "database.h"

namespace quillon {
namespace {

// Tests `done` before looking at the clock, so a condition that already holds returns true at
// once. The clock is read only between two calls, so a slow `done` can run past `ms`.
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
  // Non-blocking mode is what lets drain() end on an empty queue instead of hanging. The
  // close-on-exec flag keeps the descriptor out of the program copies started while the watch
  // lives. If inotify gives no descriptor, fd_ stays -1 and ok() is false.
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
  // Empties the queue as it reads, so a second call returns only what happened since the first.
  // The tests use this to discard events they do not want to count.
  std::vector<std::string> drain() {
    std::vector<std::string> names;
    // The kernel hands over whole events only, packed one after another. The buffer is aligned
    // because its bytes are read in place as inotify_event.
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return names;
      for (ssize_t off = 0; off < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
        // An event on the folder itself has len 0 and carries no name to read.
        names.push_back((e->len ? std::string(e->name) : std::string("(folder)")) + " mask " +
                        std::to_string(e->mask));
        // len counts the zero bytes that pad the name. "QUILLON2007.db" has 14 characters and
        // takes 16 bytes, so with the 16-byte header the next event starts 32 bytes on.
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
  // The calculator is placed after the channel, the lock and the privacy step: the first copy
  // has done all it does in the database's folder before its first window.
  ASSERT_TRUE(waitFor([&] { return QFile::exists(home.filePath("spanit")); }, 20000));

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

// Looks at a link itself, not its target. A path that cannot be read gives 07777, which no masked
// mode can equal, so a missing file fails the comparisons with 0600 and 0700.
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
  // Placed after the channel is claimed and the book held.
  ASSERT_TRUE(waitFor([&] { return QFile::exists(home + "/spanit"); }, 20000));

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
  // The child inherits the umask when it starts. Under 022 a plainly created file would be 0644
  // and a folder 0755, so the 0600 and 0700 expected below must come from the program itself. The
  // old value is put back straight after the start because it belongs to the whole test process.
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

// The program started with fork and exec on an environment of its own, its standard error read
// through a pipe: usable in a child process of the test, where no Qt object may run.
class Started {
 public:
  explicit Started(const std::vector<std::string>& env) {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err[1], 2);
      std::vector<char*> envp;
      for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(QUILLON_PROGRAM), nullptr};
      ::execve(QUILLON_PROGRAM, argv, envp.data());
      ::_exit(127);
    }
    ::close(err[1]);
    err_ = err[0];
  }
  ~Started() {
    if (running()) ::kill(pid_, SIGKILL);
    if (pid_ > 0 && !ended_) ::waitpid(pid_, nullptr, 0);
    if (err_ >= 0) ::close(err_);
  }
  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0 || ended_) return false;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }
  // What it said on its standard error until `until` shows, it ends or 20 s pass.
  std::string saidUntil(const std::string& until) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (said_.find(until) == std::string::npos && std::chrono::steady_clock::now() < giveUp) {
      pollfd p{err_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(err_, buf, sizeof buf);
      if (n <= 0) break;  // it ended
      said_.append(buf, static_cast<size_t>(n));
    }
    return said_;
  }
  // Ends it as a signal does and waits for the end.
  void end() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ended_ = true;
  }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  bool ended_ = false;
  std::string said_;
};

// True when process `pid` holds an exclusive flock on the file `path` leads to.
bool holdsFileLock(pid_t pid, const std::string& path) {
  struct stat want {};
  if (::stat(path.c_str(), &want) != 0) return false;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(proc + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    struct stat st {};
    if (::stat(it->path().c_str(), &st) != 0 || st.st_dev != want.st_dev ||
        st.st_ino != want.st_ino) {
      continue;
    }
    std::ifstream info(proc + "/fdinfo/" + it->path().filename().string());
    for (std::string line; std::getline(info, line);) {
      if (line.rfind("lock:", 0) == 0 && line.find("FLOCK") != std::string::npos &&
          line.find("WRITE") != std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

// The environment of a copy of the program on `home`'s default installation, with the runtime
// folder `runtime` (none when empty).
std::vector<std::string> homeEnvironment(const std::string& home, const std::string& runtime) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "HOME" || name == "XDG_RUNTIME_DIR" || name == "QUILLON_HOME" ||
        name == "QUILLON_DATABASE" || name == "QUILLON_LOGFILE" || name == "QT_QPA_PLATFORM") {
      continue;
    }
    env.push_back(entry);
  }
  env.push_back("HOME=" + home);
  if (!runtime.empty()) env.push_back("XDG_RUNTIME_DIR=" + runtime);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

// What another user left at the name in /tmp that the book's lock once used.
enum class Planted { Folder, Link, File };

// Plants `what` at /tmp/quillon2007-<uid> as the user 4242. Empty when done, else what failed.
std::string plantAsAnotherUser(Planted what) {
  const std::string name = "/tmp/quillon2007-" + std::to_string(::geteuid());
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(4242) != 0 || ::setuid(4242) != 0) ::_exit(2);
    int rc = -1;
    if (what == Planted::Folder) rc = ::mkdir(name.c_str(), 0700);
    if (what == Planted::Link) rc = ::symlink("/tmp/theirs", name.c_str());
    if (what == Planted::File) rc = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ::_exit(rc >= 0 ? 0 : 3);
  }
  int status = -1;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "cannot plant " + name + " as another user (" + std::to_string(status) + ")";
  }
  return {};
}

// A first copy on a book in `base`, with the runtime folder private or unset, then a second copy
// on another home and another runtime folder whose database is a symbolic link, then one whose
// database is a hard link to the first's. What went wrong, or nothing.
std::string secondCopiesOnLinksAreRefused(const std::string& base, bool runtimePrivate) {
  std::string problems;
  const std::string installation = "/.local/share/Tarnwell/QUILLON/Masters/QUILLON2007.db";
  const std::string firstHome = base + "/first/.local/share/Tarnwell/QUILLON";
  const std::string db = base + "/first" + installation;
  { Database created(db, firstHome); }
  auto privateFolder = [&](const std::string& name) {
    const std::string folder = base + "/" + name;
    ::mkdir(folder.c_str(), 0700);
    return folder;
  };
  Started first(homeEnvironment(base + "/first", runtimePrivate ? privateFolder("run1") : ""));
  // It has started once it has placed the SPAN calculator in its installation folder, the step
  // after the book's lock.
  const std::string placed = firstHome + "/spanit";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(placed) && first.running() &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!std::filesystem::exists(placed)) {
    return "the first copy did not start: " + first.saidUntil("again.");
  }
  if (!holdsFileLock(first.pid(), db)) problems += "the first copy holds no lock on its database; ";
  struct stat before {};
  ::stat(db.c_str(), &before);
  for (const bool hardLink : {false, true}) {
    const std::string home = base + (hardLink ? "/hard" : "/symbolic");
    const std::string linked = home + installation;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(linked).parent_path(), ec);
    if ((hardLink ? ::link(db.c_str(), linked.c_str()) : ::symlink(db.c_str(), linked.c_str())) !=
        0) {
      return "cannot link " + linked;
    }
    Started second(homeEnvironment(home, privateFolder(hardLink ? "run3" : "run2")));
    const std::string said = second.saidUntil("running already");
    const char* kind = hardLink ? "hard link: " : "symbolic link: ";
    if (said.find("QUILLON2007 is running already on the book " + linked + ".") ==
        std::string::npos) {
      problems += std::string(kind) + "the second copy said [" + said + "]" +
                  (second.running() ? " and runs on the book; " : "; ");
    }
    // It stopped before it opened the book.
    if (std::filesystem::exists(linked + "-wal")) problems += std::string(kind) + "opened; ";
    if (!first.running()) problems += std::string(kind) + "the first copy ended; ";
  }
  struct stat after {};
  ::stat(db.c_str(), &after);
  if (after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
      after.st_mtim.tv_nsec != before.st_mtim.tv_nsec) {
    problems += "the first copy's book was changed; ";
  }
  first.end();
  return problems;
}

// The folder right below /tmp that holds the program (a checkout in /tmp); empty when the
// program lies elsewhere.
std::string programsFolderInTmp() {
  const std::string program = QUILLON_PROGRAM;
  if (program.rfind("/tmp/", 0) != 0) return {};
  return program.substr(0, program.find('/', 5));
}

// Covers /tmp with an empty tmpfs in this process's own mount namespace. A folder of /tmp that
// holds the program is mounted again at its place, so that the program can still be started.
bool mountPrivateTmp() {
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return false;
  }
  // Opened in the new namespace: a bind mount takes its source from the caller's own.
  const std::string keep = programsFolderInTmp();
  const int kept = keep.empty() ? -1 : ::open(keep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (!keep.empty() && kept < 0) return false;
  if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) return false;
  if (kept < 0) return true;
  const std::string source = "/proc/self/fd/" + std::to_string(kept);
  return ::mkdir(keep.c_str(), 0755) == 0 &&
         ::mount(source.c_str(), keep.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

// Runs `scenario` in a child process with a /tmp of its own (a private mount namespace, an empty
// tmpfs on /tmp), so that what it plants there no other process of the machine sees. What it
// returned, or why it could not run (then `ran` is false).
std::string inPrivateTmp(const std::function<std::string()>& scenario, bool& ran) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return ran = false, "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string result;
    int code = 0;
    if (!mountPrivateTmp()) {
      result = std::string("no private /tmp (") + std::strerror(errno) + ")";
      code = 1;
    } else {
      result = scenario();
    }
    for (size_t done = 0; done < result.size();) {
      const ssize_t n = ::write(out[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(code);
  }
  ::close(out[1]);
  std::string result;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) result.append(buf, n);
  ::close(out[0]);
  int status = -1;
  ::waitpid(child, &status, 0);
  ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!WIFEXITED(status))
    result += " (the scenario ended by signal " + std::to_string(status) + ")";
  return result;
}

TEST(SecondCopy, ASecondInstallationWhoseDatabaseIsALinkToTheFirstsIsRefused) {
  // With the runtime folder private, and unset (after su, in a plain terminal).
  for (const bool runtimePrivate : {true, false}) {
    QTemporaryDir base;
    const std::string problems =
        secondCopiesOnLinksAreRefused(base.path().toStdString(), runtimePrivate);
    EXPECT_TRUE(problems.empty()) << (runtimePrivate ? "runtime folder private: "
                                                     : "no runtime folder: ")
                                  << problems;
  }
}

TEST(StartUp, WhateverAnotherUserLeftInTmpTheBookIsHeldByItsFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can start a child as another user";
  // Another user's folder, link or file at the name in /tmp that the book's lock once used, with
  // the runtime folder private or unset: the first copy starts and a second copy that reaches its
  // database file by another name is refused. Each row has a /tmp of its own.
  struct Row {
    Planted planted;
    bool runtimePrivate;
    const char* what;
  };
  const Row rows[] = {
      {Planted::Folder, true, "another user's folder, runtime folder private"},
      {Planted::Folder, false, "another user's folder, no runtime folder"},
      {Planted::Link, true, "another user's link, runtime folder private"},
      {Planted::Link, false, "another user's link, no runtime folder"},
      {Planted::File, true, "another user's file, runtime folder private"},
      {Planted::File, false, "another user's file, no runtime folder"},
  };
  for (const Row& row : rows) {
    bool ran = false;
    const std::string result = inPrivateTmp(
        [&row]() -> std::string {
          if (std::string why = plantAsAnotherUser(row.planted); !why.empty()) return why;
          char base[] = "/tmp/quillon-test-XXXXXX";
          if (!::mkdtemp(base)) return "no temporary folder";
          return secondCopiesOnLinksAreRefused(base, row.runtimePrivate);
        },
        ran);
    if (!ran && result.rfind("no private /tmp", 0) == 0) GTEST_SKIP() << result;
    EXPECT_TRUE(ran && result.empty()) << row.what << ": " << result;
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
  const QByteArray said = " : Made readable by its owner only : ";
  auto logged = [&] {
    QFile f(log);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count(said) : 0;
  };
  // The calculator is placed right after the privacy step: its arrival says the step is over.
  const QString placed = home + "/spanit";
  for (int run = 1; run <= 2; ++run) {
    QFile::remove(placed);
    QProcess p;
    p.setProcessEnvironment(programEnvironment(home, runtime.path()));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QUILLON_PROGRAM, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(placed); }, 20000)) << "run " << run;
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
  // The error channel is not forwarded here, unlike in the other tests, because the test reads the
  // message itself.
  p.start(QUILLON_PROGRAM, {});
  ASSERT_TRUE(p.waitForStarted(10000));
  QByteArray said;
  // The result is not needed: the wait ends at the message, at the program's end or after 20
  // seconds, and the expectations below judge the text gathered.
  waitFor(
      [&] {
        p.waitForReadyRead(50);
        // Each read takes the bytes out of the channel, so pieces of a message that arrives in
        // parts are joined.
        said += p.readAllStandardError();
        return said.contains("other users") || p.state() != QProcess::Running;
      },
      20000);
  EXPECT_TRUE(said.contains(home.path().toUtf8())) << said.toStdString();
  EXPECT_TRUE(said.contains("can be changed by other users")) << said.toStdString();
  // It stops at its message: nothing of the book is made or opened.
  EXPECT_FALSE(QFile::exists(home.filePath("Masters")));
  // The program may still be running after its message, so it is ended by force.
  p.kill();
  p.waitForFinished(5000);
}

}  // namespace
}  // namespace quillon
