// A child process performs each operation on a large book and is killed with SIGKILL at many
// points inside it. After every kill the database must open, pass PRAGMA integrity_check, and
// hold the operation wholly done or wholly absent; a trade-file load may also stop between whole
// trades, never inside one.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "bigbook.h"
#include "childprocess.h"
#include "crashchild.h"
#include "testdb.h"

namespace quillon::reliability {
namespace {

namespace fs = std::filesystem;

// An unset, non-numeric, zero or negative value gives the fallback.
int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

const char* const kDbFile = "/Masters/QUILLON2007.db";

// Copies the main file only, so the source book must be closed with nothing left in a log beside
// it.
void copyBook(const std::string& from, const std::string& to) {
  fs::create_directories(to + "/Masters");
  // A killed run can leave these behind, and SQLite could apply them to the fresh copy, mixing two
  // runs.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(to + kDbFile + suffix);
  fs::copy_file(from + kDbFile, to + kDbFile, fs::copy_options::overwrite_existing);
}

// The argument is a sheet key or a trade file's path, or empty where the operation needs none.
struct Operation {
  const char* name;
  std::string arg;
  bool wholeTradesOnly;  // a load: may also stop between two trades
};

// Partial is accepted for a load only; for the other operations a state in between is a failure.
enum class Found { Absent, Done, Partial };

// The book is built once for the suite and only read from then on; each run works on a fresh copy,
// so no kill affects the next one.
class CrashConsistency : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    book_ = new test::TempFolder;
    sheets_ = BuildBigBook(book_->path(), bookSizeFromEnvironment());
  }
  static void TearDownTestSuite() {
    delete book_;
    book_ = nullptr;
  }

  // The state of the book before and after one operation.
  struct Ends {
    Fingerprint before, after;
    std::vector<std::string> tradesBefore, tradesAfter;  // TempTrack, for a load
  };

  // Opens the database as the program does and checks it; the state found, or a failure.
  ::testing::AssertionResult inspect(const std::string& folder, const Operation& op,
                                     const Ends& ends, Found& found) {
    // Opening is part of the check, since it makes SQLite recover from the kill; an exception on
    // the way becomes a failure. `found` is set only on success.
    try {
      Database db(folder + kDbFile, folder);
      {
        // A sound file gives the single row "ok", and each problem found gives a row of its own,
        // so any other joined text is a failure.
        SQLite::Statement check(db.sql(), "PRAGMA integrity_check");
        std::string result;
        while (check.executeStep()) result += check.getColumn(0).getString() + ";";
        if (result != "ok;") return ::testing::AssertionFailure() << "integrity_check: " << result;
      }
      // Comes before the fingerprints, so a load that stopped between trades must have its
      // positions in step as well.
      if (auto m = PositionsMismatch(db.sql()); !m.empty()) {
        return ::testing::AssertionFailure() << "positions and trades disagree: " << m;
      }
      // Equality with either end settles the matter; only a state that matches neither goes on to
      // the checks for a partial load.
      const Fingerprint now = FingerprintOf(db.sql());
      if (now == ends.before) {
        found = Found::Absent;
        return ::testing::AssertionSuccess();
      }
      if (now == ends.after) {
        found = Found::Done;
        return ::testing::AssertionSuccess();
      }
      const auto differ = DifferingTables(now, ends.before);
      std::string names;
      for (const auto& t : differ) names += " " + t;
      if (!op.wholeTradesOnly) {
        return ::testing::AssertionFailure() << "half done; tables changed:" << names;
      }
      // A change in any other table cannot come from a load that merely stopped early.
      const std::set<std::string> loadTables = {"TempSheetList", "TempSheets", "TempTrack"};
      for (const auto& t : differ) {
        if (!loadTables.count(t)) return ::testing::AssertionFailure() << "load changed " << t;
      }
      // Both tests need sorted rows and count duplicates. The old trades must all be there and no
      // row may be foreign to the full load: with a before and a, b, c after, a and b pass, but b
      // alone fails.
      const auto trades = SortedRows(db.sql(), "TempTrack");
      if (!std::includes(trades.begin(), trades.end(), ends.tradesBefore.begin(),
                         ends.tradesBefore.end()) ||
          !std::includes(ends.tradesAfter.begin(), ends.tradesAfter.end(), trades.begin(),
                         trades.end())) {
        return ::testing::AssertionFailure() << "trade rows are not a part of the load";
      }
      found = Found::Partial;
      return ::testing::AssertionSuccess();
    } catch (const std::exception& e) {
      return ::testing::AssertionFailure() << "the database does not open: " << e.what();
    }
  }

  static test::TempFolder* book_;
  static std::vector<BookSheet> sheets_;
};

test::TempFolder* CrashConsistency::book_ = nullptr;
std::vector<BookSheet> CrashConsistency::sheets_;

