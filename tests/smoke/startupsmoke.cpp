// Starts the real program offscreen on a temporary installation and checks its single-instance
// rule from the outside: a second copy hands over to the first and ends at once, nothing opens
// the database before the disclaimer is accepted, a copy ends cleanly on SIGTERM and SIGHUP, and
// what a killed copy leaves behind does not fool the next start.
#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(50);
  }
  return true;
}

// The running copy's channel: the socket beside its lock in the runtime folder.
QString channelPath(const QString& runtime) {
  const QStringList locks = QDir(runtime).entryList({"quillon2007-*.lock"}, QDir::Files);
  if (locks.isEmpty()) return {};
  QString channel = QDir(runtime).filePath(locks.first());
  channel.chop(5);
  return channel;
}

bool channelOpen(const QString& runtime) {
  const QString channel = channelPath(runtime);
  return !channel.isEmpty() && QFile::exists(channel);
}

// The channel's file (its inode and change time), empty for none: a copy that opens its channel
// anew makes another file.
std::string channelFile(const QString& runtime) {
  const QString channel = channelPath(runtime);
  struct stat st {};
  if (channel.isEmpty() || ::lstat(channel.toLocal8Bit().constData(), &st) != 0) return {};
  return std::to_string(st.st_ino) + "@" + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec);
}

bool endsWith(QProcess& p, int code, int ms) {
  return p.waitForFinished(ms) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == code;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: startup_smoke <quillon2007 executable>\n");
    return 2;
  }
  const QString program = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir home, runtime;
  QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A folder that does not exist yet, so that the program creates it.
  const QString installation = home.filePath("QUILLON");
  env.insert("QUILLON_HOME", installation);
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("QUILLON_DATABASE");
  env.remove("QUILLON_LOGFILE");
  auto start = [&](QProcess& p) {
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, {});
    return p.waitForStarted(10000);
  };

  QProcess first;
  check(start(first), "the program starts");
  check(waitFor([&] { return channelOpen(runtime.path()); }, 20000),
        "the first copy opens its single-instance channel");
  check(first.state() == QProcess::Running, "the first copy waits at its disclaimer");
  const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  check(QFile::permissions(installation) ==
            (ownerOnly | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
        "the installation folder it created is the owner's alone");
  check((QFile::permissions(installation + "/Outputs") &
         ~(ownerOnly | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) ==
            QFileDevice::Permissions(),
        "so is its Outputs folder");
  check(waitFor(
            [&] {
              return QFile::exists(installation + "/spanit") &&
                     (QFile::permissions(installation + "/spanit") & QFile::ExeOwner);
            },
            20000),
        "it placed the stand-in SPAN calculator shipped beside it as spanit");

  QProcess second;
  check(start(second), "a second copy starts");
  check(endsWith(second, 0, 15000), "the second copy hands over and ends");
  check(first.state() == QProcess::Running, "the first copy runs on");
  check(!QFile::exists(installation + "/Masters/QUILLON2007.db"),
        "no copy opened the database before the disclaimer was accepted");

  first.terminate();
  check(endsWith(first, 0, 15000), "the first copy ends cleanly on SIGTERM");

  QProcess killed;
  check(start(killed), "another copy starts");
  check(waitFor([&] { return channelOpen(runtime.path()); }, 20000), "it opens its channel");
  killed.kill();
  killed.waitForFinished(10000);

  const std::string left = channelFile(runtime.path());
  QProcess next;
  check(start(next), "the next copy starts after a killed one");
  check(waitFor(
            [&] {
              const std::string now = channelFile(runtime.path());
              return next.state() == QProcess::Running && !now.empty() && now != left;
            },
            20000),
        "it takes over the channel the killed copy left");
  QProcess handover;
  check(start(handover) && endsWith(handover, 0, 15000), "a later copy hands over to it");
  // The session ending (the terminal's hang-up) ends it as SIGTERM does.
  ::kill(static_cast<pid_t>(next.processId()), SIGHUP);
  check(endsWith(next, 0, 15000), "it ends cleanly on SIGHUP");

  return failures == 0 ? 0 : 1;
}
