// The trade-management windows on the real widgets offscreen: the trade track's View of a sheet of
// 100,000 trades until the grid shows them, its Delete (No) of 1,000 listed trades with the sheet
// window's refresh (also on a trade book of 1,000,000 trades), and the bulk import of 250 daily
// files of 400 records with five open sheets of 40 strikes, with its share spent refreshing the
// sheet windows.
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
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
#include "bulkimport.h"
#include "clslog.h"
#include "database.h"
#include "frmsheetlist.h"
#include "frmtrack.h"
#include "mainwindowbench.h"
#include "metrics.h"
#include "ports.h"
#include "shellcontext.h"
#include "trackgridmodel.h"
#include "tradefilegen.h"
#include "tradeposting.h"
#include "tradetrack.h"
#include "windowbenchmain.h"
#include "windowlaunchers.h"
#include "yearbook.h"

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
  // The reply depends on the button set alone, so cmdDelete_Click in runDelete gets its No without
  // anyone at the screen.
  MsgAnswer MsgBox(const std::string&, MsgButtons buttons, MsgIcon, const std::string&) override {
    return buttons == MsgButtons::YesNoCancel ? MsgAnswer::No : MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  // Unlike SilentPort, this port really runs the event queue, so paints pending when the program
  // calls it count in the measured time.
  void DoEvents() override { QCoreApplication::processEvents(); }
};

// An installation in a temporary folder whose sheets, every symbol with its ScriptMaster row, the
// real main window opens in its MDI area beside the sheet list.
class Book {
 public:
  // The sheets and strikes go into the saved tables before main.start(), which opens one window
  // per saved sheet. A sheet added later would have no window, and window() would throw for it.
  explicit Book(const std::vector<gen::Series>& series) {
    // This reference is good only until main.start(), which closes the seeding database. Later
    // access goes through db_, the running program's own database.
    Database& db = main.seed();
    for (const auto& s : series) {
      bench::addSheet(db,
                      {s.sheet(),
                       s.symbol,
                       s.expiryDate,
                       "05/01/2009",
                       {{"Market", s.level}, {"CallIV", 24.0}, {"PutIV", 22.0}, {"IntRate", 10.0}}},
                      100, "SheetList");
      // Both legs of each strike are saved with zero units and price, so the book starts without
      // positions.
      for (double strike : s.ladder()) bench::addSavedStrike(db, s.sheet(), strike, 0, 0, 0, 0);
    }
    main.start(port);
    state = &main.state();
    ctx = &main.context();
    db_ = &state->db;
    // The rates belong to the program's state, which exists only once the main window has started.
    state->rates.varChgBROK_F = 0.0002;
    state->rates.varChgSTT_F = 0.00017;
    state->rates.varChgBROK_O_P = 0.0002;
    state->rates.varChgSTT_O_P = 0.00017;
  }

  frmSheetList& window(const std::string& key) { return main.window(key); }
  Database& database() { return *db_; }

  // A failed refresh of one of the windows, a logged error, or empty.
  std::string failure(const std::vector<gen::Series>& series) {
    // The refresh flags are looked at before the log, so a failed sheet is reported by name. A
    // series without an open window makes window() throw.
    for (const auto& s : series) {
      const frmSheetList& w = window(s.sheet());
      if (w.boolRefreshTempSheet || w.boolRefreshMainForm)
        return "the refresh of " + s.sheet() + " failed";
    }
    return main.logged();
  }

  // Declared before main and therefore destroyed after it, because the main window is given this
  // port's address.
  BenchPort port;
  bench::MainWindowBench main;
  // Both pointers lead into the main window: null until it has started, and valid only as long as
  // main lives.
  AppState* state = nullptr;
  ShellContext* ctx = nullptr;

 private:
  Database* db_ = nullptr;
};

gen::Series nifty(int strikes) {
  gen::Series s = gen::sampleSeries(1).front();
  s.strikes = strikes;
  return s;
}

// The trades are written once, outside the loop, and each iteration lists them all again. Only the
// click and the painting after it are timed.
void BM_TrackView100k(benchmark::State& st) {
  const gen::Series s = nifty(40);
  Book book({s});
  {
    // 100,000 trades of the sheet over 50 days, as posting writes them.
    Savepoint sp(book.database());
    SQLite::Statement q(book.database().sql(),
                        "INSERT INTO [TempTrack] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
    const std::vector<double> ladder = s.ladder();
    for (int i = 0; i < 100000; ++i) {
      // Days run from 1 to 25, with 4,000 trades each: i = 0 gives 01/01/2009 and i = 24 gives
      // 25/01/2009.
      const int day = 1 + i % 25;
      const std::string dated = (day < 10 ? "0" : "") + std::to_string(day) + "/01/2009";
      // Each third trade, from i = 0, is a future with strike 0; the others are options spread
      // over the ladder.
      const bool option = i % 3 != 0;
      q.bind(1, dated);
      q.bind(2, option ? (i % 2 ? "CE" : "PE") : "FUT");
      q.bind(3, option ? ladder[static_cast<size_t>(i) % ladder.size()] : 0.0);
      // Odd rows are positive and even rows negative, in steps of 25: i = 0 gives -25, i = 1 gives
      // 50 and i = 7 gives 200.
      q.bind(4, (i % 2 ? 1 : -1) * 25 * (1 + i % 8));
      q.bind(5, option ? 10.5 + i % 100 : s.level + i % 50);
      q.bind(6, i + 1);
      q.bind(7, "D" + std::to_string(i + 1));
      q.bind(8, dated + " 10:15:30");
      // The date again as a sortable number: day 7 becomes 20090107, matching the text 07/01/2009.
      q.bind(9, 20090100 + day);
      q.bind(10, s.sheet());
      q.exec();
      q.reset();
    }
    sp.release();
  }
  frmTrack track(*book.ctx);
  // Shown and painted once before the loop, so the window's first appearance is not in the
  // figures.
  track.show();
  QCoreApplication::processEvents();
  // With this variable set to anything, one extra pass prints reading, model and painting times
  // separately. These lines are not recorded as metrics.
  if (std::getenv("QUILLON_BENCH_PARTS")) {
    TrackChoices c;
    c.sheet = s.sheet();
    auto t0 = Clock::now();
    TrackedTrades t = ReadTrackedTrades(book.database(), *BuildTrackQuery(c));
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
    // A short list would give a flatteringly low time. Returning here also skips the metric, so a
    // failed run reports no figure.
    if (track.model().rowCount() != 100000) {
      st.SkipWithError("not every trade listed");
      return;
    }
  }
  if (const std::string e = book.failure({s}); !e.empty()) {
    st.SkipWithError(e.c_str());
    return;
  }
  // The median is reported, so one slow pass does not shift it: of nine sorted times it is ms[4].
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) bench::Metrics::of().set("track_view_100k_trades_ms", ms[ms.size() / 2], "ms");
}

