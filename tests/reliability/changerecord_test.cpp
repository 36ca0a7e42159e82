// The save and the start-up rebuild copy only the rows the change record names. Random sequences
// of the operations that write the saved tables and their working copies, with SIGKILLs and
// restarts between them, must leave after each step what full copies would make of the file
// (checked by the child process itself, see changechild.h). Between two sessions another program
// now and then rewrites the file (see outsiderewrite.h), after a trade deleted and not saved: a
// dump loaded again, the rows copied into a new file and the trade table rebuilt in the file by
// SQLite's recipe for altering a table renumber the rows, and the record must start again (every
// pair asks for a full copy). A VACUUM of the file and a VACUUM INTO put in its place start it
// again too: SQLite may renumber the rows of a table without an INTEGER PRIMARY KEY in a VACUUM
// (3.40 happens to keep those of tables with an index), and both move the schema cookie.
// QUILLON_CHANGE_STEPS sets the number of steps (10,000 for the long run), QUILLON_CHANGE_SEED the
// seed.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "bigbook.h"
#include "changechild.h"
#include "childprocess.h"
#include "outsiderewrite.h"
#include "workingcopies.h"

namespace quillon::reliability {
namespace {

constexpr long kRewriteKinds = 5;

long envLong(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && std::atol(v) > 0 ? std::atol(v) : fallback;
}

// A trade of the working copy deleted and not saved, then the book's file rewritten as `how` says,
// then opened as the program opens it: the record is started again, whatever the rewrite (a
// VACUUM in place or INTO a file put in its place included).
void rewriteAndCheck(const std::string& folder, OutsideRewrite how, uint32_t which,
                     long& keptBefore) {
  const std::string path = folder + "/Masters/QUILLON2007.db";
  {
    Database db(path, folder);
    SQLite::Statement del(db.sql(),
                          "DELETE FROM [TempTrack] WHERE rowid = (SELECT rowid FROM [TempTrack] "
                          "ORDER BY rowid LIMIT 1 OFFSET ?)");
    del.bind(1, static_cast<int64_t>(which % 100));
    del.exec();
  }
  std::map<std::string, int> before;
  {
    SQLite::Database raw(path, SQLite::OPEN_READWRITE);
    SQLite::Statement q(raw, "SELECT [Pair], [Kept] FROM [ChangeState]");
    while (q.executeStep()) before[q.getColumn(0).getString()] = q.getColumn(1).getInt();
  }
  RewriteOutside(path, folder, how);
  Database db(path, folder);
  for (int p = 0; p < ChangeRecord::kPairs; ++p) {
    const std::string pair = ChangeRecord::kSavedTables[static_cast<size_t>(p)];
    keptBefore += before[pair] == 1 ? 1 : 0;
    EXPECT_FALSE(db.changes().kept(p)) << nameOf(how) << ", " << pair;
    EXPECT_EQ(db.changes().changedRowCount(p), 0) << nameOf(how) << ", " << pair;
  }
}

TEST(ChangeRecord, RandomStepsKillsAndRestartsAlwaysMatchAFullCopy) {
  const long total = envLong("QUILLON_CHANGE_STEPS", kUnderSanitizer ? 30 : 100);
  const auto seed = static_cast<uint32_t>(envLong("QUILLON_CHANGE_SEED", 13));
  test::TempFolder book;
  BookSize size;
  size.monthsPerSymbol = 1;
  size.strikesEachSide = 2;
  size.tradesPerFile = 120;
  {
    const auto sheets = BuildBigBook(book.path(), size);
    std::ofstream out(book.path() + kChangeSheetsFile);
    for (const auto& s : sheets) {
      out << s.key << ' ' << s.symbol << ' ' << s.expiryText << ' ' << s.middle << ' ' << s.step
          << '\n';
    }
  }
  {
    // The book starts with a recorded day: the last load is not saved yet.
    Database db(book.path() + "/Masters/QUILLON2007.db", book.path());
    SQLite::Statement q(db.sql(), "SELECT COUNT(*) FROM [ChangedRows]");
    ASSERT_TRUE(q.executeStep());
    ASSERT_GT(q.getColumn(0).getInt(), 0);
  }

  std::mt19937 rng(seed);
  const std::string self = SelfExecutable();
  long done = 0, sessions = 0, kills = 0, failedSteps = 0, rewrites = 0, keptBeforeRewrite = 0;
  std::map<std::string, long> byName;
  while (done < total) {
    const long steps = std::min<long>(total - done, 1 + static_cast<long>(rng() % 30));
    std::vector<std::string> args = {self, "--change-child", book.path(), std::to_string(rng()),
                                     std::to_string(steps)};
    // The first session is always killed, early (inside its start-up check), so every run has a
    // kill whatever the seed and the number of steps.
    const bool kill = sessions == 0 || rng() % 5 < 2;
    const long killAt = sessions == 0 ? 1 + rng() % 200 : 1 + rng() % 6000;
    if (kill) args.insert(args.end(), {"--kill-at-step", std::to_string(killAt)});
    ChildProcess child(args);
    ASSERT_EQ(child.readLine(60000), "R") << "session " << sessions;
    for (std::string line = child.readLine(120000); !line.empty(); line = child.readLine(120000)) {
      ASSERT_NE(line[0], 'F') << "session " << sessions << ", step " << done << ": " << line;
      ++done;
      ++byName[line.substr(
          2, line.find(':') == std::string::npos ? std::string::npos : line.find(':') - 2)];
      if (line.rfind("S failed", 0) == 0) ++failedSteps;
    }
    const int status = child.wait();
    if (WIFSIGNALED(status)) {
      ASSERT_TRUE(kill && WTERMSIG(status) == SIGKILL) << "session " << sessions;
      ++kills;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "session " << sessions << " ended with " << status;
    }
    ++sessions;
    // Another program rewrites the file before the next session, each way in turn (after every
    // session until each way has been taken once).
    if (done < total && (rewrites < kRewriteKinds || rng() % 2 == 0)) {
      const auto how = static_cast<OutsideRewrite>(rewrites++ % kRewriteKinds);
      ASSERT_NO_FATAL_FAILURE(rewriteAndCheck(book.path(), how, rng(), keptBeforeRewrite));
      ++byName[std::string("rewritten outside the program: ") + nameOf(how)];
    }
  }
  // The start after the last session.
  ChildProcess last({self, "--change-child", book.path(), "1", "0"});
  ASSERT_EQ(last.readLine(60000), "R");
  ASSERT_EQ(last.readLine(120000), "");
  const int status = last.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::printf("%ld steps in %ld sessions, %ld killed, %ld refused\n", done, sessions, kills,
              failedSteps);
  for (const auto& [name, n] : byName) std::printf("  %-24s %ld\n", name.c_str(), n);
  EXPECT_GT(kills, 0);
  // The file was rewritten while records were kept, so that starting them again mattered.
  EXPECT_GT(rewrites, 0);
  EXPECT_GT(keptBeforeRewrite, 0);
  // Most steps did what they were asked.
  EXPECT_LT(failedSteps * 4, done);
}

// The record as the file holds it: its mark in the header and in [ChangeFile], the pairs' states
// and their recorded rows.
struct StoredRecord {
  int64_t header = 0;
  int64_t token = 0;
  std::map<std::string, int> kept;
  std::map<std::string, int64_t> rows;
  bool operator==(const StoredRecord&) const = default;
};

StoredRecord readRecord(SQLite::Database& db) {
  StoredRecord r;
  r.header = db.execAndGet("PRAGMA user_version").getInt64();
  r.token = db.execAndGet("SELECT [Token] FROM [ChangeFile]").getInt64();
  SQLite::Statement q(db, "SELECT [Pair], [Kept] FROM [ChangeState]");
  while (q.executeStep()) r.kept[q.getColumn(0).getString()] = q.getColumn(1).getInt();
  SQLite::Statement n(db, "SELECT [Pair], COUNT(*) FROM [ChangedRows] GROUP BY [Pair]");
  while (n.executeStep()) r.rows[n.getColumn(0).getString()] = n.getColumn(1).getInt64();
  return r;
}

// The program's own changes of the schema (the triggers that the full copies of the save and of
// the start-up rebuild, a Backup and a Restore drop and make again) take the schema cookie into the
// record's mark in their own unit of work: the next start finds the record as the session left it
// and keeps it, also after a session killed right after a Backup.
TEST(ChangeRecord, TheProgramsOwnSchemaChangesLeaveTheRecordKept) {
  test::TempFolder book;
  BookSize size;
  size.monthsPerSymbol = 1;
  size.strikesEachSide = 2;
  size.tradesPerFile = 60;
  {
    const auto sheets = BuildBigBook(book.path(), size);
    std::ofstream out(book.path() + kChangeSheetsFile);
    for (const auto& s : sheets) {
      out << s.key << ' ' << s.symbol << ' ' << s.expiryText << ' ' << s.middle << ' ' << s.step
          << '\n';
    }
  }
  const std::string path = book.path() + "/Masters/QUILLON2007.db";
  struct Session {
    const char* what;
    std::vector<std::string> steps;
    bool killed;
    bool keptAfter;  // every pair kept, trades recorded (false after a Restore: full copies due)
  };
  const Session sessions[] = {
      {"a restore, the save by full copies, a backup, a trade, the end without a save",
       {"start", "post", "restore", "post", "save", "backup", "post"},
       false,
       true},
      {"ended by a restore", {"start", "post", "restore"}, false, false},
      {"the start-up rebuild by full copies, a trade, the end without a save",
       {"start", "post"},
       false,
       true},
      {"the full copies of a save, killed right after a backup",
       {"start", "post", "save-full", "post", "backup", "kill"},
       true,
       true},
  };
  for (const Session& session : sessions) {
    SCOPED_TRACE(session.what);
    std::vector<std::string> args = {SelfExecutable(), "--session-child", book.path()};
    args.insert(args.end(), session.steps.begin(), session.steps.end());
    ChildProcess child(args);
    const int status = child.wait();
    if (session.killed) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    StoredRecord left;
    {
      SQLite::Database raw(path, SQLite::OPEN_READWRITE);
      left = readRecord(raw);
    }
    // The next start.
    Database db(path, book.path());
    EXPECT_TRUE(readRecord(db.sql()) == left) << "the record was started again";
    for (int p = 0; p < ChangeRecord::kPairs; ++p) {
      EXPECT_EQ(db.changes().kept(p), session.keptAfter) << ChangeRecord::kSavedTables[p];
    }
    if (session.keptAfter) {
      EXPECT_GT(db.changes().changedRowCount(2), 0);
    }
  }
}

}  // namespace
}  // namespace quillon::reliability
