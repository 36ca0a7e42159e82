// The SPAN margin run end to end: the stand-in calculator as spanit, and calculators that fail,
// hang, are stopped, write to their error output, leave symbols out or leave no result.
#include "spanrun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "analysistestsupport.h"
#include "lendableport.h"
#include "qtappport.h"
#include "spanfiles.h"
#include "tradeloader.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

struct SpanRunBook : AnalysisBook {
  SpanRunBook() {
    addSheet("NIFTYFEB", "NIFTY", "20070222");
    addSheet("NIFTYJAN", "NIFTY", "20070125");
    setSheetValue("NIFTYJAN", "Future", 50);
    jan = &open("NIFTYJAN");
    feb = &open("NIFTYFEB");
    jan->boxes["txtInitMargin"] = "1";
    feb->boxes["txtInitMargin"] = "2";
    // The parameter file in a folder with a blank in its name.
    fs::create_directories(folder.file("risk files"));
    parameters = folder.file("risk files/nsccl.20070112.s.spn");
    std::ofstream(parameters) << "CC,NIFTY,4000,400,20,4,20\nFUT,NIFTY,200701,4000\n";
    run.chooseParameterFile = [this](const std::string& proposed) {
      proposedName = proposed;
      return parameters;
    };
  }

  // A calculator of our own as spanit: a shell script.
  void calculator(const std::string& body) {
    std::ofstream(folder.file("spanit")) << "#!/bin/sh\n" << body;
    fs::permissions(folder.file("spanit"), fs::perms::owner_all);
  }

  std::vector<std::string> statusTexts() const {
    std::vector<std::string> t;
    for (const auto& [panel, text] : app.statusHistory) {
      if (panel == 1) t.push_back(text);
    }
    return t;
  }

  bool exists(const std::string& name) { return fs::exists(folder.file(name)); }

