// The check at start that the change record belongs to the file it is found in, with a trade book
// of 1,000,000 trades in Track and in the working copy (20 sheets of 40 strikes) and a day of
// unsaved trades recorded: the record's tables and triggers looked up and the file's mark compared
// with the record's, on a connection just opened, as the program's start does. The figure is the
// slowest of 20 starts. The book is written beforehand by a child process, so that none of its
// making counts.
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "appstate.h"
#include "changerecord.h"
#include "clslog.h"
#include "database.h"
#include "metrics.h"
#include "saving.h"
#include "silentport.h"
#include "yearbook.h"

namespace {

using namespace quillon;

constexpr int kTrades = 1000000;
constexpr int kStarts = 20;

void writeBook(const std::string& folder) {
  bench::writeSavedYear(folder, folder + "/Masters/QUILLON2007.db", kTrades);
}

void BM_StartupRecordCheck1M(benchmark::State& st) {
  const auto written = bench::writtenByChild(writeBook);
  if (!written) {
    st.SkipWithError("the trade book could not be written");
    return;
  }
  const std::string& folder = *written;
  const std::string path = folder + "/Masters/QUILLON2007.db";
  using Clock = std::chrono::steady_clock;
  double slowest = 0;
  bool kept = true;
  for (auto _ : st) {
    for (int i = 0; i < kStarts; ++i) {
      SQLite::Database db(path, SQLite::OPEN_READWRITE);
      const auto t0 = Clock::now();
      {
        ChangeRecord record(db);
        // The record of the book's own file is kept: the check passed it as it is.
        kept = kept && record.present() && record.kept(2) && record.changedRowCount(2) > 0;
      }
      slowest =
          std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      sqlite3_update_hook(db.getHandle(), nullptr, nullptr);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (!kept) {
    st.SkipWithError("the check did not keep the record of the book's own file");
    return;
  }
  bench::Metrics::of().set("startup_record_check_1m_trades_ms", slowest, "ms");
}
BENCHMARK(BM_StartupRecordCheck1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void summarise(const std::map<std::string, bench::CapturingReporter::Result>&) {}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
