// One arrival of the price server's stream: 500 lines against 50 open sheets, 10 of whose futures
// prices have moved, read by the program's price feed from a server on the loopback address.
// - in the program's own layout, offscreen: the main window with its sheet list and the 50 real
//   sheet windows (10 strikes each) in its MDI area; the whole arrival, the 10 sheets' markets
//   stored, their windows refreshed and the sheet list with them;
// - with windows that take the new market and do nothing more: the feed's own part (reading,
//   cutting into lines, matching the sheets' contracts).
// Each arrival moves the same 10 prices back and forth, so that every one changes them. A
// benchmark fails when a refresh fails or the program logs an error.
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "frmsheetlist.h"
#include "mainwindowbench.h"
#include "metrics.h"
#include "numbers.h"
#include "pricefeed.h"
#include "pricefeedbuffer.h"
#include "shellcontext.h"
#include "windowbenchmain.h"
#include "windowlaunchers.h"

namespace {

using namespace quillon;

constexpr int kSheets = 50;
constexpr int kLines = 500;
constexpr int kMoved = 10;
constexpr int kStrikes = 10;  // strike prices per sheet, a call and a put each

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

// A window that takes the market the feed writes into it and does nothing more.
class BareWindow : public SheetWindow {
 public:
  explicit BareWindow(std::string key) : key_(std::move(key)) {}
  std::string caption() const override { return key_; }
  std::string boxText(const std::string& box) const override {
    return box == "txtMarket" ? market_ : box == "txtSymbol" ? key_ : std::string();
  }
  void setBoxText(const std::string& box, const std::string& text) override {
    if (box == "txtMarket") market_ = text;
  }
  void setAggregateBox(AggregateBox, const std::string&) override {}
  void setTradeFolders(const std::string&, const std::string&) override {}
  void RefreshFlexGrids() override {}