  // The result file named in the command script, for a calculator script: "$out".
  static std::string resultPathOfScript() {
    return "out=$(sed -n 's/^save \\(.*\\)\r$/\\1/p' \"$1\")\n";
  }
  // A tempting result for NIFTY, which a stopped or refused run must never read.
  static std::string writeResult() {
    return resultPathOfScript() +
           "printf '<portfolio>\\n<ccPort>\\n<cc>NIFTY</cc>\\n<spanReq>999</spanReq>\\n"
           "</ccPort>\\n</portfolio>\\n' > \"$out\"\n";
  }
  // The calculator's process id, once it has written it.
  pid_t calculatorPid() {
    std::ifstream in(folder.file("pid"));
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  SpanRun run{ctx};
  std::string parameters;
  std::string proposedName;
  PaintCountingWindow* jan = nullptr;
  PaintCountingWindow* feb = nullptr;
};

TEST(SpanRun, WithTheStandInPutsTheMarginsIntoTheSheetWindowsAndCleansUp) {
  SpanRunBook book;
  ASSERT_TRUE(PlaceSpanCalculator(book.state.installFolder, QUILLON_SPANCALC));
  book.run.mnuSpanLoad();
  EXPECT_EQ(book.proposedName, "nsccl.20070115.s.spn");
  EXPECT_EQ(book.statusTexts(),
            (std::vector<std::string>{"Looking For : " + book.parameters, "Generating POS File",
                                      "Create Calspan", "Run Shell", "SPAN Run Finished",
                                      "Read OUN", "SPAN Finished"}));
  // Long 50 futures with a price scan range of 400: 50 x 400 = 20000 on the nearest sheet.
  EXPECT_EQ(book.jan->boxes["txtInitMargin"], "20000");
  EXPECT_EQ(book.feb->boxes["txtInitMargin"], "0");
  EXPECT_EQ(book.jan->mainFormRefreshes, 1);
  EXPECT_TRUE(book.app.boxes.empty()) << book.app.boxes[0].text;
  EXPECT_FALSE(book.exists("nsccl.20070115.pos"));
  EXPECT_FALSE(book.exists("nsccl.20070115.oun"));
  EXPECT_FALSE(book.exists("CalSpan.txt"));
  EXPECT_TRUE(fs::exists(book.parameters));
  // Every symbol margined, nothing on the calculator's error output: panel 2 is not written.
  EXPECT_EQ(book.app.status.count(2), 0u);
}

TEST(SpanRun, ACalculatorThatFailsIsMissingOrLeavesNoResultChangesNoMargin) {
  const struct {
    const char* name;
    const char* script;  // nullptr: no calculator at all
    const char* outcome;
  } cases[] = {
      {"fails", "echo broken >&2\nexit 3\n", "SPAN Run Finished"},
      {"leaves no result", "exit 0\n", "SPAN Run Finished"},
      {"missing", nullptr, "SPAN Run Failed"},
  };
  for (const auto& c : cases) {
    SpanRunBook book;
    if (c.script) book.calculator(c.script);
    // A result of today's name from an earlier run is never read as this run's.
    std::ofstream(book.folder.file("nsccl.20070115.oun"))
        << "<portfolio>\n<ccPort>\n<cc>NIFTY</cc>\n<spanReq>999</spanReq>\n</ccPort>\n";
    book.run.mnuSpanLoad();
    const auto status = book.statusTexts();
    ASSERT_FALSE(status.empty()) << c.name;
    EXPECT_EQ(status.back(), c.outcome) << c.name;
    EXPECT_EQ(book.jan->boxes["txtInitMargin"], "1") << c.name;
    EXPECT_EQ(book.jan->mainFormRefreshes, 0) << c.name;
    EXPECT_FALSE(book.exists("nsccl.20070115.oun")) << c.name;
    // The work files stay for a look at what went wrong.
    EXPECT_TRUE(book.exists("nsccl.20070115.pos")) << c.name;
    EXPECT_EQ(readFile(book.folder.file("CalSpan.txt")),
              "Delete\r\nLoad " + book.parameters + "\r\nLoad " +
                  book.folder.file("nsccl.20070115.pos") + "\r\ncalc\r\nsave " +
                  book.folder.file("nsccl.20070115.oun") + "\r\n\r\n")
        << c.name;
  }
}

TEST(SpanRun, WhileTheCalculatorHangsEventsRunAndASecondRunIsRefused) {
  SpanRunBook book;
  // It waits until the test lets it go, then ends without a result.
  book.calculator("while [ ! -f \"" + book.folder.file("release") + "\" ]; do sleep 0.05; done\n");
  book.app.onDoEvents = [] { QCoreApplication::processEvents(); };
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks == 3) {
      EXPECT_TRUE(book.run.busy());
      book.run.mnuSpanLoad();
      std::ofstream(book.folder.file("release")) << "go";
    }
  });
  timer.start(50);
  QElapsedTimer clock;
  clock.start();
  book.run.mnuSpanLoad();
  EXPECT_GE(ticks, 3);  // the timer ran while the run waited
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_EQ(book.app.boxTexts(),
            std::vector<std::string>{"The SPAN run is still waiting for the calculator."});
  EXPECT_EQ(book.statusTexts().back(), "SPAN Run Finished");
  EXPECT_FALSE(book.run.busy());
  EXPECT_EQ(book.jan->boxes["txtInitMargin"], "1");
}

