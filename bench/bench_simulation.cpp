// The market-level simulation of sheets whose every call and put is open: one sheet of 200
// strikes at 100 levels (400 rows valued today and at expiry at each level: 80,000 valuations and
// 100 SimMin rows), and the by-symbol run over three such sheets of one symbol.
#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "metrics.h"
#include "silentport.h"
#include "simulation.h"

namespace {

using namespace quillon;

// Sets both the strikes inserted per sheet and the item counts below; with a call and a put at
// each strike, a sheet holds 400 rows.
constexpr int kStrikes = 200;

// An installation in a temporary folder with `sheets` NIFTY sheets of kStrikes strikes, 1400 to
// 3390 ten apart, every row holding units.
class SimulationBook {
 public:
  // Takes at most 3 sheets, since the month array that completes each key has three entries.
  explicit SimulationBook(int sheets) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so the template has to be a writable
    // string.
    folder_ = ::mkdtemp(tmpl.data());
    db_ = std::make_unique<Database>(folder_ + "/Masters/QUILLON2007.db", folder_);
    log_ = std::make_unique<clsLog>(folder_);
    log_->FileName(folder_ + "/LogQUILLON2007.txt");
    state_ = std::make_unique<AppState>(*db_, *log_, port_, folder_);
    const char* months[] = {"JAN", "FEB", "MAR"};
    Savepoint sp(*db_);
    for (int s = 0; s < sheets; ++s) {
      const std::string key = std::string("NIFTY") + months[s];
      SQLite::Statement list(
          db_->sql(),
          "INSERT INTO [TempSheetList] ([Sheet], [Market], [PriceDiff], [Days], [IntRate], "
          "[Future], [Traded], [Equity], [ETraded], [FutR], [EquR], [CallR], [PutR], [Prim], "
          "[Symbol], [ExpSort]) VALUES (?, 2400, 10, ?, 8, 650, 2390.5, 0, 0, 1200, 0, -340, "
          "560, -15000, 'NIFTY', ?)");
      list.bind(1, key);
      // Days to expiry grow by 28 a sheet: 10, 38 and 66.
      list.bind(2, 10 + 28 * s);
      // One digit is appended, giving 20070120, 20070121 and 20070122, so the sheets sort in the
      // order they are made.
      list.bind(3, "2007012" + std::to_string(s));
      list.exec();
      // The recursion yields i from 0 to kStrikes - 1, and the join with CE and PE doubles it.
      // Units are never zero: both type names have length 2, so i = 1 gives 3 % 3 = 0 and -50,
      // while i = 2 gives 50 * (1 + 2) = 150. The call and put of a strike thus hold the same
      // units.
      SQLite::Statement strikes(
          db_->sql(),
          "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < ?) "
          "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], [IV], [Sheet]) "
          "SELECT 1400 + 10 * i, cp, CASE (i + length(cp)) % 3 WHEN 0 THEN -50 ELSE 50 * (1 + i % "
          "4) END, 12.5, CASE cp WHEN 'CE' THEN 18 ELSE 21 END, ? "
          "FROM k, (SELECT 'CE' AS cp UNION ALL SELECT 'PE')");
      strikes.bind(1, kStrikes);
      strikes.bind(2, key);
      strikes.exec();
    }
    sp.release();
  }
  ~SimulationBook() {
    // The state was built on the database and the log, so it goes first; the folder is removed
    // once the database is closed. The error code keeps a failed removal from throwing out of the
    // destructor.
    state_.reset();
    log_.reset();
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  AppState& state() { return *state_; }
  Database& db() { return *db_; }

 private:
  std::string folder_;
  bench::SilentPort port_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<clsLog> log_;
  std::unique_ptr<AppState> state_;
};

int64_t rows(Database& db, const char* key) {
  SQLite::Statement q(db.sql(), "SELECT COUNT(*) FROM [SimMin] WHERE [Sheet] = ?");
  q.bind(1, key);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

// Times each run of `run` and records the median under `metric`, unless `done` finds that the runs
// did not fill what they should.
template <typename Run, typename Done>
void measure(benchmark::State& st, const char* metric, Run run, Done done) {
  std::vector<double> ms;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  if (!done()) {
    st.SkipWithError("not 100 rows");
    return;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) bench::Metrics::of().set(metric, ms[ms.size() / 2], "ms");
}

// 100 levels: 1910 .. 2900 around 2400.
void BM_SimOneSheet(benchmark::State& st) {
  SimulationBook book(1);
  measure(
      st, "sim_400_open_rows_100_levels_ms",
      [&book] { FillSimMin(book.state(), "NIFTYJAN", 2400, 10, 50, 49, "MANUAL"); },
      [&book] { return rows(book.db(), "NIFTYJAN") == 100; });
  st.SetItemsProcessed(st.iterations() * 2 * kStrikes * 100 * 2);
}

void BM_SimSymbolThreeSheets(benchmark::State& st) {
  SimulationBook book(3);
  measure(
      st, "sim_symbol_3_sheets_ms",
      [&book] { FillSimMinBySymbol(book.state(), "NIFTY", 2400, 10, 50, 49, "MANUAL", "SYMBOL"); },
      [&book] { return rows(book.db(), "NIFTY") == 100; });
  st.SetItemsProcessed(st.iterations() * 3 * 2 * kStrikes * 100 * 2);
}

BENCHMARK(BM_SimOneSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimSymbolThreeSheets)->Unit(benchmark::kMillisecond);

// Nothing is left to derive here, as measure has already set both metrics.
void summarise(const std::map<std::string, bench::CapturingReporter::Result>&) {}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
