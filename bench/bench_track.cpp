// The trade-management windows on the real widgets offscreen: the trade track's View of a sheet of
// 100,000 trades until the grid shows them, its Delete (No) of 1,000 listed trades with the sheet
// window's refresh, and the bulk import of 250 daily files of 400 records with five open sheets of
// 40 strikes, with its share spent refreshing the sheet windows.
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableView>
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
#include "bulkimport.h"
#include "clslog.h"
#include "database.h"
#include "frmsheetlist.h"
#include "frmtrack.h"
#include "metrics.h"
#include "ports.h"
#include "shellcontext.h"
#include "trackgridmodel.h"
#include "tradefilegen.h"
#include "tradeposting.h"
#include "tradetrack.h"
#include "windowbenchmain.h"
#include "windowlaunchers.h"

namespace {

using namespace quillon;
namespace gen = quillon::tradefilegen;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Message boxes answer OK, and No to the Delete's question (every listed trade).
class BenchPort : public AppPort {
 public:
  MsgAnswer MsgBox(const std::string&, MsgButtons buttons, MsgIcon, const std::string&) override {
    return buttons == MsgButtons::YesNoCancel ? MsgAnswer::No : MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  void DoEvents() override { QCoreApplication::processEvents(); }
};

using bench::BenchMain;

// An installation in a temporary folder whose sheets are opened in real sheet windows.
class Book {
 public:
  Book() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
    folder = ::mkdtemp(tmpl.data());
    db = std::make_unique<Database>(folder + "/Masters/QUILLON2007.db", folder);
    log = std::make_unique<clsLog>(folder);
    log->FileName(folder + "/LogQUILLON2007.txt");
    state = std::make_unique<AppState>(*db, *log, port, folder);
    ctx = std::make_unique<ShellContext>(ShellContext{*state, launchers, main});
    state->rates.varChgBROK_F = 0.0002;
    state->rates.varChgSTT_F = 0.00017;
    state->rates.varChgBROK_O_P = 0.0002;
    state->rates.varChgSTT_O_P = 0.00017;
  }
  ~Book() {
    windows.clear();
    ctx.reset();
    state.reset();
    log.reset();
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // One sheet with every one of its 44 columns, and its ladder.
  void addSheet(const gen::Series& s) {
    std::string sql = "INSERT INTO [TempSheetList] VALUES (?";
    for (int i = 2; i <= 44; ++i) sql += ", ?";
    sql += ")";
    SQLite::Statement q(db->sql(), sql);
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
    SQLite::Statement k(db->sql(),
                        "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], [Price], "
                        "[IV], [Delta], [Gamma], [Theta], [Vega], [Rho], [DVal], [GVal], [TVal], "
                        "[VVal], [RVal], [DNeutral], [GNeutral], [Sheet]) VALUES (?, ?, 0, 0, 0, "
                        "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?)");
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

  frmSheetList& open(const std::string& key) {
    windows.push_back(std::make_unique<frmSheetList>(*ctx));
    const int slot = state->registry.AllocateSheetWindowSlot();
    state->registry.setWindow(slot, windows.back().get());
    windows.back()->Load(key, slot);
    windows.back()->show();
    QCoreApplication::processEvents();
    return *windows.back();
  }

  std::string folder;
  BenchPort port;
  BenchMain main;
  NoWindowLaunchers launchers;
  std::unique_ptr<Database> db;
  std::unique_ptr<clsLog> log;
  std::unique_ptr<AppState> state;
  std::unique_ptr<ShellContext> ctx;
  std::vector<std::unique_ptr<frmSheetList>> windows;
};

gen::Series nifty(int strikes) {
  gen::Series s = gen::sampleSeries(1).front();
  s.strikes = strikes;
  return s;
}

void BM_TrackView100k(benchmark::State& st) {
  Book book;
  const gen::Series s = nifty(40);
  book.addSheet(s);
  {
    // 100,000 trades of the sheet over 50 days, as posting writes them.
    Savepoint sp(*book.db);
    SQLite::Statement q(book.db->sql(),
                        "INSERT INTO [TempTrack] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
    const std::vector<double> ladder = s.ladder();
    for (int i = 0; i < 100000; ++i) {
      const int day = 1 + i % 25;
      const std::string dated = (day < 10 ? "0" : "") + std::to_string(day) + "/01/2009";
      const bool option = i % 3 != 0;
      q.bind(1, dated);
      q.bind(2, option ? (i % 2 ? "CE" : "PE") : "FUT");
      q.bind(3, option ? ladder[static_cast<size_t>(i) % ladder.size()] : 0.0);
      q.bind(4, (i % 2 ? 1 : -1) * 25 * (1 + i % 8));
      q.bind(5, option ? 10.5 + i % 100 : s.level + i % 50);
      q.bind(6, i + 1);
      q.bind(7, "D" + std::to_string(i + 1));
      q.bind(8, dated + " 10:15:30");
      q.bind(9, 20090100 + day);
      q.bind(10, s.sheet());
      q.exec();
      q.reset();
    }
    sp.release();
  }
  frmTrack track(*book.ctx);
  track.show();
  QCoreApplication::processEvents();
  if (std::getenv("QUILLON_BENCH_PARTS")) {
    TrackChoices c;
    c.sheet = s.sheet();
    auto t0 = Clock::now();
    TrackedTrades t = ReadTrackedTrades(*book.db, *BuildTrackQuery(c));
    std::printf("read %.1f ms\n", msSince(t0));
    t0 = Clock::now();
    track.model().reset(std::move(t));
    std::printf("model %.1f ms\n", msSince(t0));
    t0 = Clock::now();
    QCoreApplication::processEvents();
    std::printf("paint %.1f ms\n", msSince(t0));
  }
  std::vector<double> ms;
  for (auto _ : st) {
    const auto t0 = Clock::now();
    track.cmdOK_Click();
    QCoreApplication::processEvents();  // the grid paints the rows it shows
    ms.push_back(msSince(t0));
    if (track.model().rowCount() != 100000) st.SkipWithError("not every trade listed");
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) bench::Metrics::of().set("track_view_100k_trades_ms", ms[ms.size() / 2], "ms");
}

void BM_Delete1000(benchmark::State& st) {
  Book book;
  const gen::Series s = nifty(40);
  book.addSheet(s);
  frmSheetList& window = book.open(s.sheet());
  book.main.active = &window;
  const std::vector<double> ladder = s.ladder();
  std::vector<double> ms;
  for (auto _ : st) {
    {
      Savepoint sp(*book.db);
      for (int i = 0; i < 1000; ++i) {
        const int qty = (i % 2 ? 1 : -1) * 25 * (1 + i % 8);
        const std::string timed = "05/01/2009 10:15:30";
        const bool ok =
            i % 3 == 0
                ? ModifyFuture(*book.state, Posting{s.sheet(), 0, "", qty, s.level + i % 50, i + 1,
                                                    std::to_string(i + 1), timed})
                : ModifyOption(*book.state,
                               Posting{s.sheet(), ladder[static_cast<size_t>(i) % ladder.size()],
                                       i % 2 ? "CE" : "PE", qty, 10.5 + i % 100, i + 1,
                                       std::to_string(i + 1), timed});
        if (!ok) {
          st.SkipWithError("a trade was not posted");
          return;
        }
      }
      sp.release();
    }
    window.RefreshFlexGrids();
    frmTrack track(*book.ctx);
    track.show();
    QCoreApplication::processEvents();
    if (track.model().rowCount() != 1000) {
      st.SkipWithError("not 1,000 trades listed");
      return;
    }
    auto* grid = track.findChild<QTableView*>("FlexGridTrack");
    grid->setCurrentIndex(grid->model()->index(0, 0));
    const auto t0 = Clock::now();
    track.cmdDelete_Click();
    QCoreApplication::processEvents();
    const double took = msSince(t0);
    ms.push_back(took);
    st.SetIterationTime(took / 1000.0);
    if (track.model().rowCount() != 0) {
      st.SkipWithError("trades left");
      return;
    }
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty())
    bench::Metrics::of().set("delete_1000_listed_trades_ms", ms[ms.size() / 2], "ms");
}

void BM_BulkImport250(benchmark::State& st) {
  Book book;
  std::vector<gen::Series> series = gen::sampleSeries(5);
  for (auto& s : series) {
    s.strikes = 40;
    book.addSheet(s);
  }
  for (const auto& s : series) book.open(s.sheet());
  const std::string files = book.folder + "/upload";
  std::filesystem::create_directories(files);
  std::vector<std::string> names;
  for (int f = 0; f < 250; ++f) {
    gen::Options opt;
    opt.seed = static_cast<uint64_t>(f + 1);
    opt.records = 400;
    opt.firstTradeNo = 1 + 400 * f;
    const std::string name = "F" + std::to_string(1000 + f) + "TRD.TXT";
    std::ofstream out(files + "/" + name, std::ios::binary);
    gen::writeDerivatives(out, series, opt);
    names.push_back(name);
  }
  for (auto _ : st) {
    const auto t0 = Clock::now();
    const UploadOutcome out = UploadTradeFiles(*book.state, files, TradeFilesIn(files));
    const double s = msSince(t0) / 1000.0;
    if (out.loaded != 250) st.SkipWithError("not every file loaded");
    bench::Metrics::of().set("bulk_import_250_files_s", s, "s");
    bench::Metrics::of().set("bulk_import_refresh_share_pct", 100.0 * out.refreshSeconds / s, "%");
  }
}

BENCHMARK(BM_TrackView100k)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();
BENCHMARK(BM_Delete1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_BulkImport250)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
