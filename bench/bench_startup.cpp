// The program's start with a trade book of 1,000,000 trades in Track (20 sheets of 40 strikes),
// in a process of its own, and the save at the end of that session:
// - the database file opened and the working copies rebuilt from the saved tables, as the main
//   list window's load does (the last session's 1,000 unsaved trades go), by full copies;
// - a day's 1,000 trades booked into the working copies, then SaveAllSheets, by full copies;
// - the same start and save again with 1,000 trades changed since the last save, copying only
//   the rows the change record names (the figures ending in _1k_changed_s, each with its ratio to
//   the full copy's figure of the same run);
// - the peak resident memory of the process through all of them (VmHWM).
// The book is written beforehand by a child process, so that none of its making counts.
#include <SQLiteCpp/SQLiteCpp.h>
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
#include "ports.h"
#include "saving.h"
#include "silentport.h"
#include "workingcopies.h"
#include "yearbook.h"

namespace {

using namespace quillon;

constexpr int kTrades = 1000000;

using bench::addDaysTrades;
using bench::SilentPort;
using bench::writeYearOfTrades;

// The peak resident set of this process so far, in MB.
double peakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

// Writes an installation whose saved tables hold a year of 1,000,000 trades and whose working
// copies hold the same and a day of 1,000 trades the last session did not save.
void writeBook(const std::string& folder) {
  bench::writeSavedYear(folder, folder + "/Masters/QUILLON2007.db", kTrades);
}

void BM_StartAndSave1M(benchmark::State& st) {
  const auto written = bench::writtenByChild(writeBook);
  if (!written) {
    st.SkipWithError("the trade book could not be written");
    return;
  }
  const std::string& folder = *written;

  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  double rebuild = 0;
  double save = 0;
  double rebuildChanged = 0;
  double saveChanged = 0;
  int64_t books = 0;
  for (auto _ : st) {
    {
      // The full copies, as before the change record: it is forgotten first.
      {
        Database db(folder + "/Masters/QUILLON2007.db", folder);
        ForgetChanges(db);
      }
      SilentPort port;
      const auto t0 = Clock::now();
      Database db(folder + "/Masters/QUILLON2007.db", folder);
      clsLog log(folder);
      log.FileName(folder + "/LogQUILLON2007.txt");
      AppState state(db, log, port, folder);
      RebuildWorkingCopies(state);
      rebuild = seconds(t0);

      addDaysTrades(db, "15/01/2007", 20000000);
      ForgetChanges(db);
      const auto t1 = Clock::now();
      if (!SaveAllSheets(state)) st.SkipWithError("save failed");
      save = seconds(t1);
      // The next session's 1,000 trades, which it does not save.
      addDaysTrades(db, "16/01/2007", 30000000);
    }
    {
      SilentPort port;
      const auto t0 = Clock::now();
      Database db(folder + "/Masters/QUILLON2007.db", folder);
      clsLog log(folder);
      log.FileName(folder + "/LogQUILLON2007.txt");
      AppState state(db, log, port, folder);
      RebuildWorkingCopies(state);
      rebuildChanged = seconds(t0);

      addDaysTrades(db, "17/01/2007", 40000000);
      const auto t1 = Clock::now();
      if (!SaveAllSheets(state)) st.SkipWithError("save failed");
      saveChanged = seconds(t1);
      SQLite::Statement count(db.sql(), "SELECT COUNT(*) FROM [Track]");
      count.executeStep();
      books = count.getColumn(0).getInt64();
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (books != kTrades + 2000) st.SkipWithError("the saved book does not hold the days' trades");
  if (st.error_occurred()) return;  // a save failed, or the book lacks trades: no figure

  auto& m = bench::Metrics::of();
  m.set("startup_rebuild_1m_trades_s", rebuild, "s");
  m.set("startup_save_1m_trades_s", save, "s");
  m.set("startup_rebuild_1m_trades_1k_changed_s", rebuildChanged, "s");
  m.set("startup_rebuild_1k_changed_ratio_to_full", rebuildChanged / rebuild, "x");
  m.set("startup_save_1m_trades_1k_changed_s", saveChanged, "s");
  m.set("startup_save_1k_changed_ratio_to_full", saveChanged / save, "x");
  m.set("startup_peak_rss_mb", peakResidentMb(), "MB");
  m.set("peak_rss_1m_trades_mb", peakResidentMb(), "MB");
}
BENCHMARK(BM_StartAndSave1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void summarise(const std::map<std::string, bench::CapturingReporter::Result>&) {}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
