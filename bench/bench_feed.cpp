// One arrival of the price server's stream: 500 lines against 50 open sheets, 10 of whose futures
// prices have moved, read by the program's price feed from a server on the loopback address.
// - with the real sheet windows offscreen (20 strikes each): the whole arrival, the 10 sheets'
//   markets stored and their grids revalued;
// - with windows that take the new market and do nothing more: the feed's own part (reading,
//   cutting into lines, matching the sheets' contracts).
// Each arrival moves the same 10 prices back and forth, so that every one changes them.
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
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "appstate.h"
#include "benchmain.h"
#include "clslog.h"
#include "database.h"
#include "form1.h"
#include "frmsheetlist.h"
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

using bench::BenchMain;

// The main window with its sheet list, which every sheet window's refresh asks to refresh.
class ListMain : public BenchMain {
 public:
  void RefreshSheetList() override {
    if (list) list->RefreshFlexGrid();
  }
  Form1* list = nullptr;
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

// An installation with 50 sheets of one expiry, a window open on each, and the feed connected to
// a server of its own.
class FeedBench {
 public:
  FeedBench(bool realWindows, bool withList) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
    folder_ = ::mkdtemp(tmpl.data());
    db_ = std::make_unique<Database>(folder_ + "/Masters/QUILLON2007.db", folder_);
    log_ = std::make_unique<clsLog>(folder_);
    log_->FileName(folder_ + "/LogQUILLON2007.txt");
    state_ = std::make_unique<AppState>(*db_, *log_, port_, folder_);
    ctx_ = std::make_unique<ShellContext>(ShellContext{*state_, launchers_, main_});

    const DateTime now = systemNow();
    const Date expiryDate = addDays(now.date, 12);
    const std::string expiry = formatDate(expiryDate);
    {
      Savepoint sp(*db_);
      std::string sql = "INSERT INTO [TempSheetList] VALUES (?";
      for (int i = 2; i <= 44; ++i) sql += ", ?";
      sql += ")";
      SQLite::Statement q(db_->sql(), sql);
      SQLite::Statement k(db_->sql(),
                          "INSERT INTO [TempSheets] VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, "
                          "0, 0, 0, 0, 0, 0, ?)");
      for (int s = 0; s < kSheets; ++s) {
        const std::string symbol = "SYM" + std::to_string(100 + s);
        const std::string key = symbol + "JAN";
        for (int i = 1; i <= 44; ++i) q.bind(i, 0);
        q.bind(1, key);
        q.bind(4, 2500.0);  // Market
        q.bind(5, 24.0);    // CallIV
        q.bind(6, 22.0);    // PutIV
        q.bind(13, 500);    // Future
        q.bind(14, 2480.5);
        q.bind(28, expiry);
        q.bind(29, formatDate(now.date));
        q.bind(30, key);
        q.bind(34, 10.0);  // IntRate
        q.bind(39, symbol);
        q.bind(40, std::to_string(sortKey(expiryDate)));
        q.exec();
        q.reset();
        for (int i = 0; i < kStrikes; ++i) {
          for (const char* type : {"CE", "PE"}) {
            k.bind(1, 2250.0 + 50 * i);
            k.bind(2, type);
            k.bind(3, (i + s) % 3 == 0 ? 250 : 0);
            k.bind(4, (i + s) % 3 == 0 ? 40.0 : 0.0);
            k.bind(5, key);
            k.exec();
            k.reset();
          }
        }
        keys_.push_back(*InstrumentKey(symbol, expiry));
        sheets_.push_back(key);
      }
      sp.release();
    }
    if (withList) {
      list_ = std::make_unique<Form1>(*ctx_);
      list_->show();
      list_->RefreshFlexGrid();
      main_.list = list_.get();
    }
    SQLite::Statement u(db_->sql(),
                        "UPDATE [SETTINGS] SET [GETONLINEPRICE] = 'YES', [GETONLINEPRICEDELAY] = "
                        "'5', [SERVERIP] = '127.0.0.1', [SERVERPORT] = ?");
    if (!server_.listen(QHostAddress::LocalHost, 0)) std::abort();
    u.bind(1, static_cast<int>(server_.serverPort()));
    u.exec();