TEST(SpanRun, ACalculatorReplacedSinceTheStartIsNotRun) {
  // What can happen to the installation after the start-up's look at it; the calculator, if it
  // ran, would leave a mark.
  const struct {
    const char* name;
    bool onlyAsRoot;
  } cases[] = {{"writable by others", false},
               {"a link", false},
               {"in a folder others can write", false},
               {"another user's", true}};
  for (const auto& c : cases) {
    if (c.onlyAsRoot && ::geteuid() != 0) continue;
    SpanRunBook book;
    const std::string mark = book.folder.file("ran");
    book.calculator("echo ran > \"" + mark + "\"\n");
    const std::string spanit = book.folder.file("spanit");
    const std::string name = c.name;
    std::string named = spanit;
    if (name == "writable by others") {
      fs::permissions(spanit, fs::perms::all);
    } else if (name == "a link") {
      fs::rename(spanit, book.folder.file("elsewhere"));
      fs::create_symlink(book.folder.file("elsewhere"), spanit);
    } else if (name == "in a folder others can write") {
      fs::permissions(book.folder.path(), fs::perms::all);
      named = book.folder.path();
    } else {
      ASSERT_EQ(::chown(spanit.c_str(), 4242, 4242), 0);
    }
    book.run.mnuSpanLoad();
    EXPECT_FALSE(book.exists("ran")) << c.name << ": the calculator ran";
    ASSERT_EQ(book.app.boxTexts().size(), 1u) << c.name;
    EXPECT_NE(book.app.boxTexts()[0].find(named), std::string::npos) << book.app.boxTexts()[0];
    EXPECT_EQ(book.statusTexts().back(), "SPAN Run Failed") << c.name;
    EXPECT_NE(book.logText().find("SPAN calculator not started : " + book.app.boxTexts()[0]),
              std::string::npos)
        << book.logText();
    EXPECT_EQ(book.jan->boxes["txtInitMargin"], "1") << c.name;
    fs::permissions(book.folder.path(), fs::perms::owner_all);
  }
}

TEST(SpanRun, AWayOutWhileTheCalculatorRunsAsksAndStopsItOnlyOnYes) {
  const struct {
    const char* name;
    const char* onTerm;  // what the calculator does with SIGTERM
    MsgAnswer answer;
    bool killed;  // it outlives SIGTERM: killed after the grace
  } cases[] = {
      {"ends on SIGTERM", "", MsgAnswer::Yes, false},
      {"ignores SIGTERM", "trap '' TERM\n", MsgAnswer::Yes, true},
      {"No", "", MsgAnswer::No, false},
  };
  for (const auto& c : cases) {
    SpanRunBook book;
    // It leaves a complete result at once, then runs until the test lets it go.
    book.calculator(std::string(c.onTerm) + "echo $$ > \"" + book.folder.file("pid") + "\"\n" +
                    SpanRunBook::writeResult() + "i=0\nwhile [ ! -f \"" +
                    book.folder.file("release") +
                    "\" ] && [ $i -lt 300 ]; do sleep 0.05; i=$((i+1)); done\n");
    int goneOn = 0;
    bool held = false;
    bool asked = false;
    QElapsedTimer sinceYes;
    book.app.onDoEvents = [&] {
      QCoreApplication::processEvents();
      if (asked || book.calculatorPid() == 0) return;
      asked = true;
      book.app.answers.push_back(c.answer);
      held = book.run.holdExit([&] { ++goneOn; });
      sinceYes.start();
      // A second way out while it is being stopped is not asked again.
      if (c.answer == MsgAnswer::Yes) {
        EXPECT_TRUE(book.run.holdExit([&] { ++goneOn; }));
      } else {
        std::ofstream(book.folder.file("release")) << "go";
      }
    };
    book.run.mnuSpanLoad();
    const qint64 stopTook = sinceYes.elapsed();
    ASSERT_TRUE(asked) << c.name;
    EXPECT_TRUE(held) << c.name;
    EXPECT_EQ(book.app.boxTexts(),
              std::vector<std::string>{"The SPAN calculator is still running. Stop it ?"})
        << c.name;
    // The way out goes on only once the run's handler has returned to the event loop.
    EXPECT_EQ(goneOn, 0) << c.name;
    QCoreApplication::processEvents();
    if (c.answer == MsgAnswer::No) {
      EXPECT_EQ(goneOn, 0) << c.name;
      EXPECT_EQ(book.statusTexts().back(), "SPAN Finished") << c.name;
      EXPECT_EQ(book.jan->boxes["txtInitMargin"], "999") << c.name;
      continue;
    }
    EXPECT_EQ(goneOn, 1) << c.name;
    const auto status = book.statusTexts();
    EXPECT_EQ(std::vector<std::string>(status.end() - 2, status.end()),
              (std::vector<std::string>{"Run Shell", "SPAN Run Stopped"}))
        << c.name;
    // Its result is not read, no margin changes; the process is gone.
    EXPECT_EQ(book.jan->boxes["txtInitMargin"], "1") << c.name;
    EXPECT_EQ(book.jan->mainFormRefreshes, 0) << c.name;
    EXPECT_FALSE(book.exists("nsccl.20070115.oun")) << c.name;
    EXPECT_NE(::kill(book.calculatorPid(), 0), 0) << c.name;
    // (It ends by itself after 15 s: a run that was not stopped ends before the test does.)
    if (c.killed) {
      EXPECT_GE(stopTook, 5000) << c.name;
      EXPECT_LT(stopTook, 12000) << c.name;
    } else {
      EXPECT_LT(stopTook, 4000) << c.name;
    }
    EXPECT_FALSE(book.run.busy()) << c.name;
    // Once it has stopped, nothing holds a way out.
    EXPECT_FALSE(book.run.holdExit([] {})) << c.name;
  }
}

