// A sheet window's full refresh on a price tick, measured on the real window offscreen: both
// refresh flags set, so every strike is re-priced, the totals recomputed and stored, the grid
// re-read and coloured, the aggregates and colours updated and the sheet list asked to refresh.
#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "appstate.h"
#include "benchmain.h"
#include "clslog.h"
#include "database.h"
#include "frmsheetlist.h"
#include "metrics.h"
#include "ports.h"
#include "sheettotals.h"
#include "sheetvaluation.h"
#include "shellcontext.h"
#include "windowbenchmain.h"
#include "windowlaunchers.h"

namespace {

using namespace quillon;

// Message boxes answer OK; an event pump runs the window's queued events as the program does.
class BenchPort : public AppPort {
 public:
  MsgAnswer MsgBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
    return MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  void DoEvents() override { QCoreApplication::processEvents(); }
};

using bench::BenchMain;

// One installation in a temporary folder with one sheet of `strikes` strikes, half of the rows
// holding open units, in its window.
class RefreshBench {
 public:
  explicit RefreshBench(int strikes) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
    folder_ = ::mkdtemp(tmpl.data());
    db_ = std::make_unique<Database>(folder_ + "/Masters/QUILLON2007.db", folder_);
    log_ = std::make_unique<clsLog>(folder_);
    log_->FileName(folder_ + "/LogQUILLON2007.txt");
    state_ = std::make_unique<AppState>(*db_, *log_, port_, folder_);
    ctx_ = std::make_unique<ShellContext>(ShellContext{*state_, launchers_, main_});

    const std::string key = "RELIANCEJAN";
    DateTime now = systemNow();
    const std::string expiry = formatDate(addDays(now.date, 12));
    {
      std::string sql = "INSERT INTO [TempSheetList] VALUES (?";
      for (int i = 2; i <= 44; ++i) sql += ", ?";
      sql += ")";
      SQLite::Statement q(db_->sql(), sql);
      for (int i = 1; i <= 44; ++i) q.bind(i, 0);
      q.bind(1, key);
      q.bind(4, 2500.0);  // Market
      q.bind(5, 24.0);    // CallIV
      q.bind(6, 22.0);    // PutIV
      q.bind(13, 700);    // Future
      q.bind(14, 2480.5);
      q.bind(15, 300);  // Equity
      q.bind(16, 2450.25);
      q.bind(28, expiry);
      q.bind(29, formatDate(now.date));
      q.bind(30, key);
      q.bind(34, 10.0);  // IntRate
      q.bind(39, "RELIANCE");
      q.bind(40, std::to_string(sortKey(addDays(now.date, 12))));
      q.exec();
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> lots(-6, 6);
    std::uniform_real_distribution<double> premium(1, 120);
    Savepoint sp(*db_);
    SQLite::Statement ins(db_->sql(),
                          "INSERT INTO [TempSheets] VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, "
                          "0, 0, 0, 0, 0, 0, ?)");
    // Every strike positive, so that every leg prices: 10 apart up to 480 strikes, closer for
    // the long ladders, centred on the market of 2,500 (1,000 strikes 4.80 apart from 100).
    const double step = strikes * 10 <= 4800 ? 10.0 : std::floor(4800.0 / strikes * 20) / 20;
    const double first = 2500 - step * strikes / 2;
    for (int s = 0; s < strikes; ++s) {
      for (const char* type : {"CE", "PE"}) {
        const int units = (s + (type[0] == 'P' ? 1 : 0)) % 2 == 0 ? lots(rng) * 250 : 0;
        ins.bind(1, first + step * s);
        ins.bind(2, type);
        ins.bind(3, units);
        ins.bind(4, units == 0 ? 0.0 : premium(rng));
        ins.bind(5, key);
        ins.exec();
        ins.reset();
      }
    }
    sp.release();

    window_ = std::make_unique<frmSheetList>(*ctx_);
    const int slot = state_->registry.AllocateSheetWindowSlot();
    state_->registry.setWindow(slot, window_.get());
    window_->Load(key, slot);
    window_->show();
    QCoreApplication::processEvents();
  }
  ~RefreshBench() {
    window_.reset();
    ctx_.reset();
    state_.reset();
    log_.reset();
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // One price tick: both flags set, then the refresh.
  void tick() {
    window_->boolRefreshTempSheet = true;
    window_->boolRefreshMainForm = true;
    window_->RefreshFlexGrids();
  }

  // The engine's part of a tick alone: the valuation and the totals of the sheet, without the
  // window's boxes, grid and paint.
  void engineTick() {
    RefreshSheetValuation(*state_, "RELIANCEJAN", 0.10);
    TotalsInputs in;
    in.LotSize = 250;
    RefreshSheetTotals(*state_, "RELIANCEJAN", in);
  }

  // The bytes the log holds: a leg that fails to price writes an error there.
  uintmax_t logBytes() const {
    std::error_code ec;
    const auto n = std::filesystem::file_size(folder_ + "/LogQUILLON2007.txt", ec);
    return ec ? 0 : n;
  }

 private:
  std::string folder_;
  BenchPort port_;
  BenchMain main_;
  NoWindowLaunchers launchers_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<clsLog> log_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<ShellContext> ctx_;
  std::unique_ptr<frmSheetList> window_;
};

void runRefresh(benchmark::State& st, int strikes, const char* metric, bool engineOnly = false) {
  RefreshBench bench(strikes);
  const uintmax_t logged = bench.logBytes();
  std::vector<double> ms;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    if (engineOnly) {
      bench.engineTick();
    } else {
      bench.tick();
    }
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  if (bench.logBytes() != logged) st.SkipWithError("a leg failed to price and logged it");
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    quillon::bench::Metrics::of().set(metric, ms[ms.size() / 2], "ms");
  }
  st.SetItemsProcessed(st.iterations() * strikes * 2);
}

void BM_Refresh200(benchmark::State& st) { runRefresh(st, 200, "refresh_200_strikes_ms"); }
void BM_Refresh1000(benchmark::State& st) { runRefresh(st, 1000, "refresh_1000_strikes_ms"); }
void BM_Refresh200Engine(benchmark::State& st) {
  runRefresh(st, 200, "refresh_200_strikes_engine_ms", true);
}
// How the cost grows: 2, 20 and 2,000 strikes beside the 200.
void BM_Refresh2(benchmark::State& st) { runRefresh(st, 2, "refresh_2_strikes_ms"); }
void BM_Refresh20(benchmark::State& st) { runRefresh(st, 20, "refresh_20_strikes_ms"); }
void BM_Refresh2000(benchmark::State& st) { runRefresh(st, 2000, "refresh_2000_strikes_ms"); }

BENCHMARK(BM_Refresh200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh200Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh2000)->Unit(benchmark::kMillisecond);

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
