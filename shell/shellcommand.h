#pragma once

#include <QObject>

namespace quillon {

// A command of a higher layer that the sheet windows' menu runs without opening a window of its
// own (the SPAN margin run). The launchers build it once, at its first use, owned by the main
// window, and keep it while the program runs, so that it can tell a run under way.
class ShellCommand : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  virtual void run() = 0;
};

}  // namespace quillon
