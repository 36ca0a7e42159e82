/*
 * Builds the main window, leaves a savepoint with one inserted row open on its database, and then
 * blocks in the event pump that argv[2] names, so that a signal finds unfinished work beneath a
 * running pump. Exit statuses tell failures apart: 2 for a wrong argument count, 4 for a failed
 * load, 5 for a missing span command.
 */
#include "signalchild_qt.h"

#include <unistd.h>

#include <QApplication>
#include <QThread>
#include <cstring>
#include <memory>
#include <string>

#include "applaunchers.h"
#include "database.h"
#include "frmmdi.h"
#include "installation.h"
#include "signalend.h"
#include "spanrun.h"

namespace quillon::reliability {
namespace {

void say(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(3, text.data(), text.size());
}

}  // namespace

int RunSignalChild(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string way = argv[2];
  const Installation inst = Installation::inFolder(argv[3]);
  AppWindowLaunchers launchers;
  auto mdi = std::make_unique<frmMDI>(inst, launchers);
  mdi->setUserName("trader");
  if (!mdi->Load()) return 4;
  launchers.attach(mdi->context());
  // Holds mdi by reference, so it is declared after mdi and destroyed before it.
  SignalEnd signalEnd([&mdi] {
    if (mdi && mdi->hasState()) mdi->EndAtOnce();
  });

  AppState& state = mdi->state();
  // A unit of work left open while events are pumped: the end must roll it back.
  Savepoint unit(state.db);
  state.db.exec("INSERT INTO [ScriptMaster] ([Symbol], [LotSize]) VALUES ('UNFINISHED', 1)");

  // Sent only after the insert, so whoever reads it knows the unit is open.
  say("pumping");
  if (way == "span") {
    auto* span = qobject_cast<SpanRun*>(launchers.command(CommandId::SpanLoad));
    if (span == nullptr) return 5;
    const std::string parameters = inst.home + "/nsccl.s.spn";
    span->chooseParameterFile = [parameters](const std::string&) { return parameters; };
    span->mnuSpanLoad();
  } else if (way == "box") {
    state.app.MsgBox("Save All Sheets ?", MsgButtons::YesNo, MsgIcon::Question, "Before Quit");
  } else if (way == "doevents") {
    // 3000 rounds of 10 ms: gives up after about 30 seconds.
    for (int i = 0; i < 3000; ++i) {
      state.app.DoEvents();
      QThread::msleep(10);
    }
  } else {
    QApplication::exec();
  }
  say("returned");
  return 3;
}

}  // namespace quillon::reliability
