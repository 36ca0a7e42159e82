// Every file the program writes at a chosen or proposed name, through the writer the program
// uses for it: a link at the name is replaced and its target left alone, and a name that leads to
// the program's own database is refused with the database untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "frmnetposition.h"
#include "frmreportviewer.h"
#include "reportstestsupport.h"
#include "scriptmaster.h"
#include "spanfiles.h"
#include "spanrun.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

struct Writer {
  const char* name;
  // The name it writes at, in the installation folder `home`; empty for a name chosen freely.
  std::string fixedName;
  // The SPAN run removes an earlier command script before it writes the new one: a name that led
  // to the database no longer does by then.
  bool removesTheNameFirst = false;
  // Writes at `target` (or at its fixed name); what it answered.
  std::function<bool(test::ReportsFixture&, const std::string& target)> write;
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"net position workbook", "", false,
       [](test::ReportsFixture& f, const std::string& target) {
         frmNetPosition w(f.ctx);
         f.t.app.boxes.clear();
         w.ExportNetPositionToExcel(target);
         return f.t.app.boxes.empty();
       }},
      {"script master workbook", "", false,
       [](test::ReportsFixture& f, const std::string& target) {
         try {
           ExportScriptMaster(f.t.db, "Script Master : 15/01/2007", target);
           return true;
         } catch (const std::exception& e) {
           f.t.app.MsgBox(e.what(), MsgButtons::OK, MsgIcon::None, "");
           return false;
         }
       }},
      {"report PDF", "", false,
       [](test::ReportsFixture& f, const std::string& target) {
         frmReportViewer viewer(f.ctx, ReportKind::SheetSummaryOnePage, ReportScope{});
         return viewer.exportPdf(target);
       }},
      {"SPAN position file", "nsccl.20070115.pos", false,
       [](test::ReportsFixture& f, const std::string&) {
         return WriteSpanPositionFile(f.t.state);
       }},
      {"SPAN command script", "CalSpan.txt", true,
       [](test::ReportsFixture& f, const std::string&) {
         const std::string parameters = f.t.folder.file("nsccl.20070115.s.spn");
         std::ofstream(parameters) << "CC,NIFTY,4000,400,20,4,20\nFUT,NIFTY,200701,4000\n";
         if (!PlaceSpanCalculator(f.t.state.installFolder, QUILLON_SPANCALC)) return false;
         SpanRun run(f.ctx);
         run.chooseParameterFile = [parameters](const std::string&) { return parameters; };
         f.t.app.boxes.clear();
         run.mnuSpanLoad();
         return f.t.app.boxes.empty();
       }},
  };
  return all;
}

struct OutputFixture : test::ReportsFixture {
  OutputFixture() {
    makeSheet("NIFTY", "JAN", 1);
    trade("NIFTYJAN", "15/01/2007", "FUT", 0, 100, 10);
    database = t.db.path();
  }
  std::string database;
};

std::string bytesOf(const std::string& path) { return test::readFile(path); }

TEST(OutputFiles, ALinkAtTheNameIsReplacedAndItsTargetKept) {
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    OutputFixture f;
    const std::string elsewhere = f.t.folder.file("elsewhere.txt");
    std::ofstream(elsewhere) << "another file";
    const std::string target =
        f.t.folder.file(w.fixedName.empty() ? std::string("Outputs/chosen") : w.fixedName);
    fs::create_directories(fs::path(target).parent_path());
    fs::create_symlink(elsewhere, target);

    EXPECT_TRUE(w.write(f, target)) << (f.t.app.boxes.empty() ? "" : f.t.app.boxes[0].text);
    EXPECT_EQ(bytesOf(elsewhere), "another file");
    EXPECT_FALSE(fs::is_symlink(target));
    // The command script is removed after the run; the others stay, written whole.
    if (fs::exists(target)) {
      EXPECT_GT(fs::file_size(target), 0u);
    }
    for (const auto& e : fs::directory_iterator(fs::path(target).parent_path())) {
      EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
    }
  }
}

