#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shellcommand.h"
#include "shellcontext.h"

class QProcess;

namespace quillon {

// The SPAN margin run of the sheet windows' "&Span File": the clearing house's parameter file is
// picked, the position file and the command script are written, the calculator (spanit in the
// installation folder) is started with the script as its one argument and waited for while the
// program's events run, then its result file is read into the sheet windows' margin boxes and the
// work files are removed. One run at a time.
//
// The wait has no time limit; a way out of the program meanwhile asks whether to stop the
// calculator. The calculator's error output is read as it comes and its last 64 KiB go to the log
// when the run ends; a run that leaves symbols without a margin, or whose calculator failed, says
// so in panel 2.
class SpanRun : public ShellCommand {
  Q_OBJECT

 public:
  // What the log keeps of the calculator's error output: its last bytes.
  static constexpr size_t kErrorOutputKept = 64 * 1024;

  explicit SpanRun(ShellContext& ctx, QObject* parent = nullptr);

  void run() override { mnuSpanLoad(); }
  void mnuSpanLoad();
  // True while a run waits for the calculator.
  bool busy() const { return busy_; }

  // "The SPAN calculator is still running. Stop it ?" while a run waits; on Yes the calculator is
  // stopped (see stopGraceMs), panel 1 reads "SPAN Run Stopped", no margin changes, and `goOn`
  // runs after the run's handler has returned.
  bool holdExit(std::function<void()> goOn) override;
  // Kills a running calculator at once.
  void endAtOnce() override;

  // The open dialog: gets the proposed file name, gives the chosen one (the proposed name when
  // the user cancels). Tests replace it.
  std::function<std::string(const std::string& proposedName)> chooseParameterFile;
  // How long a calculator that is being stopped has to end after SIGTERM before it is killed.
  int stopGraceMs = 5000;

 private:
  void runOnce();
  // Waits for the started calculator while events run, keeping the tail of its error output;
  // ends it when a stop is asked for. True when it ended by itself.
  bool waitForCalculator(QProcess& calculator);
  void keepErrorOutput(QProcess& calculator);

  ShellContext& ctx_;
  bool busy_ = false;
  bool stopAsked_ = false;
  QProcess* calculator_ = nullptr;
  std::vector<std::function<void()>> afterRun_;
  // Of the run under way.
  std::string errorOutput_;
  bool errorOutputCut_ = false;
};

}  // namespace quillon
