#include "spanrun.h"

#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProcess>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "outputfile.h"
#include "ownedwindow.h"
#include "spanfiles.h"
#include "spanruncheck.h"

namespace quillon {
namespace {

bool fileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void removeFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

bool writeText(AppState& state, const std::string& path, const std::string& text) {
  try {
    WriteOutputFile(path, text, state.db.path());
    return true;
  } catch (const std::exception& e) {
    state.poLog.LogError(e, "CREATECALSPAN");
    return false;
  }
}

}  // namespace

SpanRun::SpanRun(ShellContext& ctx, QObject* parent) : ShellCommand(parent), ctx_(ctx) {
  setObjectName("SpanRun");
  chooseParameterFile = [this](const std::string& proposed) {
    QWidget* owner = ctx_.main.mainWidget();
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("SPAN Files (*.spn)"));
    dialog.selectFile(QString::fromStdString(proposed));
    const int answer = AskOver(owner, [&] { return dialog.exec(); });
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return proposed;
    return dialog.selectedFiles().front().toStdString();
  };
}

void SpanRun::mnuSpanLoad() {
  if (busy_) {
    ctx_.state.app.MsgBox("The SPAN run is still waiting for the calculator.", MsgButtons::OK,
                          MsgIcon::Exclamation);
    return;
  }
  busy_ = true;
  try {
    runOnce();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MNUSPANLOAD");
  }
  calculator_ = nullptr;
  stopAsked_ = false;
  busy_ = false;
  // A way out that stopped the calculator goes on now, once this handler has returned to the
  // event loop that called it.
  std::vector<std::function<void()>> after;
  after.swap(afterRun_);
  for (auto& goOn : after) QMetaObject::invokeMethod(this, std::move(goOn), Qt::QueuedConnection);
}

bool SpanRun::holdExit(std::function<void()> goOn) {
  if (calculator_ == nullptr) return false;
  // Asked once: a second way out while the calculator is being stopped waits for the first.
  if (stopAsked_) return true;
  if (ctx_.state.app.MsgBox("The SPAN calculator is still running. Stop it ?", MsgButtons::YesNo,
                            MsgIcon::Question) != MsgAnswer::Yes) {
    return true;
  }
  if (calculator_ == nullptr) return false;
  stopAsked_ = true;
  afterRun_.push_back(std::move(goOn));
  return true;
}

void SpanRun::endAtOnce() {
  if (calculator_ == nullptr) return;
  signalCalculator(SIGKILL);
  calculator_->waitForFinished(1000);
}

void SpanRun::signalCalculator(int signal) {
  const auto group = static_cast<pid_t>(calculatorGroup_);
  if (group <= 0) return;
  // The whole group: whatever the calculator started goes with it. Should its group never have
  // been made, the calculator alone.
  if (::kill(-group, signal) != 0 && errno == ESRCH) ::kill(group, signal);
}

