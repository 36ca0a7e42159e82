// Disk and database faults: a read-only database, one locked by another process, a full file
// system and a log that cannot be written. Every write operation must report its failure (logged
// with its tag where the log can be written) and leave no table half-written.
#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "bigbook.h"
#include "childprocess.h"
#include "crashchild.h"
#include "faultenv.h"
#include "saving.h"
#include "sheetcreation.h"
#include "sheetlisttables.h"
#include "testdb.h"
#include "tradeloader.h"
#include "tradeposting.h"
#include "workbookcheck.h"
#include "workbookwriter.h"
#include "workingcopies.h"

namespace quillon::reliability {
namespace {

namespace fs = std::filesystem;

// The program's objects over an installation folder whose book exists already.
struct Session {
  Session(const std::string& home, const std::string& logPath)
      : db(home + "/Masters/QUILLON2007.db", home),
        log(home, [] { return test::TestInstallation::fixedNow(); }),
        state(db, log, app, home, [] { return test::TestInstallation::fixedNow(); }),
        windows(state) {
    log.FileName(logPath);
  }
  Database db;
  clsLog log;
  test::RecordingAppPort app;
  AppState state;
  OpenWindows windows;
};

// One write operation of the program: what it returns or throws is its report of a failure.
struct Operation {
  const char* name;
  const char* tag;  // the tag it logs under itself; nullptr when its caller logs
  std::function<bool(Session&, const std::string& home)> run;  // true: it succeeded
};

std::string firstSheet(Session& s) {
  SQLite::Statement q(s.db.sql(), "SELECT [Sheet] FROM [TempSheetList] ORDER BY [Sheet]");
  q.executeStep();
  return q.getColumn(0).getString();
}

const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = {
      {"SaveAllSheets", "MDISAVEFORM", [](Session& s, auto&) { return SaveAllSheets(s.state); }},
      {"ModifyFuture", "MANUALFUTURE",
       [](Session& s, auto&) {
         return ModifyFuture(s.state, Posting{.Sheet = firstSheet(s),
                                              .QTY = 50,
                                              .Price = 1000,
                                              .TradeNo = 0,
                                              .TradeNo2 = "0",
                                              .Timed = s.state.nowText()});
       }},
      {"ModifyOption", "MANUALOPTION",
       [](Session& s, auto&) {
         SQLite::Statement q(s.db.sql(),
                             "SELECT [Sheet], [Strike] FROM [TempSheets] ORDER BY rowid LIMIT 1");
         q.executeStep();
         return ModifyOption(s.state, Posting{.Sheet = q.getColumn(0).getString(),
                                              .Strike = q.getColumn(1).getDouble(),
                                              .OptionType = "CE",
                                              .QTY = -25,
                                              .Price = 12.5,
                                              .TradeNo = 0,
                                              .TradeNo2 = "0",
                                              .Timed = s.state.nowText()});
       }},
      {"DeleteSheetRows", nullptr,
       [](Session& s, auto&) {
         DeleteSheetRows(s.state, firstSheet(s));
         return true;
       }},
      {"BackupSheets", nullptr,
       [](Session& s, auto&) {
         BackupSheets(s.state);
         return true;
       }},
      {"RestoreSheets", nullptr,
       [](Session& s, auto&) {
         RestoreSheets(s.state);
         return true;
       }},
      {"RebuildWorkingCopies", nullptr,
       [](Session& s, auto&) {
         RebuildWorkingCopies(s.state);
         return true;
       }},
      {"CreateNewSheet", nullptr,
       [](Session& s, auto&) {
         NewSheetInput in;
         in.key = in.name = "INFYAPR";
         in.symbol = "INFY";
         in.middle = "1000";
         in.below = in.above = "30";
         in.priceDiff = "10";
         in.intRate = "10";
         in.expiry = Date{std::chrono::year{2009}, std::chrono::month{4}, std::chrono::day{30}};
         return !CreateNewSheet(s.db, in, s.state.today()).has_value();
       }},
      {"LoadTradeRecords", nullptr,
       [](Session& s, const std::string& home) {
         LoadTradeRecords(s.state, home + "/next.txt");
         return s.app.boxes.empty();
       }},
  };
  return ops;
}

// A fault: set up before a session opens the book and after it has, and taken away again
// before the book is inspected.
struct Fault {
  std::function<void()> beforeOpen = [] {};
  std::function<void(Session&)> afterOpen = [](Session&) {};
  std::function<void()> disarm = [] {};
  bool logWritable = true;
};

// Runs every operation in a new session under the fault.
void expectEveryOperationFailsCleanly(const std::string& home, const std::string& logPath,
                                      const Fault& fault) {
  Fingerprint before;
  {
    Database db(home + "/Masters/QUILLON2007.db", home);
    before = FingerprintOf(db.sql());
  }
  for (const auto& op : operations()) {
    SCOPED_TRACE(op.name);
    std::string thrown;
    bool succeeded = false;
    std::string logged;
    const auto logBefore = test::readFile(logPath).size();
    fault.beforeOpen();
    try {
      Session s(home, logPath);
      fault.afterOpen(s);
      try {
        succeeded = op.run(s, home);
      } catch (const std::exception& e) {
        thrown = e.what();
      }
      fault.disarm();
    } catch (const std::exception& e) {
      fault.disarm();
      ADD_FAILURE() << "the session does not open: " << e.what();
      continue;
    }
    logged = test::readFile(logPath).substr(logBefore);
    EXPECT_FALSE(succeeded) << "the failure was reported as success";
    if (op.tag) {
      EXPECT_TRUE(thrown.empty()) << thrown;
      if (fault.logWritable) {
        EXPECT_NE(logged.find(std::string(" in ") + op.tag), std::string::npos) << logged;
      }
    } else if (!succeeded) {
      EXPECT_FALSE(thrown.empty());
    }
    Database db(home + "/Masters/QUILLON2007.db", home);
    const auto changed = DifferingTables(FingerprintOf(db.sql()), before);
    std::string names;
    for (const auto& t : changed) names += " " + t;
    EXPECT_TRUE(changed.empty()) << "tables changed:" << names;
  }
}

class DiskFaults : public ::testing::Test {
 protected:
  void SetUp() override { BuildBigBook(folder.path(), BookSize{1, 3, 300}); }
  std::string dbPath() const { return folder.path() + "/Masters/QUILLON2007.db"; }
  std::string logPath() const { return folder.path() + "/LogQUILLON2007.txt"; }
  test::TempFolder folder;
};

TEST_F(DiskFaults, AReadOnlyDatabaseFile) {
  std::unique_ptr<PermissionsApply> perms;
  Fault f;
  f.beforeOpen = [&] {
    perms = std::make_unique<PermissionsApply>();
    ::chmod(dbPath().c_str(), 0400);
  };
  f.disarm = [&] {
    ::chmod(dbPath().c_str(), 0600);
    perms.reset();
  };
  expectEveryOperationFailsCleanly(folder.path(), logPath(), f);
}

TEST_F(DiskFaults, ADatabaseLockedByAnotherProcess) {
  std::unique_ptr<ChildProcess> holder;
  Fault f;
  f.beforeOpen = [&] {
    holder = std::make_unique<ChildProcess>(
        CrashChildArguments(SelfExecutable(), "hold", folder.path(), ""));
    ASSERT_EQ(holder->readLine(30000), "R");
  };
  // The program waits two seconds for a lock; the test need not.
  f.afterOpen = [](Session& s) { s.db.sql().setBusyTimeout(50); };
  f.disarm = [&] { holder.reset(); };
  expectEveryOperationFailsCleanly(folder.path(), logPath(), f);
}

TEST(DiskFull, EveryOperationFailsCleanlyOnAFullFileSystem) {
  test::TempFolder folder, logFolder;
  const std::string home = folder.file("home");
  fs::create_directories(home);
  const std::string logPath = logFolder.file("LogQUILLON2007.txt");
  SmallFileSystem small(home, 4 << 20);
  std::unique_ptr<FileSizeLimit> limit;
  Fault f;
  if (small.ok()) {
    f.afterOpen = [&](Session&) { small.fill(); };
    f.disarm = [&] { fs::remove(home + "/filler"); };
  } else {
    // No file system of our own: no file may grow past what it holds already.
    std::printf("no small file system (%s): a file size limit stands in\n", small.why().c_str());
    f.afterOpen = [&](Session&) { limit = std::make_unique<FileSizeLimit>(4096); };
    f.disarm = [&] { limit.reset(); };
    f.logWritable = false;
  }
  BuildBigBook(home, BookSize{1, 3, 300});
  expectEveryOperationFailsCleanly(home, logPath, f);
}

long rows(Session& s, const char* table) {
  SQLite::Statement q(s.db.sql(), std::string("SELECT COUNT(*) FROM ") + bracket(table));
  q.executeStep();
  return q.getColumn(0).getInt64();
}

// A write that found the book locked must not leave the connection unable to write once the
// lock is gone: the same session books and saves again.
TEST_F(DiskFaults, WritesWorkAgainOnceTheLockIsGone) {
  Session s(folder.path(), logPath());
  s.db.sql().setBusyTimeout(50);
  const long trades = rows(s, "TempTrack");
  const std::string sheet = firstSheet(s);
  {
    ChildProcess holder(CrashChildArguments(SelfExecutable(), "hold", folder.path(), ""));
    ASSERT_EQ(holder.readLine(30000), "R");
    EXPECT_FALSE(ModifyFuture(s.state, Posting{.Sheet = sheet,
                                               .QTY = 50,
                                               .Price = 1000,
                                               .TradeNo = 0,
                                               .TradeNo2 = "0",
                                               .Timed = s.state.nowText()}));
    EXPECT_FALSE(SaveAllSheets(s.state));
    EXPECT_ANY_THROW(DeleteSheetRows(s.state, sheet));
  }
  EXPECT_EQ(rows(s, "TempTrack"), trades);
  EXPECT_TRUE(ModifyFuture(s.state, Posting{.Sheet = sheet,
                                            .QTY = 50,
                                            .Price = 1000,
                                            .TradeNo = 0,
                                            .TradeNo2 = "0",
                                            .Timed = s.state.nowText()}));
  EXPECT_TRUE(SaveAllSheets(s.state));
  EXPECT_EQ(rows(s, "TempTrack"), trades + 1);
  EXPECT_EQ(rows(s, "Track"), trades + 1);
  EXPECT_EQ(test::readFile(logPath()).find("statements in progress"), std::string::npos);
}

// A log file that takes no line: the failure still reaches a log where one can be written, and
// what the operation reports does not depend on the log.
TEST_F(DiskFaults, ALogFileThatCannotBeWritten) {
  const std::string fallback = folder.file("Log.txt");
  const std::string lockedLog = logPath();
  const std::string lockedBefore = test::readFile(lockedLog);
  PermissionsApply perms;
  ASSERT_TRUE(perms.ok());
  ASSERT_EQ(::chmod(lockedLog.c_str(), 0400), 0);
  {
    Session s(folder.path(), lockedLog);
    s.db.exec(
        "CREATE TRIGGER [fail_save] BEFORE INSERT ON [Track] BEGIN SELECT RAISE(ABORT, "
        "'disk I/O error'); END");
    EXPECT_FALSE(SaveAllSheets(s.state));
    EXPECT_NE(test::readFile(fallback).find("disk I/O error in MDISAVEFORM"), std::string::npos);
    s.db.exec("DROP TRIGGER [fail_save]");
    EXPECT_TRUE(SaveAllSheets(s.state));
    EXPECT_NE(test::readFile(fallback).find(" : All Sheets Saved Successfully"), std::string::npos);

    // Neither file takes a line: nothing escapes the log, the results stand.
    ASSERT_EQ(::chmod(fallback.c_str(), 0400), 0);
    const std::string before = test::readFile(fallback);
    EXPECT_TRUE(SaveAllSheets(s.state));
    EXPECT_TRUE(ModifyFuture(s.state, Posting{.Sheet = firstSheet(s),
                                              .QTY = 50,
                                              .Price = 1000,
                                              .TradeNo = 0,
                                              .TradeNo2 = "0",
                                              .Timed = s.state.nowText()}));
    EXPECT_EQ(test::readFile(fallback), before);
  }
  EXPECT_EQ(test::readFile(lockedLog), lockedBefore);
  ::chmod(lockedLog.c_str(), 0600);
  ::chmod(fallback.c_str(), 0600);
}

// What `work` says, run in a forked child (its limits and mounts end with it).
std::string saidByAChild(const std::function<std::string()>& work) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child";
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string said;
    try {
      said = work();
    } catch (const std::exception& e) {
      said = e.what();
    }
    (void)!::write(pipeFds[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string said;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) said.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the child did not end well: " + std::to_string(status);
  }
  return said;
}