 private:
  std::string key_;
  std::string market_ = "2500";
};

bool waitFor(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

std::string priceLine(const std::string& key, const std::string& price) {
  std::string l = "17\t" + key;
  for (int f = 3; f <= 12; ++f) l += "\t" + (f == 12 ? price : std::to_string(f * 10));
  return l + "\r\n";
}

// An installation with 50 sheets of one expiry, every symbol with its ScriptMaster row, a window
// open on each and the feed connected to a server of its own:
// - real: the program's main window started over the saved book, its sheet list and its 50 sheet
//   windows in the MDI area, and its own price feed;
// - bare: windows that only take the new market, in the registry of a shared state of its own.
class FeedBench {
 public:
  explicit FeedBench(bool realWindows) {
    if (!server_.listen(QHostAddress::LocalHost, 0)) std::abort();
    if (realWindows) {
      main_ = std::make_unique<bench::MainWindowBench>();
      writeBook(main_->seed(), "SheetList", "Sheets");
      main_->start(port_);
      state_ = &main_->state();
      for (const std::string& key : sheets_) windows_.push_back(&main_->window(key));
      feed_ = main_->mdi().priceFeed();
    } else {
      std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
      folder_ = ::mkdtemp(tmpl.data());
      db_ = std::make_unique<Database>(folder_ + "/Masters/QUILLON2007.db", folder_);
      log_ = std::make_unique<clsLog>(folder_);
      log_->FileName(folder_ + "/LogQUILLON2007.txt");
      watch_.emplace(folder_ + "/LogQUILLON2007.txt");
      ownState_ = std::make_unique<AppState>(*db_, *log_, port_, folder_);
      state_ = ownState_.get();
      writeBook(*db_, "TempSheetList", "TempSheets");
      for (const std::string& key : sheets_) {
        const int slot = state_->registry.AllocateSheetWindowSlot();
        bare_.push_back(std::make_unique<BareWindow>(key));
        state_->registry.setWindow(slot, bare_.back().get());
        ++state_->registry.OpenSheetCount;
        windows_.push_back(bare_.back().get());
      }
      ownFeed_ = std::make_unique<PriceFeed>(*state_, tmrOnlineLoad_, tmrOnlinePrice_,
                                             [] { return true; });
      feed_ = ownFeed_.get();
      feed_->CheckOnlinePrice();
    }
    QCoreApplication::processEvents();
    if (!waitFor([&] { return server_.hasPendingConnections(); })) std::abort();
    peer_ = server_.nextPendingConnection();
    if (!waitFor([&] { return feed_->WinsockState() == 7; })) std::abort();

    // The two arrivals: the first 10 sheets' prices one rupee apart, the others' as they stand;
    // 450 lines of contracts no sheet holds around them.
    for (int n = 0; n < 2; ++n) {
      std::string bytes;
      int other = 0;
      for (int i = 0; i < kLines; ++i) {
        if (i % (kLines / kSheets) == 0 && i / (kLines / kSheets) < kSheets) {
          const int s = i / (kLines / kSheets);
          const bool moved = s < kMoved;
          bytes += priceLine(keys_[static_cast<size_t>(s)],
                             moved ? (n == 0 ? "2501.5" : "2500") : "2500");
        } else {
          bytes += priceLine("FUTSTK  OTHER" + std::to_string(other++) + "  25JAN2007", "1234.5");
        }
      }
      arrivals_[n] = bytes;
    }
  }

  ~FeedBench() {
    ownFeed_.reset();
    main_.reset();
    ownState_.reset();
    log_.reset();
    db_.reset();
    if (!folder_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
    }
  }

  // Sends the next arrival and waits until the feed has read all of it and the moved sheets show
  // their new markets. Returns the milliseconds from sending to done, or -1 when the arrival was
  // not handled or a moved sheet's refresh failed.
  double arrival() {
    const std::string& bytes = arrivals_[next_];
    const double expect = next_ == 0 ? 2501.5 : 2500;
    next_ = 1 - next_;
    const auto t0 = std::chrono::steady_clock::now();
    peer_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    peer_->flush();
    const bool done = waitFor([&] {
      if (peer_->bytesToWrite() != 0 || feed_->Winsock1().bytesAvailable() != 0 ||
          state_->SocketBusy || feed_->pendingBytes() != 0) {
        return false;
      }
      for (int s = 0; s < kMoved; ++s) {
        const auto market = readNumber(windows_[static_cast<size_t>(s)]->boxText("txtMarket"));
        if (!market || *market != expect) return false;
      }
      return true;
    });
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // A refresh that failed leaves its flags set.
    for (const SheetWindow* w : windows_) {
      if (w->boolRefreshTempSheet || w->boolRefreshMainForm) return -1;
    }
    return done ? ms : -1;
  }

  int boxes() const { return port_.boxes; }
  std::string logged() const { return main_ ? main_->logged() : watch_->firstError(); }

 private:
  // The 50 sheets of `kStrikes` strikes, every third leg open, and the feed's settings.
  void writeBook(Database& db, const std::string& listTable, const std::string& strikeTable) {
    const DateTime now = systemNow();
    const Date expiryDate = addDays(now.date, 12);
    const std::string expiry = formatDate(expiryDate);
    Savepoint sp(db);
    for (int s = 0; s < kSheets; ++s) {
      const std::string symbol = "SYM" + std::to_string(100 + s);
      const std::string key = symbol + "JAN";
      bench::addSheet(db,
                      {key,
                       symbol,
                       expiry,
                       formatDate(now.date),
                       {{"Market", 2500.0},
                        {"CallIV", 24.0},
                        {"PutIV", 22.0},
                        {"Future", 500},
                        {"Traded", 2480.5},
                        {"IntRate", 10.0}}},
                      250, listTable);
      for (int i = 0; i < kStrikes; ++i) {
        const bool open = (i + s) % 3 == 0;
        bench::addSavedStrike(db, key, 2250.0 + 50 * i, open ? 250 : 0, open ? 40.0 : 0.0,
                              open ? 250 : 0, open ? 40.0 : 0.0, strikeTable);
      }
      keys_.push_back(*InstrumentKey(symbol, expiry));
      sheets_.push_back(key);
    }
    SQLite::Statement u(db.sql(),
                        "UPDATE [SETTINGS] SET [GETONLINEPRICE] = 'YES', [GETONLINEPRICEDELAY] = "
                        "'5', [SERVERIP] = '127.0.0.1', [SERVERPORT] = ?");
    u.bind(1, static_cast<int>(server_.serverPort()));
    u.exec();
    sp.release();
  }

  BenchPort port_;
  QTcpServer server_;
  std::unique_ptr<bench::MainWindowBench> main_;
  std::string folder_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<clsLog> log_;
  std::optional<bench::LogWatch> watch_;
  std::unique_ptr<AppState> ownState_;
  AppState* state_ = nullptr;
  std::vector<std::string> keys_;
  std::vector<std::string> sheets_;
  std::vector<std::unique_ptr<BareWindow>> bare_;
  std::vector<SheetWindow*> windows_;
  QTimer tmrOnlineLoad_, tmrOnlinePrice_;
  std::unique_ptr<PriceFeed> ownFeed_;
  PriceFeed* feed_ = nullptr;
  QTcpSocket* peer_ = nullptr;
  std::string arrivals_[2];
  int next_ = 0;
};

void runArrivals(benchmark::State& st, bool realWindows, const char* metric) {
  FeedBench bench(realWindows);
  std::vector<double> ms;
  for (auto _ : st) {
    const double t = bench.arrival();
    if (t < 0) {
      st.SkipWithError("the arrival was not handled or a refresh failed");
      return;
    }
    ms.push_back(t);
  }
  if (bench.boxes() != 0) {
    st.SkipWithError("a message box was shown");
    return;
  }
  if (const std::string e = bench.logged(); !e.empty()) {
    st.SkipWithError(e.c_str());
    return;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) quillon::bench::Metrics::of().set(metric, ms[ms.size() / 2], "ms");
  st.SetItemsProcessed(st.iterations() * kLines);
}

void BM_FeedArrival(benchmark::State& st) {
  runArrivals(st, true, "feed_arrival_500_lines_50_sheets_ms");
}
void BM_FeedArrivalBareWindows(benchmark::State& st) {
  runArrivals(st, false, "feed_500_lines_50_sheets_engine_ms");
}

BENCHMARK(BM_FeedArrival)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FeedArrivalBareWindows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
