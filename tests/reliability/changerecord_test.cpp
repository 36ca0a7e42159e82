// The save and the start-up rebuild copy only the rows the change record names. Random sequences
// of the operations that write the saved tables and their working copies, with SIGKILLs and
// restarts between them, must leave after each step what full copies would make of the file
// (checked by the child process itself, see changechild.h). QUILLON_CHANGE_STEPS sets the number of
// steps (10,000 for the long run), QUILLON_CHANGE_SEED the seed.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "bigbook.h"
#include "changechild.h"
#include "childprocess.h"
#include "workingcopies.h"

namespace quillon::reliability {
namespace {

long envLong(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && std::atol(v) > 0 ? std::atol(v) : fallback;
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
  long done = 0, sessions = 0, kills = 0, failedSteps = 0;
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
  // Most steps did what they were asked.
  EXPECT_LT(failedSteps * 4, done);
}

}  // namespace
}  // namespace quillon::reliability
