/*
 * Drives a PriceFeed against a local QTcpServer that plays the price server and checks which
 * pushed lines change the market box of a sheet window. The fixture writes the settings and
 * TempSheetList rows, registers recording windows and counts the feed's arrivalHandled signals.
 * connectFeed has to come before send, since it sets the peer that send writes to. Server, peer
 * and feed share one thread, so nothing moves between them unless a wait pumps events. The last
 * test puts the feed over a real sheet window and follows a price into the database.
 */
#include "pricefeed.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "quillonerror.h"
#include "sheetwindow_support.h"
#include "shellcontext.h"
#include "testdb.h"

namespace quillon {
namespace {

// A sheet window that records what the feed makes its market box's handler see.
class FeedWindow : public test::FakeSheetWindow {
 public:
  using FakeSheetWindow::FakeSheetWindow;
  // Notes the box text as it stands at the call, so `seen` also proves that the feed filled the
  // box before running the handler.
  void txtMarket_LostFocus() override {
    seen.push_back(boxText("txtMarket"));
    if (onLostFocus) {
      // Running the copy keeps the closure and its captures alive when it sets onLostFocus to null
      // halfway, as the scan test does.
      const auto handler = onLostFocus;  // the handler may replace itself
      handler();
    }
  }
  std::vector<std::string> seen;
  std::function<void()> onLostFocus;
};

// Pumps events instead of sleeping, because the sockets at both ends need this thread's event
// loop. A condition that already holds returns at once, with no event run.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Runs events for the whole time, whatever happens, which gives an unwanted reaction the chance to
// show up.
void pause(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::string line(const std::string& key, const std::string& price, int fields = 12,
                 const std::string& first = "17") {
  std::string l = first + "\t" + key;
  // Fields 3 to 11 are filler (30, 40 up to 110) and field 12 is the price. With `fields` at 11
  // the loop stops early and the price is left out altogether.
  for (int f = 3; f <= fields; ++f) l += "\t" + (f == 12 ? price : std::to_string(f * 10));
  return l + "\r\n";
}

// The two blanks between the parts matter: the same key with single blanks matches no sheet. The
// date agrees with the 25/01/2007 expiry that addSheet stores.
const std::string kNifty = "FUTIDX  NIFTY  25JAN2007";

class PriceFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port. Listening comes before setSettings, which stores
    // the port that was picked.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    setSettings("YES", "5");
    feed = std::make_unique<PriceFeed>(inst.state, tmrOnlineLoad, tmrOnlinePrice,
                                       [this] { return sheetActive; });
    // Counts arrivals the feed has finished with, including those whose data it dropped; send
    // depends on that.
    QObject::connect(feed.get(), &PriceFeed::arrivalHandled, [this] { ++arrivals; });
  }
  void TearDown() override {
    // The feed goes before the windows, so no arrival can reach a window that is already deleted.
    feed.reset();
    for (auto* w : windows) delete w;
  }

  // The delay is bound as text, which lets a test store a value such as "abc". Settings take
  // effect when CheckOnlinePrice or CheckOnlineLoad is called next.
  void setSettings(const std::string& online, const std::string& delay) {
    SQLite::Statement u(inst.db.sql(),
                        "UPDATE [SETTINGS] SET [GETONLINEPRICE] = ?, [GETONLINEPRICEDELAY] = ?, "
                        "[SERVERIP] = '127.0.0.1', [SERVERPORT] = ?");
    u.bind(1, online);
    u.bind(2, delay);
    u.bind(3, static_cast<int>(server.serverPort()));
    u.exec();
  }

  // A TempSheetList row and, unless `open` is false, a registered window showing `market`.
  FeedWindow* addSheet(const std::string& sheet, const std::string& symbol,
                       const std::string& market, bool open = true) {
    SQLite::Statement ins(inst.db.sql(),
                          "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [Market]) "
                          "VALUES (?, ?, '25/01/2007', 0)");
    ins.bind(1, sheet);
    ins.bind(2, symbol);
    ins.exec();
    if (!open) return nullptr;
    auto* w = new FeedWindow(sheet);
    w->setBoxText("txtMarket", market);
    // The feed finds a window through the registry, so slot, window and open count are all set
    // here by hand.
    const int slot = inst.state.registry.AllocateSheetWindowSlot();
    inst.state.registry.setWindow(slot, w);
    ++inst.state.registry.OpenSheetCount;
    windows.push_back(w);
    return w;
  }