    for (const std::string& key : sheets_) {
      const int slot = state_->registry.AllocateSheetWindowSlot();
      if (realWindows) {
        auto w = std::make_unique<frmSheetList>(*ctx_);
        state_->registry.setWindow(slot, w.get());
        w->Load(key, slot);
        w->show();
        windows_.push_back(w.get());
        real_.push_back(std::move(w));
      } else {
        bare_.push_back(std::make_unique<BareWindow>(key));
        state_->registry.setWindow(slot, bare_.back().get());
        ++state_->registry.OpenSheetCount;
        windows_.push_back(bare_.back().get());
      }
    }
    QCoreApplication::processEvents();

    feed_ =
        std::make_unique<PriceFeed>(*state_, tmrOnlineLoad_, tmrOnlinePrice_, [] { return true; });
    feed_->CheckOnlinePrice();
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
    feed_.reset();
    main_.list = nullptr;
    list_.reset();
    real_.clear();
    ctx_.reset();
    state_.reset();
    log_.reset();
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Sends the next arrival and waits until the feed has read all of it and the moved sheets show
  // their new markets. Returns the milliseconds from sending to done.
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
    return done ? ms : -1;
  }

  int boxes() const { return port_.boxes; }

 private:
  std::string folder_;
  BenchPort port_;
  ListMain main_;
  std::unique_ptr<Form1> list_;
  NoWindowLaunchers launchers_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<clsLog> log_;
  std::unique_ptr<AppState> state_;
  std::unique_ptr<ShellContext> ctx_;
  std::vector<std::string> keys_;
  std::vector<std::string> sheets_;
  std::vector<std::unique_ptr<frmSheetList>> real_;
  std::vector<std::unique_ptr<BareWindow>> bare_;
  std::vector<SheetWindow*> windows_;
  QTimer tmrOnlineLoad_, tmrOnlinePrice_;
  QTcpServer server_;
  QTcpSocket* peer_ = nullptr;
  std::unique_ptr<PriceFeed> feed_;
  std::string arrivals_[2];
  int next_ = 0;
};

void runArrivals(benchmark::State& st, bool realWindows, std::initializer_list<const char*> metrics,
                 bool withList = false) {
  FeedBench bench(realWindows, withList);
  std::vector<double> ms;
  for (auto _ : st) {
    const double t = bench.arrival();
    if (t < 0) {
      st.SkipWithError("the arrival was not handled");
      return;
    }
    ms.push_back(t);
  }
  if (bench.boxes() != 0) st.SkipWithError("a message box was shown");
  std::sort(ms.begin(), ms.end());
  for (const char* name : metrics) {
    if (!ms.empty()) quillon::bench::Metrics::of().set(name, ms[ms.size() / 2], "ms");
  }
  st.SetItemsProcessed(st.iterations() * kLines);
}

void BM_FeedArrival(benchmark::State& st) {
  runArrivals(st, true, {"feed_500_lines_50_sheets_ms", "feed_arrival_500_lines_50_sheets_ms"});
}
// The same with the main window's sheet list of the 50 sheets, which each moved sheet's refresh
// brings up to date.
void BM_FeedArrivalWithList(benchmark::State& st) {
  runArrivals(st, true, {"feed_arrival_500_lines_50_sheets_with_list_ms"}, true);
}
void BM_FeedArrivalBareWindows(benchmark::State& st) {
  runArrivals(st, false, {"feed_500_lines_50_sheets_engine_ms"});
}

BENCHMARK(BM_FeedArrival)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FeedArrivalWithList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FeedArrivalBareWindows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
