// The SPAN margin run end to end: the stand-in calculator as spanit, and calculators that fail,
// hang or leave no result.
#include "spanrun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "analysistestsupport.h"
#include "spanfiles.h"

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
