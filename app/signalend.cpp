#include "signalend.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

namespace quillon {
namespace {

// The self-pipe: the signal handler may do no more than write into it.
int signalPipe[2] = {-1, -1};

void writeSignalByte(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

SignalEnd::SignalEnd(std::function<void()> beforeEnd, QObject* parent)
    : QObject(parent), beforeEnd_(std::move(beforeEnd)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &SignalEnd::onSignal);
  struct sigaction sa {};
  sa.sa_handler = writeSignalByte;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

SignalEnd::~SignalEnd() {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

void SignalEnd::onSignal() {
  char byte;
  [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
  // Ending the event loop is not enough: a message box or a wait that pumps events would return
  // into its handler, which would go on (and might save or ask). So the program ends here, from
  // whatever frame pumped this event, and no frame below it runs again.
  try {
    if (beforeEnd_) beforeEnd_();
  } catch (...) {
  }
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace quillon