// Runs each operation once to its end to learn its result and length, then kills it at points
// spread over that length, `rounds` times by step and `rounds` times by delay.
TEST_F(CrashConsistency, EveryOperationIsWhollyDoneOrAbsentAfterSIGKILL) {
  const int rounds = envInt("QUILLON_CRASH_ROUNDS", kUnderSanitizer ? 2 : 4);
  const auto seed = static_cast<uint32_t>(envInt("QUILLON_CRASH_SEED", 2007));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::string self = SelfExecutable();
  const Operation operations[] = {
      {"save", "", false},
      {"delete", sheets_[sheets_.size() / 2].key, false},
      {"backup", "", false},
      {"restore", "", false},
      {"load", book_->file("next.txt"), true},
      {"create", "", false},
      {"deletetrades", sheets_[0].key, false},
  };
  // `before` is read once from the untouched book; `after` is filled again for each operation.
  Ends ends;
  {
    SQLite::Database db(book_->path() + kDbFile);
    ends.before = FingerprintOf(db);
    ends.tradesBefore = SortedRows(db, "TempTrack");
    ASSERT_EQ(PositionsMismatch(db), "");
  }
  test::TempFolder work;

  for (const auto& op : operations) {
    SCOPED_TRACE(op.name);
    // A run to the end gives the operation's whole result, its duration and its step count.
    copyBook(book_->path(), work.path());
    long micros = 0, steps = 0;
    {
      ChildProcess child(CrashChildArguments(self, op.name, work.path(), op.arg));
      ASSERT_EQ(child.readLine(60000), "R");
      const std::string done = child.readLine(120000);
      ASSERT_EQ(std::sscanf(done.c_str(), "D %ld %ld", &micros, &steps), 2) << done;
      const int status = child.wait();
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    {
      Database db(work.path() + kDbFile, work.path());
      ends.after = FingerprintOf(db.sql());
      if (op.wholeTradesOnly) ends.tradesAfter = SortedRows(db.sql(), "TempTrack");
    }
    // If both ends were equal, each kill would count as absent and the test would prove nothing.
    ASSERT_NE(ends.after, ends.before) << "the operation changed nothing";
    ASSERT_GT(steps, 1);

    int absent = 0, done = 0, partial = 0;
    for (int mode = 0; mode < 2; ++mode) {
      for (int i = 0; i < rounds; ++i) {
        copyBook(book_->path(), work.path());
        // Puts one random point in each equal slice of the run: with 4 rounds, i = 2 and a draw of
        // 0.5 give 0.625, which is step 625 of 1000. This way early and late parts are both hit
        // whatever the seed.
        const double fraction = (i + unit(rng)) / rounds;
        std::vector<std::string> args = CrashChildArguments(self, op.name, work.path(), op.arg);
        std::string where;
        if (mode == 0) {
          // Inside the operation's statements: at a virtual-machine step.
          const long at = std::max(1L, static_cast<long>(fraction * static_cast<double>(steps)));
          args.insert(args.end(), {"--kill-at-step", std::to_string(at)});
          where = "step " + std::to_string(at) + " of " + std::to_string(steps);
        }
        ChildProcess child(args);
        // The child has started by now, so the delay below is not used up by its start. It can
        // reach 1.2 times the measured duration, so some kills fall after the operation: 0.95 of
        // 10,000 us gives 11,400 us.
        ASSERT_EQ(child.readLine(60000), "R");
        if (mode == 1) {
          // Anywhere, the writes of the commit and the close included: after a delay.
          const auto delay = std::chrono::microseconds(
              static_cast<long>(fraction * 1.2 * static_cast<double>(micros)));
          where = "after " + std::to_string(delay.count()) + " us of " + std::to_string(micros);
          std::this_thread::sleep_for(delay);
          child.kill(SIGKILL);
        }
        // The child must be gone before the file is opened, or its locks and writes could disturb
        // the check.
        const int status = child.wait();
        // A late kill may find the child already finished, so a normal exit with 0 is accepted
        // too; any other exit code is a failure.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << where;
        Found found = Found::Absent;
        ASSERT_TRUE(inspect(work.path(), op, ends, found)) << "killed " << where;
        (found == Found::Absent ? absent : found == Found::Done ? done : partial)++;
      }
    }
    std::printf("%-8s %5ld us %6ld steps: %d absent, %d partial, %d done\n", op.name, micros, steps,
                absent, partial, done);
    // The earliest kills fell inside the operation.
    EXPECT_GT(absent + partial, 0);
  }
}

// The checks above would see a trade written by halves.
TEST(CrashChecks, APositionWithoutItsTradeOrATradeWithoutItsPositionIsSeen) {
  // One month per symbol, two strikes on each side and 200 records per file keep this book small.
  test::TempFolder folder;
  BuildBigBook(folder.path(), BookSize{1, 2, 200});
  Database book(folder.path() + kDbFile, folder.path());
  SQLite::Database& db = book.sql();
  ASSERT_EQ(PositionsMismatch(db), "");
  const Fingerprint whole = FingerprintOf(db);
  // The first two remove a futures and an option trade but leave their positions; the third moves
  // a trade to a strike half a point away, where no position matches it.
  const char* const halves[] = {
      "DELETE FROM [TempTrack] WHERE rowid = (SELECT MAX(rowid) FROM [TempTrack] WHERE [F_O] = "
      "'FUT')",
      "DELETE FROM [TempTrack] WHERE rowid = (SELECT MAX(rowid) FROM [TempTrack] WHERE [F_O] = "
      "'CE')",
      "UPDATE [TempTrack] SET [Strike] = [Strike] + 0.5 WHERE rowid = (SELECT MAX(rowid) FROM "
      "[TempTrack] WHERE [F_O] = 'PE')",
  };
  for (const char* half : halves) {
    // Leaving the scope without a commit rolls back, so each statement starts from the whole book;
    // the last check confirms that.
    SQLite::Transaction t(db);
    db.exec(half);
    EXPECT_NE(PositionsMismatch(db), "") << half;
    EXPECT_NE(FingerprintOf(db), whole) << half;
  }
  EXPECT_EQ(FingerprintOf(db), whole);
}

}  // namespace
}  // namespace quillon::reliability
