// A price server that misbehaves: it stalls inside a line, resets the connection, floods lines,
// sends a line of megabytes without CR LF, or writes its numbers in odd forms. The feed keeps a
// bounded tail, posts only whole lines whose price is a finite number, and goes on working.
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numbers.h"
#include "pricefeed.h"
#include "testdb.h"

namespace quillon {
namespace {

class FeedWindow : public test::FakeSheetWindow {
 public:
  using FakeSheetWindow::FakeSheetWindow;
  void txtMarket_LostFocus() override { seen.push_back(boxText("txtMarket")); }
  std::vector<std::string> seen;
};

bool waitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

const std::string kNifty = "FUTIDX  NIFTY  25JAN2007";

std::string line(const std::string& key, const std::string& price) {
  std::string l = "17\t" + key;
  for (int f = 3; f <= 12; ++f) l += "\t" + (f == 12 ? price : std::to_string(f * 10));
  return l + "\r\n";
}

class PricePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    SQLite::Statement u(inst.db.sql(),
                        "UPDATE [SETTINGS] SET [GETONLINEPRICE] = 'YES', [GETONLINEPRICEDELAY] = "
                        "'5', [SERVERIP] = '127.0.0.1', [SERVERPORT] = ?");
    u.bind(1, static_cast<int>(server.serverPort()));
    u.exec();
    inst.db.exec(
        "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [Market]) VALUES ('NIFTYJAN', "
        "'NIFTY', '25/01/2007', 0)");
    nifty = std::make_unique<FeedWindow>("NIFTYJAN");
    nifty->setBoxText("txtMarket", "3900");
    const int slot = inst.state.registry.AllocateSheetWindowSlot();
    inst.state.registry.setWindow(slot, nifty.get());
    ++inst.state.registry.OpenSheetCount;
    feed =
        std::make_unique<PriceFeed>(inst.state, tmrOnlineLoad, tmrOnlinePrice, [] { return true; });
    QObject::connect(feed.get(), &PriceFeed::arrivalHandled, [this] {
      ++arrivals;
      maxPending = std::max(maxPending, feed->pendingBytes());
    });
    feed->CheckOnlinePrice();
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    peer = server.nextPendingConnection();
    ASSERT_TRUE(waitFor([&] { return feed->WinsockState() == 7; }));
  }
  void TearDown() override { feed.reset(); }

  void write(const std::string& bytes) {
    peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
    peer->flush();
  }
  // Everything written has been read and handled by the feed.
  bool drained() {
    return waitFor([&] {
      return peer->bytesToWrite() == 0 && feed->Winsock1().bytesAvailable() == 0 &&
             !inst.state.SocketBusy;
    });
  }
  // Sends a marker line and waits until the feed has posted it: all before it has been handled.
  void sync(const std::string& price) {
    write(line(kNifty, price));
    ASSERT_TRUE(waitFor([&] { return !nifty->seen.empty() && nifty->seen.back() == price; }))
        << price;
  }

  test::TestInstallation inst;
  QTimer tmrOnlineLoad, tmrOnlinePrice;
  QTcpServer server;
  QTcpSocket* peer = nullptr;
  std::unique_ptr<FeedWindow> nifty;
  std::unique_ptr<PriceFeed> feed;
  int arrivals = 0;
  std::size_t maxPending = 0;
};