TEST(SpanRun, TheCalculatorsErrorOutputGoesToTheLogItsOutputNowhere) {
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> inLog;
    std::vector<std::string> notInLog;
    std::string panel2;
  } cases[] = {
      {"fails without a result",
       "echo 'result of the calculator' \n"
       "head -c 100000 /dev/zero | tr '\\0' 'x' >&2\n"
       "printf '\\nrisk file unreadable\\n\\033[2Jlast words\\n' >&2\nexit 3\n",
       {" : SPAN calculator's error output (its last 64 KiB) :", " : spanit : risk file unreadable",
        " : spanit : ?[2Jlast words",
        " : SPAN calculator ended with status 3 : ", " : SPAN calculator left no result file : "},
       {"result of the calculator", "\033"},
       "SPAN : the calculator failed (see the log)"},
      // Every symbol margined, but the calculator complained: panel 2 points at the log.
      {"warns beside a full result",
       SpanRunBook::writeResult() + "echo 'NIFTY : volatility estimated' >&2\n",
       {" : SPAN calculator's error output :", " : spanit : NIFTY : volatility estimated"},
       {"ended with status"},
       "SPAN : 0 symbols not margined (see the log)"},
      // Every symbol margined, but the calculator ended with an error status or by a signal.
      {"fails beside a full result",
       SpanRunBook::writeResult() + "exit 3\n",
       {" : SPAN calculator ended with status 3 : "},
       {"not margined"},
       "SPAN : the calculator failed (see the log)"},
      {"killed beside a full result",
       SpanRunBook::writeResult() + "kill -9 $$\n",
       {" : SPAN calculator ended by a signal : "},
       {"not margined"},
       "SPAN : the calculator failed (see the log)"},
  };
  for (const auto& c : cases) {
    SpanRunBook book;
    book.calculator(c.script);
    book.run.mnuSpanLoad();
    const std::string log = book.logText();
    for (const auto& want : c.inLog) {
      EXPECT_NE(log.find(want), std::string::npos) << c.name << want;
    }
    for (const auto& not_ : c.notInLog) {
      EXPECT_EQ(log.find(not_), std::string::npos) << c.name << not_;
    }
    // At most the last 64 KiB of the error output, and nothing of what came before.
    EXPECT_LT(log.size(), SpanRun::kErrorOutputKept + 4096) << c.name;
    EXPECT_EQ(book.app.status[2], c.panel2) << c.name;
  }
}