// The Delete (No) of 1,000 listed trades; with `bookTrades`, a trade book of that many trades in 20
// other sheets beside them.
void runDelete(benchmark::State& st, int bookTrades, const char* metric) {
  const gen::Series s = nifty(40);
  Book book({s});
  frmSheetList& window = book.window(s.sheet());
  // Makes the sheet's window the active one in the MDI area, if it sits in a frame there.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
    book.main.mdi().mdiArea()->setActiveSubWindow(frame);
  }
  // Written once and kept for all iterations; the savepoint is the transaction that
  // writeYearOfTrades expects its caller to hold.
  if (bookTrades > 0) {
    Savepoint sp(book.database());
    bench::writeYearOfTrades(book.database(), bookTrades);
    sp.release();
  }
  const std::vector<double> ladder = s.ladder();
  std::vector<double> ms;
  for (auto _ : st) {
    {
      // The delete empties the list, so each iteration posts its own 1,000 trades first: 334
      // futures and 666 options. None of this is timed.
      Savepoint sp(book.database());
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
    // Brings the sheet window up to date with the new trades beforehand, so that this work stays
    // out of the delete's time.
    window.RefreshFlexGrids();
    frmTrack track(*book.ctx);
    track.show();
    QCoreApplication::processEvents();
    // The count must be 1,000 even beside a large trade book, which shows that the other sheets'
    // trades are not listed.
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
    // The benchmark takes manual time in seconds, while msSince gives milliseconds.
    st.SetIterationTime(took / 1000.0);
    // Also protects the next iteration, whose count of 1,000 holds only if nothing is left over.
    if (track.model().rowCount() != 0) {
      st.SkipWithError("trades left");
      return;
    }
  }
  if (const std::string e = book.failure({s}); !e.empty()) {
    st.SkipWithError(e.c_str());
    return;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) bench::Metrics::of().set(metric, ms[ms.size() / 2], "ms");
}

void BM_Delete1000(benchmark::State& st) { runDelete(st, 0, "delete_1000_listed_trades_ms"); }
// The million trades fall evenly on the 20 other sheets, 50,000 each.
void BM_Delete1000On1m(benchmark::State& st) {
  runDelete(st, 1000000, "delete_1000_listed_trades_1m_book_ms");
}

void BM_BulkImport250(benchmark::State& st) {
  std::vector<gen::Series> series = gen::sampleSeries(5);
  for (auto& s : series) s.strikes = 40;
  Book book(series);
  const std::string files = book.main.folder() + "/upload";
  std::filesystem::create_directories(files);
  std::vector<std::string> names;
  for (int f = 0; f < 250; ++f) {
    gen::Options opt;
    // A fixed seed for each file, so repeated runs import the same data.
    opt.seed = static_cast<uint64_t>(f + 1);
    opt.records = 400;
    // Keeps trade numbers from overlapping between files: the first file starts at 1, the second
    // at 401 and the last at 99,601.
    opt.firstTradeNo = 1 + 400 * f;
    const std::string name = "F" + std::to_string(1000 + f) + "TRD.TXT";
    // The stream closes at the end of each pass, so every file is completely written before the
    // import reads it.
    std::ofstream out(files + "/" + name, std::ios::binary);
    gen::writeDerivatives(out, series, opt);
    names.push_back(name);
  }
  for (auto _ : st) {
    const auto t0 = Clock::now();
    // Listing the folder is part of the measured time, since TradeFilesIn runs inside this
    // statement.
    const UploadOutcome out = UploadTradeFiles(*book.state, files, TradeFilesIn(files));
    const double s = msSince(t0) / 1000.0;
    if (out.loaded != 250) {
      st.SkipWithError("not every file loaded");
      return;
    }
    if (const std::string e = book.failure(series); !e.empty()) {
      st.SkipWithError(e.c_str());
      return;
    }
    bench::Metrics::of().set("bulk_import_250_files_s", s, "s");
    // For example, 1.5 seconds of refreshing in a 6 second import gives 25.
    bench::Metrics::of().set("bulk_import_refresh_share_pct", 100.0 * out.refreshSeconds / s, "%");
  }
}

BENCHMARK(BM_TrackView100k)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();
// Manual time counts only what SetIterationTime reports, which leaves out posting the trades and
// opening the window.
BENCHMARK(BM_Delete1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_Delete1000On1m)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_BulkImport250)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// Each Book is local to its benchmark, so its windows are gone before the QApplication made here.
QUILLON_WINDOW_BENCHMARK_MAIN()
