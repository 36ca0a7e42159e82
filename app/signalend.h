#pragma once

#include <QObject>
#include <functional>

namespace quillon {

// SIGTERM, SIGHUP and SIGINT (the session ending, a kill from a shell, Ctrl+C) end the program at
// once, from wherever window events are being pumped: the main loop, a message box, the SPAN
// run's wait, a DoEvents loop. `beforeEnd` runs first (it ends what must not outlive the program
// and closes the book); then the process ends with status 0. Nothing is asked and nothing saved.
// The handler itself only writes a byte into a pipe; the rest runs as the pipe's event. One per
// process.
class SignalEnd : public QObject {
  Q_OBJECT

 public:
  explicit SignalEnd(std::function<void()> beforeEnd, QObject* parent = nullptr);
  ~SignalEnd() override;
  SignalEnd(const SignalEnd&) = delete;
  SignalEnd& operator=(const SignalEnd&) = delete;

 private:
  void onSignal();

  std::function<void()> beforeEnd_;
};

}  // namespace quillon