TEST(SpanRun, SymbolsLeftOutOfTheResultKeepTheirMarginAndAreNamed) {
  SpanRunBook book;
  book.addSheet("RELIANCEJAN", "RELIANCE", "20070125");
  book.addSheet("M&MJAN", "M&M", "20070125");
  book.setSheetValue("RELIANCEJAN", "Equity", 100);
  PaintCountingWindow& reliance = book.open("RELIANCEJAN");
  reliance.boxes["txtInitMargin"] = "3";
  ASSERT_TRUE(PlaceSpanCalculator(book.state.installFolder, QUILLON_SPANCALC));
  // NIFTY's parameters only: the stand-in leaves RELIANCE and M&M out (and says so on its error
  // output).
  book.run.mnuSpanLoad();
  EXPECT_EQ(book.statusTexts(),
            (std::vector<std::string>{"Looking For : " + book.parameters, "Generating POS File",
                                      "Create Calspan", "Run Shell", "SPAN Run Finished",
                                      "Read OUN", "SPAN Finished"}));
  EXPECT_EQ(book.jan->boxes["txtInitMargin"], "20000");
  EXPECT_EQ(reliance.boxes["txtInitMargin"], "3");
  EXPECT_EQ(reliance.mainFormRefreshes, 0);
  EXPECT_EQ(book.app.status[2], "SPAN : 2 symbols not margined (see the log)");
  const std::string log = book.logText();
  EXPECT_NE(log.find(" : SPAN : 2 symbols not margined, their sheets keep their earlier margin : "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("RELIANCE"), std::string::npos) << log;
  EXPECT_NE(log.find("M&M"), std::string::npos) << log;
  EXPECT_NE(log.find(" : spanit : "), std::string::npos) << log;
}

TEST(SpanRun, ACleanRunTakesBackItsOwnEarlierTextOnPanelTwoAndNothingElse) {
  const std::string lastLoaded = "Last Loaded : 15/01/2007 10:30:00 [NIFTYJAN]";
  const struct {
    const char* name;
    std::string earlier;     // the first run's calculator
    std::string firstPanel;  // what the first run says on panel 2
    bool loadedSince;        // a trade load writes panel 2 between the runs
    std::string after;       // panel 2 after the clean run
    bool desktop;            // through the desktop's port and the status bar's labels
  } cases[] = {
      {"after a warning", SpanRunBook::writeResult() + "echo 'NIFTY : estimated' >&2\n",
       "SPAN : 0 symbols not margined (see the log)", false, "", false},
      {"after a failure", "exit 3\n", "SPAN : the calculator failed (see the log)", false, "",
       false},
      {"after a warning and a load", SpanRunBook::writeResult() + "echo 'NIFTY : estimated' >&2\n",
       "SPAN : 0 symbols not margined (see the log)", true, lastLoaded, false},
      {"after a failure, on the desktop", "exit 3\n", "SPAN : the calculator failed (see the log)",
       false, "", true},
      {"after a failure and a load, on the desktop", "exit 3\n",
       "SPAN : the calculator failed (see the log)", true, lastLoaded, true},
  };
  for (const auto& c : cases) {
    SpanRunBook book;
    QLabel panel1, panel2;
    QtAppPort desktop;
    desktop.setPanels(&panel1, &panel2);
    std::optional<LendablePort::Loan> loan;
    if (c.desktop) loan.emplace(book.state.app, desktop);
    AppPort& port = c.desktop ? static_cast<AppPort&>(desktop) : book.app;
    book.calculator(c.earlier);
    book.run.mnuSpanLoad();
    ASSERT_EQ(port.statusText(2), c.firstPanel) << c.name;
    if (c.loadedSince) port.setStatusText(2, lastLoaded);
    // Status 0, NIFTY margined, nothing on its error output.
    book.calculator(SpanRunBook::writeResult());
    book.run.mnuSpanLoad();
    EXPECT_EQ(port.statusText(1), "SPAN Finished") << c.name;
    EXPECT_EQ(book.jan->boxes["txtInitMargin"], "999") << c.name;
    EXPECT_EQ(port.statusText(2), c.after) << c.name;
    EXPECT_EQ(c.desktop ? panel2.text().toStdString() : book.app.status[2], c.after) << c.name;
  }
}

namespace {

// Whether a process has ended: gone, or a zombie that nobody has reaped yet.
bool processEnded(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return true;
  const size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] == 'Z' ||
         stat[name + 2] == 'X';
}

bool processEndsWithin(pid_t pid, int ms) {
  QElapsedTimer t;
  t.start();
  while (!processEnded(pid)) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(20);
  }
  return true;
}

}  // namespace

