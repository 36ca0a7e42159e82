// The program's start with a trade book of 1,000,000 trades in Track (20 sheets of 40 strikes),
// in a process of its own, and the save at the end of that session:
// - the database file opened and the working copies rebuilt from the saved tables, as the main
//   list window's load does (the last session's 1,000 unsaved trades go);
// - a day's 1,000 trades booked into the working copies, then SaveAllSheets;
// - the peak resident memory of the process through both (VmHWM).
// The book is written beforehand by a child process, so that none of its making counts.
#include <SQLiteCpp/Statement.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "metrics.h"
#include "silentport.h"
#include "ports.h"
#include "saving.h"
#include "workingcopies.h"

namespace {

using namespace quillon;

constexpr int kTrades = 1000000;
constexpr int kSheets = 20;
constexpr int kStrikesPerSheet = 40;

using bench::SilentPort;

// The peak resident set of this process so far, in MB.
double peakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

// A day's 1,000 trades in the working trade book, as a day's loads leave them.
void addDaysTrades(Database& db, const std::string& day, int tradeNoBase) {
  SQLite::Statement q(db.sql(),
                      "INSERT INTO [TempTrack] SELECT ?1, [F_O], [Strike], [Units], [Traded], "
                      "[TradeNo] + ?2, [TradeNum], ?1 || ' 10:30:00', 20070115, 0, [Sheet] "
                      "FROM [TempTrack] WHERE rowid IN (SELECT rowid FROM [TempTrack] LIMIT 1000)");
  q.bind(1, day);
  q.bind(2, tradeNoBase);
  q.exec();
}

// Writes an installation whose saved tables hold a year of 1,000,000 trades and whose working
// copies hold the same and a day of 1,000 trades the last session did not save.
void writeBook(const std::string& folder) {
  SilentPort port;
  Database db(folder + "/Masters/QUILLON2007.db", folder);
  clsLog log(folder);
  log.FileName(folder + "/LogQUILLON2007.txt");
  AppState state(db, log, port, folder);
  db.exec("BEGIN");
  for (int s = 0; s < kSheets; ++s) {
    const std::string symbol = "SYM" + std::to_string(s);
    const std::string sheet = symbol + (s % 2 ? "FEB" : "JAN");
    SQLite::Statement list(db.sql(),
                           "INSERT INTO [TempSheetList] ([Sheet], [Market], [CallIV], [PutIV], "
                           "[Future], [Traded], [Expiry], [Symbol], [ExpSort], [Days]) "
                           "VALUES (?, 5000, 20, 22, 50, 4990.25, ?, ?, ?, 10)");
    list.bind(1, sheet);
    list.bind(2, s % 2 ? "22/02/2007" : "25/01/2007");
    list.bind(3, symbol);
    list.bind(4, s % 2 ? "20070222" : "20070125");
    list.exec();
    SQLite::Statement strikes(db.sql(),
                              "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k "
                              "WHERE i + 1 < ?) "
                              "INSERT INTO [TempSheets] SELECT 4000 + 50 * i, cp, 0, 0, 12.5, 20, "
                              "0.5, 0.01, -1.2, 5.5, 2.1, 0, 0, 0, 0, 0, 0, 0, ? "
                              "FROM k, (SELECT 'CE' AS cp UNION ALL SELECT 'PE')");
    strikes.bind(1, kStrikesPerSheet);
    strikes.bind(2, sheet);
    strikes.exec();
  }
  // About 250 trading days, the trade numbers and times rising through each day, the sheets and
  // instruments interleaved.
  SQLite::Statement track(
      db.sql(),
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1), "
      "t(i, day, sec) AS (SELECT i, i * 250 / ?1, (i % ((?1 + 249) / 250)) * 20000 / "
      "((?1 + 249) / 250) FROM n) "
      "INSERT INTO [TempTrack] SELECT "
      "printf('%02d/%02d/2006', 1 + day % 21, 1 + day / 21), "
      "CASE i % 3 WHEN 0 THEN 'FUT' WHEN 1 THEN 'CE' ELSE 'PE' END, "
      "CASE i % 3 WHEN 0 THEN 0 ELSE 4000 + 50 * (i % 40) END, "
      "CASE i % 2 WHEN 0 THEN 50 ELSE -50 END, "
      "100 + (i % 997) * 0.05, "
      "100000 + i, CAST(200000 + i AS TEXT), "
      "printf('%02d/%02d/2006 %02d:%02d:%02d', 1 + day % 21, 1 + day / 21, 9 + sec / 3600, "
      "sec / 60 % 60, sec % 60), "
      "20060000 + (1 + day / 21) * 100 + 1 + day % 21, 0, "
      "'SYM' || (i * 7 % 20) || CASE (i * 7 % 20) % 2 WHEN 1 THEN 'FEB' ELSE 'JAN' END "
      "FROM t");
  track.bind(1, kTrades);
  track.exec();
  db.exec("COMMIT");
  if (!SaveAllSheets(state)) std::_Exit(2);
  addDaysTrades(db, "14/01/2007", 10000000);
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_StartAndSave1M(benchmark::State& st) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
  const std::string folder = ::mkdtemp(tmpl.data());
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    writeBook(folder);
    std::_Exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    st.SkipWithError("the trade book could not be written");
    return;
  }

  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  double rebuild = 0;
  double save = 0;
  int64_t books = 0;
  for (auto _ : st) {
    SilentPort port;
    const auto t0 = Clock::now();
    Database db(folder + "/Masters/QUILLON2007.db", folder);
    clsLog log(folder);
    log.FileName(folder + "/LogQUILLON2007.txt");
    AppState state(db, log, port, folder);
    RebuildWorkingCopies(state);
    rebuild = seconds(t0);

    addDaysTrades(db, "15/01/2007", 20000000);
    const auto t1 = Clock::now();
    if (!SaveAllSheets(state)) st.SkipWithError("save failed");
    save = seconds(t1);
    SQLite::Statement count(db.sql(), "SELECT COUNT(*) FROM [Track]");
    count.executeStep();
    books = count.getColumn(0).getInt64();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (books != kTrades + 1000) st.SkipWithError("the saved book does not hold the day's trades");

  auto& m = bench::Metrics::of();
  m.set("startup_rebuild_1m_trades_s", rebuild, "s");
  m.set("startup_save_1m_trades_s", save, "s");
  m.set("startup_peak_rss_mb", peakResidentMb(), "MB");
  m.set("peak_rss_1m_trades_mb", peakResidentMb(), "MB");
}
BENCHMARK(BM_StartAndSave1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void summarise(const std::map<std::string, bench::CapturingReporter::Result>&) {}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
