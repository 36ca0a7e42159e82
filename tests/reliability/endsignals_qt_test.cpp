// SIGTERM, SIGHUP and SIGINT end the program at once from wherever events are being pumped: the
// SPAN run's wait, a message box, a DoEvents loop and the main loop, each with a unit of work
// open. The child is the program's main window with its launchers and signal handling
// (signalchild_qt.h): it must end with status 0 within moments, its calculator gone with the
// child the calculator left in the background, the unit rolled back and the database closed (no
// write-ahead log left beside it).
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <string>

#include "childprocess.h"

namespace quillon::reliability {
namespace {

namespace fs = std::filesystem;

// Whether the child has ended, without reaping it.
bool ended(pid_t pid, int withinMs) {
  QElapsedTimer t;
  t.start();
  do {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    QThread::msleep(20);
  } while (t.elapsed() < withinMs);
  return false;
}

// Whether a process that is no child of ours ends within the time: gone, or a zombie.
bool processEnds(pid_t pid, int withinMs) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    const size_t name = stat.rfind(')');
    if (name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] == 'Z' ||
        stat[name + 2] == 'X') {
      return true;
    }
    if (t.elapsed() > withinMs) return false;
    QThread::msleep(20);
  }
}

pid_t readPid(const std::string& path) {
  std::ifstream in(path);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

TEST(EndOnSignals, EndAtOnceWhereverEventsArePumped) {
  const struct {
    const char* way;
    int signal;
  } cases[] = {
      {"span", SIGTERM}, {"span", SIGHUP},     {"span", SIGINT},
      {"box", SIGTERM},  {"doevents", SIGHUP}, {"main", SIGINT},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.way) + " " + strsignal(c.signal);
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    const std::string pidFile = home + "/calculator.pid";
    const std::string childFile = home + "/child.pid";
    // A calculator that never ends by itself, with a child of its own in the background.
    {
      std::ofstream(home + "/spanit")
          << "#!/bin/sh\nsleep 600 &\necho $! > \"" << childFile << "\"\necho $$ > \"" << pidFile
          << "\"\nwhile :; do sleep 0.05; done\n";
      fs::permissions(home + "/spanit", fs::perms::owner_all);
      std::ofstream(home + "/nsccl.s.spn") << "CC,NIFTY,4000,400,20,4,20\n";
    }
    ChildProcess child({SelfExecutable(), "--signal-child", c.way, home});
    ASSERT_EQ(child.readLine(30000), "pumping") << name;
    if (std::string(c.way) == "span") {
      QElapsedTimer t;
      t.start();
      while (readPid(pidFile) == 0 && t.elapsed() < 20000) QThread::msleep(20);
      ASSERT_NE(readPid(pidFile), 0) << name;
    } else {
      QThread::msleep(300);  // well inside the box or the loop
    }
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    child.kill(c.signal);
    // It never says that its way of pumping returned.
    EXPECT_EQ(child.readLine(5000), "") << name;
    if (!ended(child.pid(), 5000)) {
      ADD_FAILURE() << name << ": still running 10 s after the signal";
      child.kill(SIGKILL);
    }
    const int status = child.wait();
    EXPECT_LT(sinceSignal.elapsed(), 5000) << name;
    ASSERT_TRUE(WIFEXITED(status)) << name << " ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << name;
    if (std::string(c.way) == "span") {
      EXPECT_NE(::kill(readPid(pidFile), 0), 0) << name << ": the calculator still runs";
      ::kill(readPid(pidFile), SIGKILL);
      // Its child too: killed with it (a zombie until something reaps it counts as ended).
      const pid_t calculatorsChild = readPid(childFile);
      ASSERT_NE(calculatorsChild, 0) << name;
      if (!processEnds(calculatorsChild, 20000)) {
        ADD_FAILURE() << name << ": the calculator's child still runs";
        ::kill(calculatorsChild, SIGKILL);
      }
    }
    const std::string database = home + "/Masters/QUILLON2007.db";
    EXPECT_FALSE(fs::exists(database + "-wal")) << name << ": the database was not closed";
    SQLite::Database db(database, SQLite::OPEN_READONLY);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok") << name;
    EXPECT_EQ(
        db.execAndGet("SELECT COUNT(*) FROM [ScriptMaster] WHERE [Symbol] = 'UNFINISHED'").getInt(),
        0)
        << name;
  }
}

}  // namespace
}  // namespace quillon::reliability