void SpanRun::keepErrorOutput(QProcess& calculator) {
  const QByteArray bytes = calculator.readAllStandardError();
  if (bytes.isEmpty()) return;
  errorOutput_.append(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (errorOutput_.size() > kErrorOutputKept) {
    errorOutput_.erase(0, errorOutput_.size() - kErrorOutputKept);
    errorOutputCut_ = true;
  }
}

namespace {

// One round of the wait: until the calculator writes to its error output, ends, or 100 ms pass.
void waitOnce(QProcess& calculator) {
  QElapsedTimer t;
  t.start();
  // Once the calculator has closed its error output, waitForReadyRead no longer waits.
  if (!calculator.waitForReadyRead(100) && t.elapsed() < 50) {
    calculator.waitForFinished(static_cast<int>(100 - t.elapsed()));
  }
}

// The calculator's error output as log lines, each marked as the calculator's: control
// characters shown as "?", so that no line of it passes for one of the program's.
std::string errorOutputLines(const clsLog& log, std::string_view text, bool cut) {
  if (cut) {
    // The first line kept is only the end of a line.
    const size_t lf = text.find_first_of("\r\n");
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
  }
  const std::string stamp = log.stamp();
  std::string out =
      stamp + " : SPAN calculator's error output" + (cut ? " (its last 64 KiB)" : "") + " :";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    for (char& c : line) {
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = '?';
    }
    out += "\r\n" + stamp + " : spanit : " + line;
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

}  // namespace

bool SpanRun::waitForCalculator(QProcess& calculator) {
  AppPort& app = ctx_.state.app;
  while (calculator.state() != QProcess::NotRunning) {
    waitOnce(calculator);
    keepErrorOutput(calculator);
    if (stopAsked_) {
      // SIGTERM first; a calculator that has not ended after the grace is killed.
      signalCalculator(SIGTERM);
      QElapsedTimer grace;
      grace.start();
      while (calculator.state() != QProcess::NotRunning && grace.elapsed() < stopGraceMs) {
        waitOnce(calculator);
        keepErrorOutput(calculator);
        app.DoEvents();
      }
      if (calculator.state() != QProcess::NotRunning) {
        signalCalculator(SIGKILL);
        calculator.waitForFinished(5000);
      }
      keepErrorOutput(calculator);
      return false;
    }
    if (calculator.state() == QProcess::NotRunning) break;
    app.DoEvents();
  }
  keepErrorOutput(calculator);
  return true;
}

void SpanRun::runOnce() {
  AppState& state = ctx_.state;
  AppPort& app = state.app;
  const SpanWorkFiles files = SpanWorkFilesOf(state.installFolder, state.today());

  const std::string parameters = chooseParameterFile(files.parameterName);
  if (!fileExists(parameters)) {
    app.MsgBox("SPAN FILE For Date : " + files.day + " : NOT FOUND", MsgButtons::OK);
    return;
  }
  app.setStatusText(1, "Looking For : " + parameters);

  app.setStatusText(1, "Generating POS File");
  if (!WriteSpanPositionFile(state)) return;
  // The symbols the position file holds, each of which the result should margin.
  const std::vector<std::string> symbols = SpanPositionSymbols(state.db);

  removeFile(files.script);
  // A result of an earlier run today must never pass for this run's.
  removeFile(files.result);
  const std::string script = SpanScriptText(parameters, files.position, files.result);

  app.setStatusText(1, "Create Calspan");
  if (!writeText(state, files.script, script)) {
    state.poLog.LogStamped("SPAN command script not written : " + files.script);
    app.MsgBox("Command Script Not Written : " + files.script, MsgButtons::OK, MsgIcon::Critical);
    return;
  }

  app.setStatusText(1, "Run Shell");
  // Looked at again right before the start: what was fine at start-up may have been replaced.
  if (const auto why = UnsafeSpanRunReason(files)) {
    state.poLog.LogStamped("SPAN calculator not started : " + *why);
    app.setStatusText(1, "SPAN Run Failed");
    app.MsgBox(*why, MsgButtons::OK, MsgIcon::Critical);
    return;
  }
  errorOutput_.clear();
  errorOutputCut_ = false;
  bool started = false;
  bool stopped = false;
  bool failedStatus = false;
  {
    // The script is the calculator's one argument: no shell reads the command line, so blanks or
    // quotes in either path are passed as they are.
    QProcess calculator;
    calculator.setProgram(QString::fromStdString(files.calculator));
    calculator.setArguments({QString::fromStdString(files.script)});
    calculator.setWorkingDirectory(QString::fromStdString(state.installFolder));
    calculator.setStandardOutputFile(QProcess::nullDevice());
    calculator.setReadChannel(QProcess::StandardError);
    // A process group of its own, signalled as a whole: what the calculator starts ends with it.
    calculator.setChildProcessModifier([] { ::setpgid(0, 0); });
    calculator.start();
    if (calculator.waitForStarted()) {
      started = true;
      calculator_ = &calculator;
      calculatorGroup_ = calculator.processId();
      stopped = !waitForCalculator(calculator);
      calculator_ = nullptr;
      calculatorGroup_ = 0;
      app.setStatusText(1, stopped ? "SPAN Run Stopped" : "SPAN Run Finished");
      if (stopped) {
        state.poLog.LogStamped("SPAN calculator stopped : " + files.calculator);
      } else if (calculator.exitStatus() == QProcess::CrashExit) {
        failedStatus = true;
        state.poLog.LogStamped("SPAN calculator ended by a signal : " + files.calculator);
      } else if (calculator.exitCode() != 0) {
        failedStatus = true;
        state.poLog.LogStamped("SPAN calculator ended with status " +
                               std::to_string(calculator.exitCode()) + " : " + files.calculator);
      }
    } else {
      state.poLog.LogStamped("SPAN calculator not started : " + files.calculator + " (" +
                             calculator.errorString().toStdString() + ")");
      app.setStatusText(1, "SPAN Run Failed");
    }
  }
  if (!errorOutput_.empty()) {
    state.poLog.Log(errorOutputLines(state.poLog, errorOutput_, errorOutputCut_));
  }

  if (stopped) {
    // Whatever a stopped calculator left is no result of this run.
    removeFile(files.result);
    return;
  }
  if (!fileExists(files.result)) {
    if (started) state.poLog.LogStamped("SPAN calculator left no result file : " + files.result);
    sayOnPanel2("SPAN : the calculator failed (see the log)");
    return;
  }
  removeFile(files.script);
  removeFile(files.position);
  app.setStatusText(1, "Read OUN");
  const SpanReadOutcome read = ReadSpanOutput(state, files.result);
  app.setStatusText(1, "SPAN Finished");
  removeFile(files.result);

  std::vector<std::string> notMargined;
  for (const std::string& symbol : symbols) {
    if (read.margined.count(symbol) == 0) notMargined.push_back(symbol);
  }
  const bool one = notMargined.size() == 1;
  const std::string count =
      std::to_string(notMargined.size()) + (one ? " symbol not margined" : " symbols not margined");
  if (!notMargined.empty()) {
    state.poLog.LogStamped("SPAN : " + count +
                           (one ? ", its sheets keep their earlier margin : "
                                : ", their sheets keep their earlier margin : ") +
                           joined(notMargined));
    sayOnPanel2("SPAN : " + count + " (see the log)");
  } else if (failedStatus) {
    sayOnPanel2("SPAN : the calculator failed (see the log)");
  } else if (!errorOutput_.empty()) {
    sayOnPanel2("SPAN : " + count + " (see the log)");
  } else {
    // A clean run: what an earlier run said there no longer holds.
    takeBackPanel2();
  }
}

void SpanRun::sayOnPanel2(const std::string& text) {
  ctx_.state.app.setStatusText(2, text);
  saidOnPanel2_ = text;
}

void SpanRun::takeBackPanel2() {
  AppPort& app = ctx_.state.app;
  // Only while the panel still shows it: a later text (a load's "Last Loaded : ...") stays.
  if (!saidOnPanel2_.empty() && app.statusText(2) == saidOnPanel2_) app.setStatusText(2, "");
  saidOnPanel2_.clear();
}

}  // namespace quillon
