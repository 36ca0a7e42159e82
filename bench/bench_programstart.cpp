// The real program's start, offscreen, in a process of its own: from the process's start to the
// main window shown, with a trade book of 1,000,000 saved trades in 20 sheets and 1,000 trades the
// last session added and did not save. The process builds what app/main.cpp builds; the disclaimer
// is agreed to and the login answered as the end-to-end test answers them. The password check
// (Argon2id) is timed apart and left out of the figure, so that it shows what the book costs; the
// process's peak resident memory is measured by its parent. The start runs once by the change
// record and once with the record forgotten (full copies), each in a fresh process.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "applaunchers.h"
#include "benchbook.h"
#include "clslog.h"
#include "database.h"
#include "frmlogin.h"
#include "frmmdi.h"
#include "frmsplash.h"
#include "installation.h"
#include "metrics.h"
#include "qtappport.h"
#include "saving.h"
#include "silentport.h"
#include "startuproad.h"
#include "userpasswords.h"
#include "windowbenchmain.h"
#include "workingcopies.h"
#include "yearbook.h"

extern char** environ;

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

constexpr int kTrades = 1000000;
constexpr const char* kUser = "TRADER";
constexpr const char* kPassword = "Nifty#2007";

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Seconds since this process started, from its start time in /proc.
double secondsSinceProcessStart() {
  FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char buf[4096];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // Field 22, after the command name in parentheses.
  const char* p = std::strrchr(buf, ')');
  if (!p) return -1;
  int field = 2;
  for (++p; *p && field < 22; ++p) {
    if (*p == ' ') ++field;
  }
  const double startTicks = std::strtod(p, nullptr);
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const double now = static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) * 1e-9;
  return now - startTicks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void pressReturn(QWidget* target) {
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &up);
}

// The measured process: the program's start, answered; prints "shown PROCESS_S PASSWORD_S".
int runProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("QUILLON2007");
  app.setQuitOnLastWindowClosed(false);
  const Installation inst = Installation::fromEnvironment();
  clsLog startLog(inst.home);
  startLog.FileName(inst.logPath);
  QtAppPort port;
  AppWindowLaunchers launchers;
  std::unique_ptr<frmMDI> mdi;
  Clock::time_point returnPressed{};
  double password = -1;
  StartupRoad road(inst, port, startLog, [&](const std::string& userName) {
    password = secondsSince(returnPressed);
    mdi = std::make_unique<frmMDI>(inst, launchers);
    mdi->setUserName(userName);
    if (!mdi->Load()) return false;
    launchers.attach(mdi->context());
    return true;
  });
  QObject::connect(&road, &StartupRoad::finished, &app, [](int) { std::_Exit(3); });
  road.start();
  QTimer::singleShot(0, [&] {
    frmSplash* splash = road.splash();
    if (!splash) std::_Exit(4);
    splash->Option1->click();
    splash->Command1->click();
    QTimer::singleShot(0, [&] {
      frmLogin* login = road.login();
      if (!login) std::_Exit(5);
      login->txtUserName->setText(kUser);
      login->txtPassword->setText(kPassword);
      login->txtPassword->setFocus();
      returnPressed = Clock::now();
      pressReturn(login->txtPassword);
      // The main window is shown once its load has ended and its first paint is through.
      QApplication::processEvents();
      if (!mdi || !mdi->isVisible()) std::_Exit(6);
      std::printf("shown %.6f %.6f\n", secondsSinceProcessStart(), password);
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
  return app.exec();
}

// A book of 1,000,000 saved trades in 20 sheets, 1,000 unsaved trades in the working copies, and
// the user of the login.
void writeBook(const std::string& folder, int trades = kTrades) {
  bench::writeSavedYear(folder, Installation::inFolder(folder).databasePath, trades,
                        [](Database& db) { UserPasswords(db).CreateFirstUser(kUser, kPassword); });
}

struct Start {
  double toShown = -1;   // process start to the main window shown, seconds
  double password = -1;  // of which the password check
  double peakMb = -1;
};

Start startProgram(const std::string& self, const std::string& folder) {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env = {"QUILLON_HOME=" + folder, "QT_QPA_PLATFORM=offscreen",
                                  "XDG_RUNTIME_DIR=" + folder + "/runtime"};
  std::filesystem::create_directories(folder + "/runtime");
  std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "QUILLON_", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
        std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) {
      envp.push_back(*e);
    }
  }
  envp.push_back(nullptr);
  std::string run = "--run-program";
  char* args[] = {const_cast<char*>(self.c_str()), run.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Start s;
  if (rc != 0) {
    ::close(out[0]);
    return s;
  }
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const size_t at = text.find("shown ");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos) {
    std::sscanf(text.c_str() + at, "shown %lf %lf", &s.toShown, &s.password);
    s.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  return s;
}

std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

void BM_ProgramStart1M(benchmark::State& st) {
  const auto written = bench::writtenByChild([](const std::string& f) { writeBook(f); });
  if (!written) {
    st.SkipWithError("the trade book could not be written");
    return;
  }
  const std::string& folder = *written;
  const Installation inst = Installation::inFolder(folder);
  const std::string self = selfPath();
  const bench::LogWatch log(inst.logPath);
  Start changed, full;
  for (auto _ : st) {
    // By the record: the last session's 1,000 unsaved trades go, row by row.
    changed = startProgram(self, folder);
    {
      // The same start by full copies.
      Database db(inst.databasePath, folder);
      ForgetChanges(db);
    }
    full = startProgram(self, folder);
    {
      // The next round starts again with 1,000 trades added since the last save.
      Database db(inst.databasePath, folder);
      bench::addDaysTrades(db, "15/01/2007", 20000000);
    }
  }
  const std::string logged = log.firstError();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (changed.toShown < 0 || full.toShown < 0) {
    st.SkipWithError("the program did not reach its main window");
    return;
  }
  if (!logged.empty()) {
    st.SkipWithError(logged.c_str());
    return;
  }
  auto& m = bench::Metrics::of();
  m.set("startup_to_main_window_1m_trades_s", changed.toShown - changed.password, "s");
  m.set("startup_to_main_window_1m_trades_full_copy_s", full.toShown - full.password, "s");
  m.set("startup_to_main_window_ratio_to_full",
        (changed.toShown - changed.password) / (full.toShown - full.password), "x");
  m.set("startup_password_check_s", changed.password, "s");
  m.set("startup_peak_rss_1m_trades_mb", changed.peakMb, "MB");
  m.set("startup_peak_rss_1m_trades_full_copy_mb", full.peakMb, "MB");
  // The real program's fall-back start (after a restore or a lost record of changes).
  m.set("startup_full_copy_peak_rss_mb", full.peakMb, "MB");
}
BENCHMARK(BM_ProgramStart1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void summarise(const std::map<std::string, bench::CapturingReporter::Result>&) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--run-program") == 0) return runProgram(argc, argv);
  // A book of its own, to look at the start by hand: --write-book FOLDER TRADES.
  if (argc > 3 && std::strcmp(argv[1], "--write-book") == 0) {
    writeBook(argv[2], std::atoi(argv[3]));
    return 0;
  }
  return quillon::bench::RunBenchmarks(argc, argv, summarise);
}
