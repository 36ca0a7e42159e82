// Trade files that a broken or hostile terminal might write: missing fields, extra commas, huge
// numbers, binary bytes, statement text in fields, and files far larger than memory.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bigbook.h"
#include "childprocess.h"
#include "crashchild.h"
#include "testdb.h"
#include "tradeloader.h"

namespace quillon::reliability {
namespace {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    f.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return f;
    start = comma + 1;
  }
}

std::string join(const std::vector<std::string>& f) {
  std::string s;
  for (size_t i = 0; i < f.size(); ++i) s += (i ? "," : "") + f[i];
  return s;
}

// The record with field `n` (counted from 1) replaced.
std::string with(const std::string& line, size_t n, const std::string& value) {
  auto f = split(line);
  f[n - 1] = value;
  return join(f);
}

std::set<int64_t> bookedTradeNumbers(Database& db) {
  std::set<int64_t> out;
  SQLite::Statement q(db.sql(), "SELECT [TradeNo] FROM [TempTrack]");
  while (q.executeStep()) out.insert(q.getColumn(0).getInt64());
  return out;
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override { sheets = BuildBigBook(folder.path(), BookSize{1, 3, 50}); }

  // A fresh record of a future (option false) or an option of the book.
  std::string record(bool option) {
    for (;;) {
      const int32_t n = next++;
      auto l = TradeFileLines(sheets, 1, n, static_cast<uint32_t>(n)).front();
      if ((split(l)[2].rfind("OPT", 0) == 0) == option) return l;
    }
  }

  test::TempFolder folder;
  std::vector<BookSheet> sheets;
  int32_t next = 900000;
};

TEST_F(HostileFiles, OnlyWholeSoundRecordsAreBooked) {
  std::vector<std::string> lines;
  std::set<int64_t> sound;
  auto keep = [&](const std::string& l) {
    lines.push_back(l);
    sound.insert(std::stoll(split(l)[0]));
  };
  for (int i = 0; i < 30; ++i) keep(record(i % 3 != 0));
  keep(record(false) + ",,,,,");  // fields past the last one read are not read

  std::mt19937 rng(8);
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>(rng()));
  auto fields = [&](size_t n) {
    auto f = split(record(false));
    f.resize(n);
    return join(f);
  };
  const std::vector<std::string> refused = {
      "",
      ",",
      std::string(30, ','),
      fields(3),
      fields(23),
      with(record(false), 15, "99999999999"),  // quantity beyond 32 bits
      with(record(false), 15, "5e9"),
      with(record(false), 15, "lots"),
      with(record(false), 16, "1e999"),
      with(record(false), 16, "12,50"),  // a decimal comma moves every later field
      with(record(false), 1, "99999999999"),
      with(record(false), 22, "99/99/9999 10:00:00"),
      with(record(false), 22, "30/03/2009 10:00:00"),  // after the sheet's expiry
      with(record(true), 6, ""),                       // an option without its strike
      with(record(false), 4, std::string("NIF\0TY", 6)),
      with(record(false), 4, "NIFTY' OR '1'='1"),
      with(record(false), 4, "NIFTY;DELETE FROM [TempTrack];--"),
      with(record(false), 4, "%"),
      with(record(false), 5, "29JAN2009' --"),
      [&] {
        auto f = split(record(false));
        f.insert(f.begin() + 4, "");  // an extra comma inside the record
        return join(f);
      }(),
      binary,
      std::string(200000, '7'),  // a line far longer than any record
      std::string(1, '\0') + record(false),
      "\xff\xfe" + record(false),  // a byte-order mark of another encoding
  };
  lines.insert(lines.end(), refused.begin(), refused.end());
  std::shuffle(lines.begin(), lines.end(), rng);
  WriteLines(folder.file("hostile.txt"), lines);

  Database db(folder.file("Masters/QUILLON2007.db"), folder.path());
  clsLog log(folder.path());
  test::RecordingAppPort app;
  AppState state(db, log, app, folder.path());
  OpenWindows windows(state);
  const std::set<int64_t> before = bookedTradeNumbers(db);
  LoadTradeRecords(state, folder.file("hostile.txt"));

  std::set<int64_t> added;
  for (auto n : bookedTradeNumbers(db)) {
    if (!before.count(n)) added.insert(n);
  }
  EXPECT_EQ(added, sound);
  EXPECT_EQ(PositionsMismatch(db.sql()), "");
  EXPECT_TRUE(app.boxes.empty()) << app.boxes.front().text;
}