TEST(OutputFiles, ANameThatLeadsToTheDatabaseIsRefused) {
  enum class Way { SymbolicLink, HardLink, ItsOwnName, ItsWalName };
  for (const Writer& w : writers()) {
    for (const Way way : {Way::SymbolicLink, Way::HardLink, Way::ItsOwnName, Way::ItsWalName}) {
      // A fixed name can only be planted as a link.
      if (!w.fixedName.empty() && (way == Way::ItsOwnName || way == Way::ItsWalName)) continue;
      SCOPED_TRACE(std::string(w.name) + ", way " + std::to_string(static_cast<int>(way)));
      OutputFixture f;
      std::string target =
          f.t.folder.file(w.fixedName.empty() ? std::string("Outputs/chosen.out") : w.fixedName);
      fs::create_directories(fs::path(target).parent_path());
      if (way == Way::SymbolicLink) fs::create_symlink(f.database, target);
      if (way == Way::HardLink) fs::create_hard_link(f.database, target);
      // Through a link to the database's folder.
      if (way == Way::ItsOwnName) {
        fs::create_directory_symlink(fs::path(f.database).parent_path(), f.t.folder.file("m"));
        target = f.t.folder.file("m/QUILLON2007.db");
      }
      if (way == Way::ItsWalName) target = f.database + "-wal";
      const bool walBefore = fs::exists(f.database + "-wal");
      const std::string before = bytesOf(f.database);

      const bool written = w.write(f, target);
      EXPECT_EQ(bytesOf(f.database), before);
      EXPECT_EQ(fs::exists(f.database + "-wal"), walBefore);
      EXPECT_EQ(f.t.db.sql().execAndGet("PRAGMA integrity_check").getString(), "ok");
      if (w.removesTheNameFirst) {
        EXPECT_TRUE(written);
        continue;
      }
      EXPECT_FALSE(written);
      if (way == Way::SymbolicLink) {
        EXPECT_TRUE(fs::is_symlink(target));
      }
      const std::string said = f.t.app.boxes.empty() ? "" : f.t.app.boxes.back().text;
      const std::string log = f.t.logText();
      EXPECT_TRUE(said.find("is the program's own database") != std::string::npos ||
                  log.find(target + " is the program's own database") != std::string::npos)
          << said << "\n"
          << log;
    }
  }
}

TEST(OutputFiles, ANameOfTheLongestLengthIsWritten) {
  for (const Writer& w : writers()) {
    if (!w.fixedName.empty()) continue;
    SCOPED_TRACE(w.name);
    OutputFixture f;
    // 255 bytes, the most a name may have.
    const std::string target = f.t.folder.file("Outputs/" + std::string(251, 'n') + ".out");
    fs::create_directories(fs::path(target).parent_path());
    EXPECT_TRUE(w.write(f, target)) << (f.t.app.boxes.empty() ? "" : f.t.app.boxes[0].text);
    EXPECT_TRUE(fs::is_regular_file(target));
    if (fs::is_regular_file(target)) {
      EXPECT_GT(fs::file_size(target), 0u);
    }
    for (const auto& e : fs::directory_iterator(fs::path(target).parent_path())) {
      EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
    }
  }
}

// What a write killed half way leaves: its temporary file. The next write into the folder removes
// the writer's own, and only those.
TEST(OutputFiles, TheWritersOwnOldLeftoversAreRemovedAndNothingElse) {
  const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  const struct {
    const char* name;
    bool old;
    bool anotherUsers;
    bool removed;
  } planted[] = {
      {".quillon2007-Ab3dEf9h.part", true, false, true},
      {".quillon2007-Zz9yXx8w.part", false, false, false},      // fresh: a write under way
      {".quillon2007-Qq1wEe2r.part", true, true, false},        // another user's
      {".chosen.out.Ab3dEf9h", true, false, false},             // the writer's earlier form
      {".profile.original", true, false, false},                // a user's own file of that form
      {".quillon2007-Ab3dEf9.part", true, false, false},        // seven characters
      {".quillon2007-Ab3dEf9h.part.keep", true, false, false},  // more after the form
  };
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.name);
    OutputFixture f;
    const std::string target =
        f.t.folder.file(w.fixedName.empty() ? std::string("Outputs/chosen.out") : w.fixedName);
    const fs::path folder = fs::path(target).parent_path();
    fs::create_directories(folder);
    for (const auto& p : planted) {
      if (p.anotherUsers && ::geteuid() != 0) continue;
      const std::string path = (folder / p.name).string();
      std::ofstream(path) << "left";
      if (p.old) fs::last_write_time(path, twoHoursAgo);
      if (p.anotherUsers) {
        ASSERT_EQ(::lchown(path.c_str(), 4242, 4242), 0);
      }
    }
    EXPECT_TRUE(w.write(f, target)) << (f.t.app.boxes.empty() ? "" : f.t.app.boxes[0].text);
    for (const auto& p : planted) {
      if (p.anotherUsers && ::geteuid() != 0) continue;
      EXPECT_EQ(fs::exists(folder / p.name), !p.removed) << p.name;
    }
  }
}

}  // namespace
}  // namespace quillon
