// Saving the working copies over the saved tables, and rebuilding the working copies from them at
// start-up, on trade books of 1,000 to 1,000,000 trades in 20 sheets (a database file on disk).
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
#include "silentport.h"
#include "ports.h"
#include "saving.h"
#include "workingcopies.h"

namespace {

using namespace quillon;

using bench::SilentPort;

constexpr int kSheets = 20;
constexpr int kStrikesPerSheet = 40;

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

 private:
  void fill(int trades) {
    Database& db = *db_;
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
      SQLite::Statement strikes(
          db.sql(),
          "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k "
          "WHERE i + 1 < ?) "
          "INSERT INTO [TempSheets] SELECT 4000 + 50 * i, cp, 0, 0, 12.5, 20, "
          "0.5, 0.01, -1.2, 5.5, 2.1, 0, 0, 0, 0, 0, 0, 0, ? "
          "FROM k, (SELECT 'CE' AS cp UNION ALL SELECT 'PE')");
      strikes.bind(1, kStrikesPerSheet);
      strikes.bind(2, sheet);
      strikes.exec();
    }
    // A year of trading in the order it was loaded: about 250 trading days, the trade numbers and
    // times rising through each day, the sheets and instruments interleaved.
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
    track.bind(1, trades);
    track.exec();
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
  for (auto _ : st) RebuildWorkingCopies(book.state());
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_RebuildWorkingCopies)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void summarise(const std::map<std::string, bench::CapturingReporter::Result>& results) {
  const std::pair<const char*, const char*> figures[] = {
      {"BM_SaveAllSheets/1000/", "save_1k_trades_s"},
      {"BM_SaveAllSheets/10000/", "save_10k_trades_s"},
      {"BM_SaveAllSheets/100000/", "save_100k_trades_s"},
      {"BM_SaveAllSheets/1000000/", "save_1m_trades_s"},
      {"BM_RebuildWorkingCopies/1000/", "rebuild_1k_trades_s"},
      {"BM_RebuildWorkingCopies/1000000/", "rebuild_1m_trades_s"},
  };
  for (const auto& [prefix, metric] : figures) {
    for (const auto& [name, r] : results) {
      if ((name + "/").rfind(prefix, 0) == 0) {
        bench::Metrics::of().set(metric, r.secondsPerIteration, "s");
      }
    }
  }
}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
