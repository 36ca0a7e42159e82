// The ways out of the program while the SPAN calculator runs: the main window's File, Exit and
// close box, a sheet window's Exit and its Alt+X, through the real windows and launchers. Each asks
// whether to stop the calculator; Yes stops it and the way out goes on as usual once the run has
// ended, No changes nothing.
#include <QTest>
#include <filesystem>
#include <fstream>

#include "spanrun.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

namespace fs = std::filesystem;

TEST_F(TraderDay, AWayOutWhileTheSpanCalculatorRunsAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  const std::string spn = folder.file("nsccl.20070115.s.spn");
  std::ofstream(spn) << "CC,NIFTY,3600,360,20,4,10\nFUT,NIFTY,200701,3600\n";
  auto* span = qobject_cast<SpanRun*>(launchers->command(CommandId::SpanLoad));
  ASSERT_NE(span, nullptr);
  span->chooseParameterFile = [&spn](const std::string&) { return spn; };
  const std::string pid = folder.file("calculator.pid");
  const std::string release = folder.file("release");
  std::ofstream(inst.home + "/spanit")
      << "#!/bin/sh\necho $$ > \"" << pid << "\"\ni=0\nwhile [ ! -f \"" << release
      << "\" ] && [ $i -lt 300 ]; do sleep 0.05; "
         "i=$((i+1)); done\n";
  fs::permissions(inst.home + "/spanit", fs::perms::owner_all);

  frmSheetList* nifty = activate("NIFTYJAN");
  const std::string stopQuestion = "The SPAN calculator is still running. Stop it ?";
  const struct {
    const char* way;
    std::function<void()> take;
    MsgAnswer answer;
    std::vector<std::string> boxes;  // after the question
    int ended;
  } cases[] = {
      {"File, Exit, No",
       [&] { mdi->findChild<QAction*>("mnuFileExit")->trigger(); },
       MsgAnswer::No,
       {},
       0},
      // The close box: the sheet windows stay (they close only through Exit), so does the program.
      {"close box", [&] { mdi->close(); }, MsgAnswer::Yes, {}, 0},
      // Exit goes on with its own first question, answered No here.
      {"Exit", [&] { action(nifty, "mnuExit")->trigger(); }, MsgAnswer::Yes, {"Are U Sure?"}, 0},
      {"Alt+X",
       [&] { QTest::keyClick(nifty, Qt::Key_X, Qt::AltModifier); },
       MsgAnswer::Yes,
       {"Are U Sure?"},
       0},
      // Last: the program then counts as ended.
      {"File, Exit",
       [&] { mdi->findChild<QAction*>("mnuFileExit")->trigger(); },
       MsgAnswer::Yes,
       {},
       1},
  };
  for (const auto& c : cases) {
    fs::remove(pid);
    fs::remove(release);
    app.boxes.clear();
    app.answers = {c.answer, MsgAnswer::No};
    ended = 0;
    bool taken = false;
    std::string panelAtSecondBox;
    app.onMsgBox = [&] {
      if (app.boxes.size() == 2) panelAtSecondBox = app.status[1];
    };
    app.onDoEvents = [&] {
      QCoreApplication::processEvents();
      if (taken || !fs::exists(pid)) return;
      taken = true;
      c.take();
      if (c.answer == MsgAnswer::No) std::ofstream(release) << "go";
    };
    action(nifty, "mnuSpanLoad")->trigger();
    // The way out has not gone on yet: the run's handler has just returned.
    EXPECT_EQ(ended, 0) << c.way;
    settle();
    ASSERT_TRUE(taken) << c.way;
    std::vector<std::string> boxes{stopQuestion};
    boxes.insert(boxes.end(), c.boxes.begin(), c.boxes.end());
    EXPECT_EQ(app.boxTexts(), boxes) << c.way;
    EXPECT_EQ(ended, c.ended) << c.way;
    EXPECT_EQ(app.status[1], c.answer == MsgAnswer::Yes ? "SPAN Run Stopped" : "SPAN Run Finished")
        << c.way;
    if (!c.boxes.empty()) {
      EXPECT_EQ(panelAtSecondBox, "SPAN Run Stopped") << c.way;
    }
    EXPECT_FALSE(span->busy()) << c.way;
    EXPECT_TRUE(mdi->isVisible()) << c.way;
    app.onMsgBox = nullptr;
    app.onDoEvents = nullptr;
  }
}

}  // namespace
}  // namespace quillon::endtoend
