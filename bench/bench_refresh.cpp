// A sheet window's full refresh on a price tick, measured on the real window offscreen inside the
// real main window, beside its sheet list:
// - still: both refresh flags set at the same market, so every strike is re-priced, the totals
//   recomputed and stored, the grid re-read and coloured, the aggregates and colours updated and
//   the sheet list refreshed (after the first tick nothing changes);
// - moving: the market alternates between two levels through the market box, as the price feed
//   gives it, so that every tick writes and paints new values.
// A benchmark fails when a refresh it times fails or the program logs an error.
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
#include "clslog.h"
#include "database.h"
#include "frmsheetlist.h"
#include "mainwindowbench.h"
#include "metrics.h"
#include "numbers.h"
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

// One installation in a temporary folder with one sheet of `strikes` strikes, half of the rows
// holding open units, opened by the real main window in its MDI area beside the sheet list.
class RefreshBench {
 public:
  explicit RefreshBench(int strikes) {
    Database& db = main_.seed();
    DateTime now = systemNow();
    bench::SheetListRow row{kKey,
                            "RELIANCE",
                            formatDate(addDays(now.date, 12)),
                            formatDate(now.date),
                            {{"Market", 2500.0},
                             {"CallIV", 24.0},
                             {"PutIV", 22.0},
                             {"Future", 700},
                             {"Traded", 2480.5},
                             {"Equity", 300},
                             {"ETraded", 2450.25},
                             {"IntRate", 10.0}}};
    bench::addSheet(db, row, 250, "SheetList");
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> lots(-6, 6);
    std::uniform_real_distribution<double> premium(1, 120);
    Savepoint sp(db);
    // Every strike positive, so that every leg prices: 10 apart up to 480 strikes, closer for
    // the long ladders, centred on the market of 2,500 (1,000 strikes 4.80 apart from 100).
    const double step = strikes * 10 <= 4800 ? 10.0 : std::floor(4800.0 / strikes * 20) / 20;
    const double first = 2500 - step * strikes / 2;
    for (int s = 0; s < strikes; ++s) {
      int units[2];
      double traded[2];
      for (int leg = 0; leg < 2; ++leg) {
        units[leg] = (s + leg) % 2 == 0 ? lots(rng) * 250 : 0;
        traded[leg] = units[leg] == 0 ? 0.0 : premium(rng);
      }
      bench::addSavedStrike(db, kKey, first + step * s, units[0], traded[0], units[1], traded[1]);
    }
    sp.release();
    main_.start(port_);
    window_ = &main_.window(kKey);
  }

  // One price tick at the same market: both flags set, then the refresh. False when the refresh
  // failed (its flags stay set).
  bool tick() {
    window_->boolRefreshTempSheet = true;
    window_->boolRefreshMainForm = true;
    window_->RefreshFlexGrids();
    return refreshed();
  }

  // One price tick of a moving market, as the feed gives it: the market alternates between two
  // levels through the market box and its lost focus.
  bool movingTick() {
    level_ = level_ == "2500" ? "2501.5" : "2500";
    window_->setBoxText("txtMarket", level_);
    window_->txtMarket_LostFocus();
    return refreshed() && window_->boxText("txtMarket") == level_;
  }

  // The engine's part of a tick alone: the valuation and the totals of the sheet, without the
  // window's boxes, grid and paint.
  void engineTick() {
    const SheetValuation v = RefreshSheetValuation(main_.state(), kKey, 0.10, true);
    TotalsInputs in;
    in.Delta = toNumber(v.totals.Delta);
    in.LotSize = 250;
    if (v.ahead) in.ahead = &*v.ahead;
    RefreshSheetTotals(main_.state(), kKey, in);
  }

  std::string logged() const { return main_.logged(); }

 private:
  bool refreshed() const { return !window_->boolRefreshTempSheet && !window_->boolRefreshMainForm; }

  static constexpr const char* kKey = "RELIANCEJAN";
  BenchPort port_;
  bench::MainWindowBench main_;
  frmSheetList* window_ = nullptr;
  std::string level_ = "2500";
};

enum class Tick { Still, Moving, Engine };

void runRefresh(benchmark::State& st, int strikes, const char* metric, Tick kind = Tick::Still) {
  RefreshBench bench(strikes);
  std::vector<double> ms;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    bool ok = true;
    if (kind == Tick::Engine) {
      bench.engineTick();
    } else {
      ok = kind == Tick::Moving ? bench.movingTick() : bench.tick();
    }
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) {
      st.SkipWithError("a refresh failed");
      return;
    }
  }
  if (const std::string e = bench.logged(); !e.empty()) {
    st.SkipWithError(e.c_str());
    return;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    quillon::bench::Metrics::of().set(metric, ms[ms.size() / 2], "ms");
  }
  st.SetItemsProcessed(st.iterations() * strikes * 2);
}

void BM_Refresh200(benchmark::State& st) { runRefresh(st, 200, "refresh_200_strikes_ms"); }
void BM_Refresh1000(benchmark::State& st) { runRefresh(st, 1000, "refresh_1000_strikes_ms"); }
// The market alternating between two levels, so that every tick changes the values, writes them and
// paints them.
void BM_Refresh200Moving(benchmark::State& st) {
  runRefresh(st, 200, "refresh_200_strikes_moving_ms", Tick::Moving);
}
void BM_Refresh1000Moving(benchmark::State& st) {
  runRefresh(st, 1000, "refresh_1000_strikes_moving_ms", Tick::Moving);
}
void BM_Refresh200Engine(benchmark::State& st) {
  runRefresh(st, 200, "refresh_200_strikes_engine_ms", Tick::Engine);
}
// How the cost grows: 2, 20 and 2,000 strikes beside the 200.
void BM_Refresh2(benchmark::State& st) { runRefresh(st, 2, "refresh_2_strikes_ms"); }
void BM_Refresh20(benchmark::State& st) { runRefresh(st, 20, "refresh_20_strikes_ms"); }
void BM_Refresh2000(benchmark::State& st) { runRefresh(st, 2000, "refresh_2000_strikes_ms"); }

BENCHMARK(BM_Refresh200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh200Moving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh1000Moving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh200Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh2000)->Unit(benchmark::kMillisecond);

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
