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
// calculator. The calculator runs in a process group of its own, and whatever ends it (a stop, the
// program's end at once) ends the whole group: what it started in the background goes with it.
// The calculator's error output is read as it comes and its last 64 KiB go to the log when the run
// ends; a run that leaves symbols without a margin, or whose calculator failed or complained,
// says so in panel 2, and a clean run takes that text back while the panel still shows it.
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
  // Kills a running calculator and its process group at once.
  void endAtOnce() override;

  // The open dialog: gets the proposed file name, gives the chosen one (the proposed name when
  // the user cancels). Tests replace it.
  std::function<std::string(const std::string& proposedName)> chooseParameterFile;
  // How long a calculator that is being stopped has to end after SIGTERM before it is killed
  // (SIGTERM and SIGKILL go to its whole process group).
  int stopGraceMs = 5000;

 private:
  void runOnce();
  // Waits for the started calculator while events run, keeping the tail of its error output;
  // ends it when a stop is asked for. True when it ended by itself.
  bool waitForCalculator(QProcess& calculator);
  void keepErrorOutput(QProcess& calculator);
  // Sends `signal` to the running calculator's process group.
  void signalCalculator(int signal);
  // Panel 2's text of a run that did not go cleanly; taken back by the next clean run.
  void sayOnPanel2(const std::string& text);
  void takeBackPanel2();

  ShellContext& ctx_;
  bool busy_ = false;
  bool stopAsked_ = false;
  QProcess* calculator_ = nullptr;
  // The running calculator's process id, which is also its process group's.
  qint64 calculatorGroup_ = 0;
  // What the last run wrote on panel 2, if anything.
  std::string saidOnPanel2_;
  std::vector<std::function<void()>> afterRun_;
  // Of the run under way.
  std::string errorOutput_;
  bool errorOutputCut_ = false;
};

}  // namespace quillon