TEST(SpanRun, WhatTheCalculatorStartedEndsWithItOnEveryWayOut) {
  const struct {
    const char* name;
    const char* onTerm;  // what the calculator and its child do with SIGTERM
    bool atOnce;         // an ending signal's way out; otherwise a way out answered Yes
  } cases[] = {
      {"Yes, it ends on SIGTERM", "", false},
      {"Yes, it ignores SIGTERM", "trap '' TERM\n", false},
      {"an ending signal", "", true},
  };
  for (const auto& c : cases) {
    SpanRunBook book;
    book.run.stopGraceMs = 300;
    // A child of its own left running in the background, then a wait for the test.
    book.calculator(std::string(c.onTerm) + "sleep 600 &\necho $! > \"" +
                    book.folder.file("child") + "\"\necho $$ > \"" + book.folder.file("pid") +
                    "\"\ni=0\nwhile [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n");
    bool taken = false;
    book.app.onDoEvents = [&] {
      QCoreApplication::processEvents();
      if (taken || book.calculatorPid() == 0) return;
      taken = true;
      if (c.atOnce) {
        book.run.endAtOnce();
      } else {
        book.app.answers.push_back(MsgAnswer::Yes);
        EXPECT_TRUE(book.run.holdExit([] {})) << c.name;
      }
    };
    book.run.mnuSpanLoad();
    ASSERT_TRUE(taken) << c.name;
    pid_t child = 0;
    std::ifstream(book.folder.file("child")) >> child;
    ASSERT_GT(child, 0) << c.name;
    EXPECT_TRUE(processEndsWithin(book.calculatorPid(), 20000)) << c.name;
    if (!processEndsWithin(child, 20000)) {
      ADD_FAILURE() << c.name << ": the calculator's child outlived it";
      ::kill(child, SIGKILL);
    }
    EXPECT_FALSE(book.run.busy()) << c.name;
  }
}

TEST(SpanRun, AResultFileOver256MiBIsNotReadAndTheRunGoesOn) {
  SpanRunBook book;
  // A complete NIFTY block at the start, then a hole up to one byte over the limit.
  book.calculator(SpanRunBook::writeResult() + "truncate -s 268435457 \"$out\"\n");
  book.run.mnuSpanLoad();
  const auto status = book.statusTexts();
  EXPECT_EQ(std::vector<std::string>(status.end() - 3, status.end()),
            (std::vector<std::string>{"SPAN Run Finished", "Read OUN", "SPAN Finished"}));
  EXPECT_EQ(book.jan->boxes["txtInitMargin"], "1");
  EXPECT_EQ(book.jan->mainFormRefreshes, 0);
  EXPECT_FALSE(book.exists("nsccl.20070115.oun"));
  EXPECT_NE(book.logText().find(" : SPAN result file not read (over 256 MiB) : " +
                                book.folder.file("nsccl.20070115.oun")),
            std::string::npos);
  // One symbol: said in the singular, on panel 2 and in the log.
  EXPECT_EQ(book.app.status[2], "SPAN : 1 symbol not margined (see the log)");
  EXPECT_NE(book.logText().find(
                " : SPAN : 1 symbol not margined, its sheets keep their earlier margin : NIFTY"),
            std::string::npos)
      << book.logText();
}

