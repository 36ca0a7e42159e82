// One tick of the timed load on today's file of 100,000 records, booked at earlier ticks, to which
// the terminal has appended 10, with 20 real sheet windows open offscreen in the real main window:
// the load, then every open window refreshed, as the program's timer does it. Beside it the first
// load of that file in the same layout. A failed refresh or a logged error fails them.
#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "frmsheetlist.h"
#include "mainwindowbench.h"
#include "metrics.h"
#include "ports.h"
#include "shellcontext.h"
#include "tradefilegen.h"
#include "tradeloader.h"
#include "windowbenchmain.h"
#include "windowlaunchers.h"

namespace {

using namespace quillon;
namespace gen = quillon::tradefilegen;

// TickBench builds a database of generated sheets, opens a window on each and writes the day's
// trade file. The benchmark loads that file once untimed, then repeatedly appends a few records
// and times the next tick, checking by row count that exactly those records were booked. It keeps
// its own list of durations and records the median as the metric, so main only prints and reads
// nothing from the reporter.
constexpr size_t kSheets = 20;
constexpr size_t kDayRecords = 100000;

class BenchPort : public AppPort {
 public:
  // Answers at once, since a real modal box would wait for a user and stall the run.
  MsgAnswer MsgBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
    ++boxes;
    return MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  // Runs the real Qt event loop, so a load that calls DoEvents also pays for pending paints.
  void DoEvents() override { QCoreApplication::processEvents(); }
  int boxes = 0;
};

// The fixed seed asks for the same day on every run. append() starts from these options too, so
// its records keep the date and differ in seed, count and trade number.
gen::Options dayOptions() {
  gen::Options opt;
  opt.seed = 7;
  opt.records = kDayRecords;
  opt.firstTradeNo = 1000001;
  opt.date = "05/01/2009";
  return opt;
}

// An installation of the generated sheets, every symbol with its ScriptMaster row, started by
// the real main window: its sheet list and the sheets' windows in its MDI area.
class TickBench {
 public:
  TickBench() : series_(gen::sampleSeries(kSheets)) {
    Database& db = main_.seed();
    Savepoint sp(db);
    for (const auto& s : series_) {
      // The lot sizes of the generated files; the seeded symbols keep their own rows.
      const double lot = s.symbol == "ACC" ? 188 : s.symbol == "ONGC" ? 225 : 100;
      bench::addSheet(db,
                      {s.sheet(),
                       s.symbol,
                       s.expiryDate,
                       "05/01/2009",
                       {{"Market", s.level}, {"CallIV", 24.0}, {"PutIV", 22.0}, {"IntRate", 10.0}}},
                      lot, "SheetList");
      for (double strike : s.ladder()) bench::addSavedStrike(db, s.sheet(), strike, 0, 0, 0, 0);
    }
    sp.release();
    main_.start(port_);
    file_ = main_.folder() + "/0105TRD.TXT";
    std::ofstream out(file_, std::ios::binary);
    gen::writeDerivatives(out, series_, dayOptions());
  }

  void append(int64_t firstTradeNo) {
    gen::Options opt = dayOptions();
    opt.records = 10;
    opt.seed = static_cast<uint64_t>(firstTradeNo);
    opt.firstTradeNo = firstTradeNo;
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    gen::writeDerivatives(out, series_, opt);
  }
  void tick() { LoadTradeRecordsAndRefresh(main_.state(), file_, LoadKind::Timed); }
  void load() { LoadTradeRecordsAndRefresh(main_.state(), file_); }
  int64_t trades() {
    SQLite::Statement q(main_.state().db.sql(), "SELECT COUNT(*) FROM [TempTrack]");
    q.executeStep();
    return q.getColumn(0).getInt64();
  }
  int boxes() const { return port_.boxes; }
  // The first window whose last refresh failed (its flags stay set), or empty.
  std::string failedWindow() {
    for (const auto& s : series_) {
      const frmSheetList& w = main_.window(s.sheet());
      if (w.boolRefreshTempSheet || w.boolRefreshMainForm) return s.sheet();
    }
    return {};
  }
  std::string logged() const { return main_.logged(); }

 private:
  std::vector<gen::Series> series_;
  std::string file_;
  BenchPort port_;
  bench::MainWindowBench main_;
};

// The benchmark's end: a failed refresh, a message box or a logged error fail it.
bool failed(benchmark::State& st, TickBench& bench) {
  std::string why;
  if (const std::string w = bench.failedWindow(); !w.empty()) {
    why = "the refresh of " + w + " failed";
  } else if (bench.boxes() != 0) {
    why = "a message box was shown";
  } else {
    why = bench.logged();
  }
  if (why.empty()) return false;
  st.SkipWithError(why.c_str());
  return true;
}

// The first load of the day's 100,000 records with the 20 real windows open, every window
// refreshed at its end.
void BM_FirstLoadWindows(benchmark::State& st) {
  double seconds = 0;
  for (auto _ : st) {
    st.PauseTiming();
    auto bench = std::make_unique<TickBench>();
    st.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    bench->load();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    st.PauseTiming();
    bool bad = failed(st, *bench);
    if (!bad && bench->trades() != static_cast<int64_t>(kDayRecords)) {
      st.SkipWithError("not every record booked");
      bad = true;
    }
    bench.reset();
    st.ResumeTiming();
    if (bad) return;
  }
  quillon::bench::Metrics::of().set("load_first_20_windows_records_per_s",
                                    static_cast<double>(kDayRecords) / seconds, "/s");
}
BENCHMARK(BM_FirstLoadWindows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_TimedTickWindows(benchmark::State& st) {
  TickBench bench;
  bench.tick();  // the first load of the day
  int64_t next = 3000001;
  std::vector<double> ms;
  for (auto _ : st) {
    st.PauseTiming();
    bench.append(next);
    next += 10;
    const int64_t before = bench.trades();
    st.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    bench.tick();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    st.PauseTiming();
    if (bench.trades() != before + 10) {
      st.SkipWithError("the tick did not book the 10 records");
      return;
    }
    st.ResumeTiming();
  }
  if (failed(st, bench)) return;
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    quillon::bench::Metrics::of().set("timed_tick_100k_file_10_new_ms", ms[ms.size() / 2], "ms");
  }
}
BENCHMARK(BM_TimedTickWindows)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