  void connectFeed() {
    feed->CheckOnlinePrice();
    // The server can hold the connection before the feed's own socket knows of it, so both ends
    // are waited for before a test sends.
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    peer = server.nextPendingConnection();
    ASSERT_TRUE(waitFor([&] { return feed->WinsockState() == 7; }));
  }

  // Sends one arrival and waits until the feed has handled it.
  void send(const std::string& bytes) {
    // Taken before the write so that the coming arrival counts as new. One arrival ends the wait,
    // so after a large send some bytes may still be on their way.
    const int before = arrivals;
    peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
    peer->flush();
    ASSERT_TRUE(waitFor([&] { return arrivals > before; })) << "no arrival";
  }

  test::TestInstallation inst;
  QTimer tmrOnlineLoad, tmrOnlinePrice;
  bool sheetActive = true;
  QTcpServer server;
  // Owned by the server, as Qt makes an accepted socket its child.
  QTcpSocket* peer = nullptr;
  std::unique_ptr<PriceFeed> feed;
  // Owned by the fixture and deleted in TearDown.
  std::vector<FeedWindow*> windows;
  int arrivals = 0;
};

TEST_F(PriceFeedTest, ALineSplitAtAnyByteIsReadWhole) {
  FeedWindow* nifty = addSheet("NIFTYJAN", "NIFTY", "3900");
  connectFeed();
  const std::string sample = "junk\r\n" + line(kNifty, "4000.25") + line("FUTSTK  SBIN  x", "1");
  // Starts at 1 and stops before the end so that neither part is empty: an empty send would bring
  // no arrival to wait for.
  for (std::size_t cut = 1; cut < sample.size(); ++cut) {
    // A new price for each cut makes each message a real change, 4001.25 at cut 1 and 4002.25 at
    // cut 2. The width stays that of the sample, so its size fits all messages.
    const std::string price = std::to_string(4000 + cut) + ".25";
    const std::string message = "junk\r\n" + line(kNifty, price) + line("FUTSTK  SBIN  x", "1");
    send(message.substr(0, cut));
    send(message.substr(cut));
    ASSERT_EQ(nifty->boxText("txtMarket"), price) << "cut at " << cut;
    // One handler call per message: after cut 3 there are three, so neither half triggered a call
    // of its own.
    ASSERT_EQ(nifty->seen.size(), cut) << "cut at " << cut;
  }
  EXPECT_EQ(feed->pendingBytes(), 0u);
}

TEST_F(PriceFeedTest, OneArrivalUpdatesEveryOpenSheetThatChanged) {
  FeedWindow* nifty = addSheet("NIFTYJAN", "NIFTY", "4000");
  FeedWindow* sbin = addSheet("SBINJAN", "SBIN", "1000.001");
  addSheet("RELIANCEJAN", "RELIANCE", "", false);
  FeedWindow* infy = addSheet("INFYJAN", "INFY", "3000");
  infy->boolLoad = true;
  FeedWindow* tcs = addSheet("TCSJAN", "TCS", "not a level");
  FeedWindow* acc = addSheet("ACCJAN", "ACC", "900");
  FeedWindow* bhel = addSheet("BHELJAN", "BHEL", "2000");
  connectFeed();
  // All lines go out in one write because the first line that counts settles a contract just for
  // that arrival; in other tests a later send moves the same box again.
  send(line(kNifty, "4001", 11) +                     // 11 fields
       line(kNifty, "4002", 12, "") +                 // empty first field
       line("FUTIDX NIFTY 25JAN2007", "4003") +       // one blank between the parts
       line(kNifty, "n/a") +                          // field 12 no number
       line(kNifty, "100000.01") +                    // above the highest market level
       line(kNifty, "-4000") +                        // no market level
       line("  " + kNifty + "   ", "4010.50") +       // padded key: the first that counts
       line(kNifty, "4020") +                         // second line of the contract
       line("FUTSTK  SBIN  25JAN2007", "1000.004") +  // same at two decimals
       line("FUTSTK  RELIANCE  25JAN2007", "1500") +  // no window
       line("FUTSTK  INFY  25JAN2007", "3100") +      // a load is running in it
       line("FUTSTK  TCS  25JAN2007", "2500") +       // box holds no number
       line("FUTSTK  ACC  25JAN2007", "900.005") +    // 900.00 at two decimals, halves to even
       line("FUTSTK  BHEL  25JAN2007", "2000.015") +  // 2000.02 at two decimals
       line("FUTSTK  SBIN  25JAN2007", "1200"));      // later line of a matched contract
  // The text arrives as sent, with its trailing zero, and the 4020 that follows is ignored.
  EXPECT_EQ(nifty->seen, std::vector<std::string>{"4010.50"});
  // 1000.004 and 1000.001 are both 1000.00, so nothing changes. That line still settles the
  // contract, which is why the 1200 at the end has no effect.
  EXPECT_TRUE(sbin->seen.empty());
  EXPECT_EQ(sbin->boxText("txtMarket"), "1000.001");
  EXPECT_TRUE(infy->seen.empty());
  EXPECT_EQ(infy->boxText("txtMarket"), "3000");
  // A box without a number has nothing to compare with, so the price counts as a change.
  EXPECT_EQ(tcs->seen, std::vector<std::string>{"2500"});
  EXPECT_TRUE(acc->seen.empty());
  // Rounding serves the comparison alone: 2000.02 differs from 2000.00, but the box receives the
  // unrounded 2000.015.
  EXPECT_EQ(bhel->seen, std::vector<std::string>{"2000.015"});
  EXPECT_FALSE(inst.state.SocketBusy);
}

TEST_F(PriceFeedTest, DataIsDroppedWhileTheSwitchIsOffOrNoSheetWindowIsActive) {
  FeedWindow* nifty = addSheet("NIFTYJAN", "NIFTY", "4000");
  connectFeed();
  sheetActive = false;
  send(line(kNifty, "4100"));
  // Stopping the timer is enough to switch the feed off while its connection stays up. The sheet
  // window is made active again so that this condition is tested alone.
  tmrOnlinePrice.stop();
  sheetActive = true;
  send(line(kNifty, "4200"));
  EXPECT_TRUE(nifty->seen.empty());
  tmrOnlinePrice.start();
  send(line(kNifty, "4300"));
  // 4100 and 4200 were read and thrown away, not kept for later.
  EXPECT_EQ(nifty->seen, std::vector<std::string>{"4300"});
}

TEST_F(PriceFeedTest, TheSwitchesReadTheSettingsExactly) {
  connectFeed();
  EXPECT_TRUE(tmrOnlinePrice.isActive());
  EXPECT_EQ(tmrOnlinePrice.interval(), 5000);

  // The comparison is case-sensitive: "Yes" counts as off, which stops the timer and closes the
  // connection.
  setSettings("Yes", "5");
  feed->CheckOnlinePrice();
  EXPECT_FALSE(tmrOnlinePrice.isActive());
  EXPECT_EQ(feed->WinsockState(), 0);
  EXPECT_TRUE(waitFor([&] { return peer->state() == QAbstractSocket::UnconnectedState; }));

  inst.db.exec("UPDATE [SETTINGS] SET [LOADONLINETRADE] = 'YES', [LOADONLINETRADEDELAY] = '7'");
  feed->CheckOnlineLoad();
  EXPECT_TRUE(tmrOnlineLoad.isActive());
  // The delay is in seconds and the timer in milliseconds, so 7 becomes 7000.
  EXPECT_EQ(tmrOnlineLoad.interval(), 7000);
  inst.db.exec("UPDATE [SETTINGS] SET [LOADONLINETRADE] = 'yes'");
  feed->CheckOnlineLoad();
  EXPECT_FALSE(tmrOnlineLoad.isActive());

  // Delays the timers cannot take are failures for the caller; nothing is switched on.
  for (const std::string delay : {"abc", "0", "66", "-1"}) {
    setSettings("YES", delay);
    // The timer was already off, so the check after this shows that a refused delay does not start
    // it. By the rule above 66 would be 66000 ms, which is refused too.
    EXPECT_THROW(feed->CheckOnlinePrice(), QuillonError) << delay;
    EXPECT_FALSE(tmrOnlinePrice.isActive()) << delay;
  }
}

TEST_F(PriceFeedTest, ADroppedConnectionStaysClosedUntilTheSwitchIsApplied) {
  FeedWindow* nifty = addSheet("NIFTYJAN", "NIFTY", "4000");
  connectFeed();
  // The first line is complete and is applied; the second has no CR LF and stays in the buffer as
  // pending bytes.
  send(line(kNifty, "4100") + "17\t" + kNifty + "\t3\t4");
  EXPECT_GT(feed->pendingBytes(), 0u);
  peer->disconnectFromHost();
  ASSERT_TRUE(waitFor([&] { return feed->WinsockState() == 0; }));
  EXPECT_EQ(feed->pendingBytes(), 0u);
  // Gives a reconnect of the feed's own accord time to reach the server before the check that none
  // did.
  pause(200);
  EXPECT_FALSE(server.hasPendingConnections());
  EXPECT_EQ(nifty->seen, std::vector<std::string>{"4100"});
  EXPECT_NE(inst.logText().find("Price Server : "), std::string::npos);

  // Applying the switch again reconnects; the old connection's half line is gone for good.
  connectFeed();
  send("\t5\t6\t7\t8\t9\t10\t4400\r\n" + line(kNifty, "4500"));
  EXPECT_EQ(nifty->seen, (std::vector<std::string>{"4100", "4500"}));
}

TEST_F(PriceFeedTest, GarbageAndAnEndlessLineLeaveTheFeedWorking) {
  FeedWindow* nifty = addSheet("NIFTYJAN", "NIFTY", "4000");
  connectFeed();
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(2007);
  std::string garbage;
  while (garbage.size() < 512 * 1024) {
    const std::size_t len = rng() % 400;
    for (std::size_t i = 0; i < len; ++i) {
      const unsigned r = rng() % 10;
      // Extra tabs, about one byte in ten, split the noise into many fields so that it gets
      // further than the field count.
      garbage += r == 0 ? '\t' : static_cast<char>(rng() % 256);
    }
    garbage += "\r\n";
  }
  send(garbage);
  // send returns after the first arrival, and half a megabyte takes several, so the rest is waited
  // for here.
  ASSERT_TRUE(waitFor([&] { return feed->Winsock1().bytesAvailable() == 0 && arrivals > 1; }));

  const std::string chunk(16 * 1024, 'E');
  for (int i = 0; i < 20; ++i) {
    // Twenty chunks make 327680 bytes without a CR LF, while the pending bytes must stay within
    // kMaxLine after each one.
    send(chunk);
    ASSERT_LE(feed->pendingBytes(), PriceFeedBuffer::kMaxLine);
  }
  // The leading CR LF ends the endless line, so the price line after it is read as a line of its
  // own.
  send("\r\n" + line(kNifty, "4100.75"));
  ASSERT_TRUE(waitFor([&] { return !nifty->seen.empty(); }));
  EXPECT_EQ(nifty->seen, std::vector<std::string>{"4100.75"});

  const std::string log = inst.logText();
  std::size_t drops = 0;
  for (auto p = log.find("without CR LF was dropped"); p != std::string::npos;
       p = log.find("without CR LF was dropped", p + 1)) {
    ++drops;
  }
  // The drop is logged once for the whole endless line, not once per chunk.
  EXPECT_EQ(drops, 1u);
}

TEST_F(PriceFeedTest, DataArrivingWhileAScanRunsIsReadAfterIt) {
  FeedWindow* nifty = addSheet("NIFTYJAN", "NIFTY", "4000");
  FeedWindow* sbin = addSheet("SBINJAN", "SBIN", "1000");
  connectFeed();
  bool arrivedDuringScan = false;
  nifty->onLostFocus = [&] {
    // Clears itself first so that a later price for this window does not run it again.
    nifty->onLostFocus = nullptr;
    const std::string more = line("FUTSTK  SBIN  25JAN2007", "1010");
    peer->write(more.data(), static_cast<qint64>(more.size()));
    peer->flush();
    // The revaluation pumps events: the new data comes in, but its handler is kept out.
    arrivedDuringScan = waitFor([&] { return feed->Winsock1().bytesAvailable() > 0; });
    EXPECT_TRUE(inst.state.SocketBusy);
  };
  send(line(kNifty, "4100"));
  EXPECT_TRUE(arrivedDuringScan);
  // The server sends nothing more after the scan, so the feed must return to the unread bytes by
  // itself.
  ASSERT_TRUE(waitFor([&] { return !sbin->seen.empty(); }));
  EXPECT_EQ(sbin->seen, std::vector<std::string>{"1010"});
  EXPECT_FALSE(inst.state.SocketBusy);

  // A handler entered while the flag is up reads nothing.
  inst.state.SocketBusy = true;
  const std::string held = line(kNifty, "4200");
  peer->write(held.data(), static_cast<qint64>(held.size()));
  peer->flush();
  ASSERT_TRUE(waitFor([&] { return feed->Winsock1().bytesAvailable() > 0; }));
  feed->Winsock1_DataArrival();
  EXPECT_GT(feed->Winsock1().bytesAvailable(), 0);
  inst.state.SocketBusy = false;
  // Called by hand because the socket does not signal again for bytes it has already announced.
  feed->Winsock1_DataArrival();
  EXPECT_EQ(nifty->seen, (std::vector<std::string>{"4100", "4200"}));
}

TEST_F(PriceFeedTest, ClientSendNeedsAConnection) {
  feed->ClientSend(" hello ");
  EXPECT_EQ(inst.app.status[1], "Not currently connected to Server 0");
  connectFeed();
  feed->ClientSend("  hello  ");
  // The blanks around the text are trimmed before sending, which leaves the five bytes of "hello".
  ASSERT_TRUE(waitFor([&] { return peer->bytesAvailable() >= 5; }));
  EXPECT_EQ(peer->readAll().toStdString(), "hello");
}

// The feed over a real sheet window: the window's own market box handler stores the level.
struct PriceFeedSheetWindowTest : test::SheetWindowFixture {};

TEST_F(PriceFeedSheetWindowTest, APushedPriceIsStoredAndRevaluesTheSheet) {
  addSheet("NIFTYJAN", "NIFTY", "25/01/2007",
           {{"Market", 3900}, {"Days", 10}, {"CallIV", 20}, {"PutIV", 22}, {"IntRate", 8}});
  addRow("NIFTYJAN", 4000, "CE", 100, 50);
  addRow("NIFTYJAN", 4000, "PE", 0, 0);
  frmSheetList& w = open("NIFTYJAN");
  // Read after loading, so the comparison below starts from the price the opened window left in
  // the row.
  const double priceBefore = rowValue("NIFTYJAN", 4000, "CE", "Price");

  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  SQLite::Statement u(inst.db.sql(),
                      "UPDATE [SETTINGS] SET [GETONLINEPRICE] = 'YES', [SERVERIP] = '127.0.0.1', "
                      "[SERVERPORT] = ?");
  u.bind(1, static_cast<int>(server.serverPort()));
  u.exec();
  QTimer tmrOnlineLoad, tmrOnlinePrice;
  // No callback is passed here: the active window comes from main.active, which open() has set.
  PriceFeed feed(ctx, tmrOnlineLoad, tmrOnlinePrice);
  feed.CheckOnlinePrice();
  // This is the fixture's own waitFor, with a limit of 3 seconds; inside the class it hides the
  // function at the top.
  ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(waitFor([&] { return feed.WinsockState() == 7; }));

  const std::string l = line(kNifty, "4012.35");
  peer->write(l.data(), static_cast<qint64>(l.size()));
  ASSERT_TRUE(waitFor([&] { return sheetValue("NIFTYJAN", "Market") == 4012.35; }));
  EXPECT_EQ(text(w, "txtMarket"), "4012.35");
  EXPECT_GT(rowValue("NIFTYJAN", 4000, "CE", "Price"), priceBefore);

  // With the sheet list active instead of a sheet window, the next price is read and dropped.
  main.active = nullptr;
  int arrivals = 0;
  QObject::connect(&feed, &PriceFeed::arrivalHandled, [&] { ++arrivals; });
  const std::string later = line(kNifty, "4100");
  peer->write(later.data(), static_cast<qint64>(later.size()));
  // Without this wait the check below could pass before the price had even come in.
  ASSERT_TRUE(waitFor([&] { return arrivals > 0; }));
  EXPECT_EQ(sheetValue("NIFTYJAN", "Market"), 4012.35);
}

}  // namespace
}  // namespace quillon