// Every stamped line of the log reads "date time : text": the stamp, one separator, the text.
TEST(StampedLogLines, CarryOneSeparatorBetweenStampAndText) {
  const std::string stamp = "15/01/2007 10:30:00";
  const struct {
    const char* name;
    std::function<void(SpanRunBook&)> act;
    std::string line;  // the start of the line it logs, after "date time : " ({folder}: the book's)
  } cases[] = {
      {"a trade file of a sheet without an expiry date",
       [](SpanRunBook& b) {
         b.addSheet("TCSFEB", "TCS", "20090231");
         const std::string file = b.folder.file("tcs.txt");
         std::ofstream(file) << "601,11,TCS,EQ,N,CLI01,0,,,,1,10,1000.00,0,0,0,,,,"
                                "05/01/2009 11:00:05,0,E601\n";
         LoadTradeRecordsAndRefresh(b.state, file);
       },
       "Trades of TCSFEB not loaded: its expiry \"31/02/2009\" is not a date"},
      {"a UTF-16 trade file",
       [](SpanRunBook& b) {
         const std::string file = b.folder.file("wide.txt");
         std::ofstream(file, std::ios::binary) << std::string(
             "\xFF\xFE"
             "1\0,\0",
             6);
         LoadTradeRecordsAndRefresh(b.state, file);
       },
       "{folder}/wide.txt is UTF-16 text and was not loaded"},
      {"a result value that is no number",
       [](SpanRunBook& b) {
         b.calculator(SpanRunBook::resultPathOfScript() +
                      "printf '<portfolio>\\n<ccPort>\\n<cc>NIFTY</cc>\\n"
                      "<spanReq>abc</spanReq>\\n</ccPort>\\n</portfolio>\\n' > \"$out\"\n");
         b.run.mnuSpanLoad();
       },
       "SPAN result value is no number, taken as 0 : <spanReq>abc</spanReq>"},
      {"a command script that cannot be written",
       [](SpanRunBook& b) {
         fs::create_directories(b.folder.file("CalSpan.txt/kept"));
         b.run.mnuSpanLoad();
       },
       "SPAN command script not written : "},
      {"a calculator others can write",
       [](SpanRunBook& b) {
         b.calculator("exit 0\n");
         fs::permissions(b.folder.file("spanit"), fs::perms::all);
         b.run.mnuSpanLoad();
       },
       "SPAN calculator not started : "},
      {"a calculator that fails",
       [](SpanRunBook& b) {
         b.calculator("echo broken >&2\nexit 3\n");
         b.run.mnuSpanLoad();
       },
       "SPAN calculator ended with status 3 : "},
  };
  for (const auto& c : cases) {
    SpanRunBook book;
    c.act(book);
    const std::string log = book.logText();
    std::string line = c.line;
    if (line.rfind("{folder}", 0) == 0) line.replace(0, 8, book.folder.path());
    EXPECT_NE(log.find(stamp + " : " + line), std::string::npos) << c.name << "\n" << log;
    size_t lines = 0;
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find("\r\n", at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      at = end + 2;
      if (line.rfind(stamp, 0) != 0) continue;
      ++lines;
      // The stamp, " : ", then the text itself (no second separator, no blank).
      const std::string after = line.substr(stamp.size());
      EXPECT_TRUE(after.size() > 3 && after.rfind(" : ", 0) == 0 && after[3] != ' ' &&
                  after[3] != ':')
          << c.name << ": " << line;
    }
    EXPECT_GT(lines, 0u) << c.name;
  }
}

TEST(SpanRun, AParameterFileThatIsNotThereStopsBeforeAnythingIsWritten) {
  SpanRunBook book;
  book.run.chooseParameterFile = [](const std::string& proposed) { return proposed; };
  book.run.mnuSpanLoad();
  EXPECT_EQ(book.app.boxTexts(),
            std::vector<std::string>{"SPAN FILE For Date : 20070115 : NOT FOUND"});
  EXPECT_TRUE(book.statusTexts().empty());
  EXPECT_FALSE(book.exists("nsccl.20070115.pos"));
  EXPECT_FALSE(book.exists("CalSpan.txt"));
}

}  // namespace
}  // namespace quillon::test
