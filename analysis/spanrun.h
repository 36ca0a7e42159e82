#pragma once

#include <functional>
#include <string>

#include "shellcommand.h"
#include "shellcontext.h"

namespace quillon {

// The SPAN margin run of the sheet windows' "&Span File": the clearing house's parameter file is
// picked, the position file and the command script are written, the calculator (spanit in the
// installation folder) is started with the script as its one argument and waited for while the
// program's events run, then its result file is read into the sheet windows' margin boxes and the
// work files are removed. One run at a time.
class SpanRun : public ShellCommand {
  Q_OBJECT

 public:
  explicit SpanRun(ShellContext& ctx, QObject* parent = nullptr);

  void run() override { mnuSpanLoad(); }
  void mnuSpanLoad();
  // True while a run waits for the calculator.
  bool busy() const { return busy_; }

  // The open dialog: gets the proposed file name, gives the chosen one (the proposed name when
  // the user cancels). Tests replace it.
  std::function<std::string(const std::string& proposedName)> chooseParameterFile;

 private:
  void runOnce();

  ShellContext& ctx_;
  bool busy_ = false;
};

}  // namespace quillon
