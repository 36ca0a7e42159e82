// One tick of the timed load on today's file of 100,000 records, booked at earlier ticks, to which
// the terminal has appended 10, with 20 real sheet windows open offscreen: the load, then every
// open window refreshed, as the program's timer does it.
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
#include "benchmain.h"
#include "clslog.h"
#include "database.h"
#include "frmsheetlist.h"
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

constexpr size_t kSheets = 20;
constexpr size_t kDayRecords = 100000;

class BenchPort : public AppPort {
 public:
  MsgAnswer MsgBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
    ++boxes;
    return MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  void DoEvents() override { QCoreApplication::processEvents(); }
  int boxes = 0;
};

using bench::BenchMain;

gen::Options dayOptions() {
  gen::Options opt;
  opt.seed = 7;
  opt.records = kDayRecords;
  opt.firstTradeNo = 1000001;
  opt.date = "05/01/2009";
  return opt;
}

// An installation of the generated sheets, each in its real window.
class TickBench {
 public:
  TickBench() : series_(gen::sampleSeries(kSheets)) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
    folder_ = ::mkdtemp(tmpl.data());
    db_ = std::make_unique<Database>(folder_ + "/Masters/QUILLON2007.db", folder_);
    log_ = std::make_unique<clsLog>(folder_);
    log_->FileName(folder_ + "/LogQUILLON2007.txt");
    state_ = std::make_unique<AppState>(*db_, *log_, port_, folder_);
    ctx_ = std::make_unique<ShellContext>(ShellContext{*state_, launchers_, main_});
    Savepoint sp(*db_);
    for (const auto& s : series_) {
      std::string sql = "INSERT INTO [TempSheetList] VALUES (?";
      for (int i = 2; i <= 44; ++i) sql += ", ?";
      sql += ")";
      SQLite::Statement q(db_->sql(), sql);
      for (int i = 1; i <= 44; ++i) q.bind(i, 0);
      q.bind(1, s.sheet());
      q.bind(4, s.level);  // Market
      q.bind(5, 24.0);     // CallIV
      q.bind(6, 22.0);     // PutIV
      q.bind(28, s.expiryDate);
      q.bind(29, "05/01/2009");
      q.bind(30, s.sheet());
      q.bind(34, 10.0);  // IntRate
      q.bind(39, s.symbol);
      q.bind(40, s.expiryDate.substr(6, 4) + s.expiryDate.substr(3, 2) + s.expiryDate.substr(0, 2));
      q.exec();
      SQLite::Statement k(db_->sql(),
                          "INSERT INTO [TempSheets] VALUES (?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                          "0, 0, 0, 0, 0, 0, ?)");
      for (double strike : s.ladder()) {
        for (const char* type : {"CE", "PE"}) {
          k.bind(1, strike);
          k.bind(2, type);
          k.bind(3, s.sheet());
          k.exec();
          k.reset();
        }
      }
    }
    sp.release();
    for (const auto& s : series_) {
      auto w = std::make_unique<frmSheetList>(*ctx_);
      const int slot = state_->registry.AllocateSheetWindowSlot();
      state_->registry.setWindow(slot, w.get());
      w->Load(s.sheet(), slot);
      w->show();
      windows_.push_back(std::move(w));
    }
    QCoreApplication::processEvents();
    file_ = folder_ + "/0105TRD.TXT";
    std::ofstream out(file_, std::ios::binary);
    gen::writeDerivatives(out, series_, dayOptions());
  }
  ~TickBench() {
    windows_.clear();
    ctx_.reset();
    state_.reset();
    log_.reset();
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  void append(int64_t firstTradeNo) {
    gen::Options opt = dayOptions();
    opt.records = 10;
    opt.seed = static_cast<uint64_t>(firstTradeNo);
    opt.firstTradeNo = firstTradeNo;
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    gen::writeDerivatives(out, series_, opt);
  }
  void tick() { LoadTradeRecordsAndRefresh(*state_, file_, LoadKind::Timed); }
  int64_t trades() {
    SQLite::Statement q(db_->sql(), "SELECT COUNT(*) FROM [TempTrack]");
    q.executeStep();
    return q.getColumn(0).getInt64();
  }
  int boxes() const { return port_.boxes; }

 private:
  std::vector<gen::Series> series_;
  std::string folder_;
  std::string file_;
  BenchPort port_;
  BenchMain main_;
  NoWindowLaunchers launchers_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<clsLog> log_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<ShellContext> ctx_;
  std::vector<std::unique_ptr<frmSheetList>> windows_;
};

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
    if (bench.trades() != before + 10) st.SkipWithError("the tick did not book the 10 records");
    st.ResumeTiming();
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    quillon::bench::Metrics::of().set("timed_tick_100k_file_10_new_ms", ms[ms.size() / 2], "ms");
  }
}
BENCHMARK(BM_TimedTickWindows)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
