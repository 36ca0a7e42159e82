#include "spanrun.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "outputfile.h"
#include "spanfiles.h"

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return proposed;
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
  busy_ = false;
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
  {
    // The script is the calculator's one argument: no shell reads the command line, so blanks or
    // quotes in either path are passed as they are.
    QProcess calculator;
    calculator.setProgram(QString::fromStdString(files.calculator));
    calculator.setArguments({QString::fromStdString(files.script)});
    calculator.setWorkingDirectory(QString::fromStdString(state.installFolder));
    calculator.setStandardOutputFile(QProcess::nullDevice());
    calculator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    calculator.start();
    if (calculator.waitForStarted()) {
      while (!calculator.waitForFinished(100)) {
        if (calculator.state() == QProcess::NotRunning) break;
        app.DoEvents();
      }
      app.setStatusText(1, "SPAN Run Finished");
    } else {
      app.setStatusText(1, "SPAN Run Failed");
    }
  }

  if (!fileExists(files.result)) return;
  removeFile(files.script);
  removeFile(files.position);
  app.setStatusText(1, "Read OUN");
  ReadSpanOutput(state, files.result);
  app.setStatusText(1, "SPAN Finished");
  removeFile(files.result);
}

}  // namespace quillon
