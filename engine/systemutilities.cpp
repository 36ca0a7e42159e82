#include "systemutilities.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace quillon {

void SetDateFormat(AppState& state, const std::string& pattern) {
  if (pattern != "dd/MM/yyyy") {
    state.app.setStatusText(1, "Failed To Set Date");
    return;
  }
  state.shortDateFormat = pattern;
}

namespace {

// True while `pid` is still running. A child of this process is reaped when it has ended.
bool stillRunning(pid_t pid) {
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r == pid) return false;
  if (r == 0) return true;
  if (errno != ECHILD) return false;
  // Not our child: it is watched as long as it can be signalled; one that cannot is not waited for.
  return ::kill(pid, 0) == 0;
}

void sleepMs(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

void WaitForProcess(int32_t pid, AppPort& app) {
  if (pid <= 0) return;
  if (!stillRunning(pid)) return;
  sleepMs(100);
  while (stillRunning(pid)) {
    app.DoEvents();
    sleepMs(100);
  }
}

}  // namespace quillon
