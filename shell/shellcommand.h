#pragma once

#include <QObject>
#include <functional>

namespace quillon {

// A command of a higher layer that the sheet windows' menu runs without opening a window of its
// own (the SPAN margin run). The launchers build it once, at its first use, owned by the main
// window, and keep it while the program runs, so that it can tell a run under way.
class ShellCommand : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  virtual void run() = 0;

  // A way out of the program asks the command first. While the command waits for an outside
  // program it asks the user whether to stop that program and gives true: the way out must not go
  // on now. On Yes the command stops the program and runs `goOn` once its own handler has returned
  // (never from inside its wait); on No nothing changes. False when nothing is under way.
  virtual bool holdExit(std::function<void()> goOn) {
    (void)goOn;
    return false;
  }
  // The program ends at once (a signal): the outside program the command waits for, if any, is
  // ended without a question.
  virtual void endAtOnce() {}
};

}  // namespace quillon
