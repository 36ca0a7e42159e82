// The save and the start-up rebuild copy only the rows the change record names. Random sequences
// of the operations that write the saved tables and their working copies, with SIGKILLs and
// restarts between them, must leave after each step what full copies would make of the file
// (checked by the child process itself, see changechild.h). Between two sessions another program
// now and then rewrites the file (see outsiderewrite.h), after a trade deleted and not saved: a
// dump loaded again and the rows copied into a new file renumber the rows, and the record must
// start again (every pair asks for a full copy); a VACUUM of the file and a VACUUM INTO put in its
// place keep the header's mark and the rowids of tables with an index (all six have one), and the
// record holds.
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

long envLong(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && std::atol(v) > 0 ? std::atol(v) : fallback;
}

// A trade of the working copy deleted and not saved, then the book's file rewritten as `how` says,
// then opened as the program opens it: the record is started again, or, after a VACUUM (in place
// or INTO a file put in its place), kept as it was.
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
    if (how == OutsideRewrite::VacuumInPlace || how == OutsideRewrite::VacuumInto) {
      EXPECT_EQ(db.changes().kept(p), before[pair] == 1) << nameOf(how) << ", " << pair;
    } else {
      EXPECT_FALSE(db.changes().kept(p)) << nameOf(how) << ", " << pair;
      EXPECT_EQ(db.changes().changedRowCount(p), 0) << nameOf(how) << ", " << pair;
    }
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
    // Another program rewrites the file before the next session, each way in turn.
    if (done < total && (sessions == 1 || rng() % 2 == 0)) {
      const auto how = static_cast<OutsideRewrite>(rewrites++ % 4);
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

}  // namespace
}  // namespace quillon::reliability