TEST_F(PricePeer, AServerThatStallsInsideALineHoldsUpNothing) {
  const std::string whole = line(kNifty, "4100.25");
  const std::string half = whole.substr(0, whole.size() / 2);
  write(half);
  ASSERT_TRUE(waitFor([&] { return feed->pendingBytes() == half.size(); }));
  // While the server says nothing the program's other work goes on.
  int ticks = 0;
  QTimer other;
  QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
  other.start(5);
  EXPECT_TRUE(waitFor([&] { return ticks >= 20; }));
  EXPECT_TRUE(nifty->seen.empty());
  write(whole.substr(half.size()));
  ASSERT_TRUE(waitFor([&] { return !nifty->seen.empty(); }));
  EXPECT_EQ(nifty->seen, std::vector<std::string>{"4100.25"});

  // A reset inside the next line: its half is never posted, not even after a new connection.
  write(line(kNifty, "4200").substr(0, 30));
  ASSERT_TRUE(waitFor([&] { return feed->pendingBytes() == 30; }));
  peer->abort();
  ASSERT_TRUE(waitFor([&] { return feed->WinsockState() == 0; }));
  EXPECT_EQ(feed->pendingBytes(), 0u);
  feed->CheckOnlinePrice();
  ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
  peer = server.nextPendingConnection();
  ASSERT_TRUE(waitFor([&] { return feed->WinsockState() == 7; }));
  write(line(kNifty, "4200").substr(30));
  sync("4300");
  EXPECT_EQ(nifty->seen, (std::vector<std::string>{"4100.25", "4300"}));
}

TEST_F(PricePeer, ALineOfMegabytesWithoutALineEndIsNeverKept) {
  const std::string endless(8 << 20, '7');  // digits only: it would read as one huge number
  for (int i = 0; i < 4; ++i) write(endless);
  write("\t\t\t\t\t\t\t\t\t\t\t4444\r\n");  // the end of the dropped line: never a price
  sync("4100.75");
  EXPECT_EQ(nifty->seen, std::vector<std::string>{"4100.75"});
  EXPECT_LE(maxPending, PriceFeedBuffer::kMaxLine);
  const std::string log = inst.logText();
  EXPECT_NE(log.find("without CR LF was dropped"), std::string::npos);
  EXPECT_EQ(log.find("without CR LF was dropped"), log.rfind("without CR LF was dropped"));
}

TEST_F(PricePeer, AFloodOfLinesIsReadToItsLastLine) {
  std::string flood;
  for (int i = 0; i < 200000; ++i) {
    flood += line("FUTSTK  X" + std::to_string(i % 5000) + "  25JAN2007", std::to_string(i));
    if (flood.size() > (1 << 20)) {
      write(flood);
      flood.clear();
    }
  }
  write(flood);
  sync("4001");
  EXPECT_EQ(nifty->seen, std::vector<std::string>{"4001"});
  EXPECT_LE(maxPending, PriceFeedBuffer::kMaxLine);
  EXPECT_TRUE(drained());
}

TEST_F(PricePeer, OnlyFiniteNumbersInField12ArePosted) {
  // Forms that are no number of a price: none reaches the market box.
  const std::vector<std::string> odd = {"nan",
                                        "NaN",
                                        "inf",
                                        "-inf",
                                        "Infinity",
                                        "1e400",
                                        "-1e400",
                                        "1e-400",
                                        "0x10",
                                        "0x1p3",
                                        "4,000",
                                        "4 000",
                                        "4000abc",
                                        "4000\x01",
                                        "\xd9\xa4\xd9\xa0\xd9\xa0\xd9\xa0",
                                        "\xef\xbc\x94",
                                        "1.2.3",
                                        "--5",
                                        "+-5",
                                        "1e5e5",
                                        "e5",
                                        ".",
                                        "-",
                                        "+",
                                        std::string("40\0"
                                                    "00",
                                                    5)};
  for (const auto& n : odd) {
    write(line(kNifty, n));
  }
  sync("4001");
  EXPECT_EQ(nifty->seen, std::vector<std::string>{"4001"});
  // Forms that are numbers: posted as received, each a finite value.
  const std::vector<std::string> numbers = {"4e3",   "+4000.50", " 4000.25 ",
                                            "4000.", ".5e4",     "4.00000000000000000001e3"};
  for (const auto& n : numbers) {
    write(line(kNifty, n));
    ASSERT_TRUE(waitFor([&] { return nifty->seen.back() == n; })) << n;
    const auto v = readNumber(nifty->seen.back());
    ASSERT_TRUE(v.has_value()) << n;
    EXPECT_TRUE(std::isfinite(*v)) << n;
  }
}

}  // namespace
}  // namespace quillon
