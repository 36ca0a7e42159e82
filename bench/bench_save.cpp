// Saving the working copies over the saved tables, and rebuilding the working copies from them at
// start-up, on trade books of 1,000 to 1,000,000 trades in 20 sheets (a database file on disk):
// by full copies (the change record forgotten before each run), and the save of a day's 1,000
// trades by the rows the change record names.
#include <SQLiteCpp/Statement.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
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

using bench::addDaysTrades;
using bench::SilentPort;
using bench::writeYearOfTrades;

// An installation in a temporary folder whose saved tables and working copies both hold the same
// trade book of `trades` trades.
class Book {
 public:
  explicit Book(int trades) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
    folder_ = ::mkdtemp(tmpl.data());
    db_ = std::make_unique<Database>(folder_ + "/Masters/QUILLON2007.db", folder_);
    log_ = std::make_unique<clsLog>(folder_);
    log_->FileName(folder_ + "/LogQUILLON2007.txt");
    state_ = std::make_unique<AppState>(*db_, *log_, port_, folder_);
    fill(trades);
  }
  ~Book() {
    state_.reset();
    log_.reset();
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  AppState& state() { return *state_; }
  Database& db() { return *db_; }

 private:
  void fill(int trades) {
    Database& db = *db_;
    db.exec("BEGIN");
    writeYearOfTrades(db, trades);
    db.exec("COMMIT");
    SaveAllSheets(*state_);  // the saved tables hold what the working copies hold
  }

  std::string folder_;
  SilentPort port_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<clsLog> log_;
  std::unique_ptr<AppState> state_;
};

void BM_SaveAllSheets(benchmark::State& st) {
  Book book(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    st.PauseTiming();
    ForgetChanges(book.db());
    st.ResumeTiming();
    if (!SaveAllSheets(book.state())) st.SkipWithError("save failed");
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_SaveAllSheets)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_RebuildWorkingCopies(benchmark::State& st) {
  Book book(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    st.PauseTiming();
    ForgetChanges(book.db());
    st.ResumeTiming();
    RebuildWorkingCopies(book.state());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_RebuildWorkingCopies)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// A day's 1,000 trades booked, then the save, which copies only them.
void BM_SaveChanged(benchmark::State& st) {
  Book book(static_cast<int>(st.range(0)));
  int day = 0;
  for (auto _ : st) {
    st.PauseTiming();
    addDaysTrades(book.db(), "15/01/2007", 20000000 + 1000 * day++);
    st.ResumeTiming();
    if (!SaveAllSheets(book.state())) st.SkipWithError("save failed");
  }
  st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(BM_SaveChanged)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void summarise(const std::map<std::string, bench::CapturingReporter::Result>& results) {
  const std::pair<const char*, const char*> figures[] = {
      {"BM_SaveAllSheets/1000/", "save_1k_trades_s"},
      {"BM_SaveAllSheets/10000/", "save_10k_trades_s"},
      {"BM_SaveAllSheets/100000/", "save_100k_trades_s"},
      {"BM_SaveAllSheets/1000000/", "save_1m_trades_s"},
      {"BM_RebuildWorkingCopies/1000/", "rebuild_1k_trades_s"},
      {"BM_RebuildWorkingCopies/1000000/", "rebuild_1m_trades_s"},
      {"BM_SaveChanged/1000000/", "save_1m_trades_1k_changed_s"},
  };
  std::map<std::string, double> seconds;
  for (const auto& [prefix, metric] : figures) {
    for (const auto& [name, r] : results) {
      if ((name + "/").rfind(prefix, 0) == 0) {
        bench::Metrics::of().set(metric, r.secondsPerIteration, "s");
        seconds[metric] = r.secondsPerIteration;
      }
    }
  }
  if (seconds["save_1m_trades_s"] > 0) {
    bench::Metrics::of().set("save_1k_changed_ratio_to_full",
                             seconds["save_1m_trades_1k_changed_s"] / seconds["save_1m_trades_s"],
                             "x");
  }
}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