WorkbookWriter thirtyThousandRows() {
  WorkbookWriter book;
  for (int r = 0; r < 30000; ++r) {
    for (int c = 0; c < 6; ++c) {
      book.text(r, c, "row " + std::to_string(r) + " column " + std::to_string(c) + " ");
    }
  }
  return book;
}

std::size_t entriesOf(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

// A workbook written by a process under a file-size limit: the workbook library cuts its
// temporary parts where the limit stops them and still reports success. The export must say that
// the workbook was not written and keep the earlier file.
TEST(DiskFull, AWorkbookCutByAFileSizeLimitIsNotSavedOverTheEarlierOne) {
  test::TempFolder folder;
  const std::string path = folder.file("NetPosition.xlsx");
  const WorkbookWriter book = thirtyThousandRows();
  WorkbookWriter earlier;
  earlier.text(0, 0, "the earlier export");
  earlier.save(path, "");
  const std::string before = test::readFile(path);

  const std::string said = saidByAChild([&] {
    const FileSizeLimit limit(256 * 1024);
    book.save(path, "");
    return std::string("saved");
  });
  EXPECT_EQ(said.rfind("Workbook Not Written : ", 0), 0u) << said;
  EXPECT_TRUE(test::readFile(path) == before) << "the earlier workbook was replaced";
  EXPECT_EQ(entriesOf(folder.path()), 1u);

  // Without the limit the same workbook is written whole.
  book.save(path, "");
  EXPECT_TRUE(test::readFile(path) != before);
}

// The system's temporary folder full: the library's temporary parts go to the target's folder,
// so the workbook is written whole all the same (needs a mount namespace of the test's own).
TEST(DiskFull, AWorkbookIsWrittenWhenTheSystemsTemporaryFolderIsFull) {
  // The target outside the temporary folder that is filled.
  std::string pattern = (fs::current_path() / "workbook-target-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  const std::string path = folder + "/NetPosition.xlsx";
  const WorkbookWriter book = thirtyThousandRows();

  const std::string said = saidByAChild([&] {
    // Where the C library makes its temporary files, whatever TMPDIR says.
    if (folder.rfind("/tmp/", 0) == 0) return std::string("skip: the build is inside /tmp");
    SmallFileSystem small("/tmp", 64 * 1024);
    if (!small.ok()) return "skip: " + small.why();
    small.fill();
    book.save(path, "");
    return std::string("saved");
  });
  const bool skipped = said.rfind("skip: ", 0) == 0;
  if (!skipped) {
    EXPECT_EQ(said, "saved");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
      EXPECT_EQ(WorkbookFault(fd, 30000), "");
      ::close(fd);
    }
    EXPECT_EQ(entriesOf(folder), 1u);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (skipped) GTEST_SKIP() << said;
}

}  // namespace
}  // namespace quillon::reliability