TEST_F(HostileFiles, NumbersTooLargeToBookAreRefusedWithNothingWritten) {
  // Numbers that read but whose charges no column can hold: the trade's writes are undone.
  const std::vector<std::string> lines = {
      with(record(false), 16, "1e300"),
      with(record(false), 16, "1e15"),
      with(record(true), 6, "1e300"),
  };
  WriteLines(folder.file("huge.txt"), lines);
  Database db(folder.file("Masters/QUILLON2007.db"), folder.path());
  clsLog log(folder.path());
  log.FileName(folder.file("LogQUILLON2007.txt"));
  test::RecordingAppPort app;
  AppState state(db, log, app, folder.path());
  OpenWindows windows(state);
  Fingerprint before = FingerprintOf(db.sql());
  LoadTradeRecords(state, folder.file("huge.txt"));
  const auto changed = DifferingTables(FingerprintOf(db.sql()), before);
  // Only the market level and days the load writes back may change.
  EXPECT_TRUE(changed.empty() || changed == std::vector<std::string>{"TempSheetList"});
  EXPECT_EQ(PositionsMismatch(db.sql()), "");
  EXPECT_EQ(app.boxes.size(), lines.size());
  const std::string logged = test::readFile(log.FileName());
  EXPECT_NE(logged.find("Overflow in MANUALFUTURE"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Overflow in MANUALOPTION"), std::string::npos) << logged;
}

// A trade file of `megabytes`, written line by line: records of a symbol the book does not
// hold, with one record of the book in every `every` lines. Returns the book's records.
std::set<int64_t> writeLargeFile(const std::string& path, const std::vector<BookSheet>& sheets,
                                 long megabytes, int every) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::set<int64_t> booked;
  long long bytes = 0;
  int32_t n = 2000000;
  for (long i = 0; bytes < megabytes * (1LL << 20); ++i, ++n) {
    std::string l = TradeFileLines(sheets, 1, n, static_cast<uint32_t>(n)).front();
    if (i % every == 0) {
      booked.insert(n);
    } else {
      l = with(l, 4, "ZZTOP");
    }
    l += "\r\n";
    std::fwrite(l.data(), 1, l.size(), f);
    bytes += static_cast<long long>(l.size());
  }
  std::fclose(f);
  return booked;
}

// Peak resident size (kB) of a child process that loads `file` into the book.
long loadInChild(const std::string& folder, const std::string& file) {
  ChildProcess child(CrashChildArguments(SelfExecutable(), "load", folder, file));
  EXPECT_EQ(child.readLine(60000), "R");
  const std::string done = child.readLine(3600 * 1000);
  EXPECT_EQ(done.substr(0, 2), "D ") << done;
  const int status = child.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return child.usage().ru_maxrss;
}

// QUILLON_BIG_TRADE_FILE_MB sets the size of the large file (the long run uses 1024).
TEST_F(HostileFiles, AFileFarLargerThanItsLinesIsReadInBoundedMemory) {
  const char* env = std::getenv("QUILLON_BIG_TRADE_FILE_MB");
  const long megabytes = env && std::atol(env) > 0 ? std::atol(env) : kUnderSanitizer ? 6 : 24;
  const auto small = writeLargeFile(folder.file("small.txt"), sheets, 1, 500);
  const long baseline = loadInChild(folder.path(), folder.file("small.txt"));
  const auto large = writeLargeFile(folder.file("large.txt"), sheets, megabytes, 500);
  const long peak = loadInChild(folder.path(), folder.file("large.txt"));
  std::printf("%ld MB file: peak %ld kB, a 1 MB file %ld kB\n", megabytes, peak, baseline);
  if (!kUnderSanitizer) {
    EXPECT_LT(peak - baseline, 32 * 1024) << "kB more for the larger file";
  }

  Database db(folder.file("Masters/QUILLON2007.db"), folder.path());
  const auto booked = bookedTradeNumbers(db);
  for (auto n : large) ASSERT_TRUE(booked.count(n)) << n;
  EXPECT_EQ(PositionsMismatch(db.sql()), "");
}

}  // namespace
}  // namespace quillon::reliability
