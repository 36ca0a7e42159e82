#include "tradeloader.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "loadedtrades.h"
#include "quillonerror.h"
#include "testdb.h"
#include "tradeposting.h"
#include "traderecord.h"

namespace quillon {
namespace {

using test::FakeSheetWindow;
using test::RecordingAppPort;

const std::string kDerivativesDay = std::string(QUILLON_FIXTURES) + "/trades/derivatives_day.txt";
const std::string kEquityDay = std::string(QUILLON_FIXTURES) + "/trades/equity_day.txt";

// A port that lets another handler run while a message box waits, as the desktop's does.
class HandlerPort : public RecordingAppPort {
 public:
  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                   const std::string& title) override {
    const MsgAnswer a = RecordingAppPort::MsgBox(text, buttons, icon, title);
    if (whileBoxWaits) {
      auto handler = std::move(whileBoxWaits);
      whileBoxWaits = nullptr;
      handler();
    }
    return a;
  }
  std::function<void()> whileBoxWaits;
};

// Sheets of January and February 2009 in the working copies, with windows open for all but
// INFYJAN.
struct LoaderBook : ::testing::Test {
  LoaderBook() : state(t.db, t.log, port, t.folder.path(), [this] { return t.clockNow; }) {
    addSheet("NIFTYJAN", "NIFTY", "29/01/2009", 2900, 30);
    addSheet("NIFTYFEB", "NIFTY", "26/02/2009", 2950, 60);
    addSheet("ACCJAN", "ACC", "29/01/2009", 4512.3456, 31);
    addSheet("ACCFEB", "ACC", "26/02/2009", 800, 59);
    addSheet("INFYJAN", "INFY", "29/01/2009", 1200, 31);
    addStrike("NIFTYJAN", 2800);
    addStrike("NIFTYJAN", 2900);
    for (const char* key : {"NIFTYJAN", "NIFTYFEB", "ACCJAN", "ACCFEB"}) open(key);
    state.rates.varChgTC_F = 0.0001;
    state.rates.varChgSTT_F = 0.00017;
    state.rates.varChgTC_E_SQUP = 0.0001;
  }

  void addSheet(const std::string& key, const std::string& symbol, const std::string& expiry,
                double market, int days) {
    SQLite::Statement q(
        t.db.sql(),
        "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [ExpSort], "
        "[Market], [Days], [Future], [Traded], [Equity], [ETraded], [ExpFuture], "
        "[ExpEquity], [ExpOptions]) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0)");
    q.bind(1, key);
    q.bind(2, symbol);
    q.bind(3, expiry);
    q.bind(4, expiry.substr(6, 4) + expiry.substr(3, 2) + expiry.substr(0, 2));
    q.bind(5, market);
    q.bind(6, days);
    q.exec();
  }

  void addStrike(const std::string& key, double strike) {
    for (const char* type : {"CE", "PE"}) {
      SQLite::Statement q(t.db.sql(),
                          "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], [Sheet]) "
                          "VALUES (?, ?, 0, 0, ?)");
      q.bind(1, strike);
      q.bind(2, type);
      q.bind(3, key);
      q.exec();
    }
  }

  FakeSheetWindow& open(const std::string& key) {
    windows.push_back(std::make_unique<FakeSheetWindow>(key));
    const int slot = state.registry.AllocateSheetWindowSlot();
    state.registry.setWindow(slot, windows.back().get());
    ++state.registry.OpenSheetCount;
    return *windows.back();
  }

  double sheet(const std::string& key, const std::string& column) {
    SQLite::Statement q(t.db.sql(),
                        "SELECT " + bracket(column) + " FROM [TempSheetList] WHERE [Sheet] = ?");
    q.bind(1, key);
    EXPECT_TRUE(q.executeStep()) << key;
    return q.getColumn(0).getDouble();
  }

  double strikeUnits(const std::string& key, double strike, const std::string& type) {
    SQLite::Statement q(t.db.sql(),
                        "SELECT [Units] FROM [TempSheets] WHERE [Sheet] = ? AND [Strike] = ? AND "
                        "[C_P] = ?");
    q.bind(1, key);
    q.bind(2, strike);
    q.bind(3, type);
    EXPECT_TRUE(q.executeStep());
    return q.getColumn(0).getDouble();
  }

  // "TradeNo Sheet F_O Units TradeNum Dated Timed" of every trade-book row, in insertion order.
  std::vector<std::string> track(const std::string& table = "TempTrack") {
    SQLite::Statement q(t.db.sql(),
                        "SELECT [TradeNo], [Sheet], [F_O], [Units], [TradeNum], "
                        "[Dated], [Timed] FROM " +
                            bracket(table) + " ORDER BY rowid");
    std::vector<std::string> rows;
    while (q.executeStep()) {
      std::string row;
      for (int c = 0; c < 7; ++c) row += (c ? "|" : "") + q.getColumn(c).getString();
      rows.push_back(row);
    }
    return rows;
  }

  int refreshes() {
    int n = 0;
    for (const auto& w : windows) n += w->refreshes;
    return n;
  }

  bool inTransaction() { return sqlite3_get_autocommit(t.db.sql().getHandle()) == 0; }

  test::TestInstallation t;
  HandlerPort port;
  AppState state;
  std::vector<std::unique_ptr<FakeSheetWindow>> windows;
};

const std::vector<std::string> kDerivativesBooked = {
    "1001|NIFTYJAN|FUT|50|D1001|05/01/2009|05/01/2009 10:15:32",
    "1002|NIFTYJAN|FUT|-25|D1002|05/01/2009|05/01/2009 10:16:00",
    "1003|NIFTYJAN|CE|100|D1003|05/01/2009|05/01/2009 10:20:10",
    "1005|NIFTYFEB|FUT|-75|D1005|05/01/2009|05/01/2009 10:21:05",
    "1010|NIFTYJAN|PE|-50|D1010|29/01/2009|29/01/2009 15:20:00",
    "1012|NIFTYFEB|FUT|10|D1012|07/01/2009|07/01/2009 09:15:00",
};

// The day file holds, in order: two NIFTYJAN futures, a NIFTYJAN call, a buy/sell code 3, a
// NIFTYFEB sale priced with six decimals, a blank line, an expiry written "29Jan2009", a short
// line, a symbol without sheets, a sheet without a window, a trade made after its expiry, a put
// on expiry day, an unknown instrument type and, without a line end, a last NIFTYFEB future.
TEST_F(LoaderBook, DayFileBooksEveryTradeItCanPlaceOnce) {
  LoadTradeRecordsAndRefresh(state, kDerivativesDay);

  EXPECT_EQ(track(), kDerivativesBooked);
  EXPECT_EQ(port.boxTexts(), (std::vector<std::string>{"Not valid.", "Invalid", "Not valid."}));
  for (const auto& b : port.boxes) EXPECT_EQ(b.buttons, MsgButtons::OK);

  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Future"), 25);
  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Traded"), 2841);  // (50 x 2850.5 - 25 x 2860) / 25
  EXPECT_DOUBLE_EQ(strikeUnits("NIFTYJAN", 2900, "CE"), 100);
  EXPECT_DOUBLE_EQ(strikeUnits("NIFTYJAN", 2800, "PE"), -50);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "Future"), -65);
  EXPECT_DOUBLE_EQ(sheet("INFYJAN", "Future"), 0);

  // The first futures price of each sheet is its market level; every sheet is written back at
  // two decimals, touched or not, and the days follow the last booked trade date.
  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Market"), 2850.5);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "Market"), 2870.12);
  EXPECT_DOUBLE_EQ(sheet("ACCJAN", "Market"), 4512.35);
  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Days"), 0);   // the put on expiry day
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "Days"), 50);  // 07/01 to 26/02
  EXPECT_DOUBLE_EQ(sheet("ACCJAN", "Days"), 31);
  EXPECT_DOUBLE_EQ(sheet("INFYJAN", "Days"), 24);  // set although the trade was refused

  EXPECT_EQ(port.status[2], "Last Loaded : 15/01/2007 10:30:00 [NIFTYFEB]");
  for (const auto& w : windows) EXPECT_EQ(w->refreshes, 1) << w->caption();
  EXPECT_FALSE(inTransaction());
}

TEST_F(LoaderBook, LoadingTheSameFileAgainBooksNothingNew) {
  LoadTradeRecordsAndRefresh(state, kDerivativesDay);
  const double future = sheet("NIFTYFEB", "Future");
  const double price = sheet("NIFTYFEB", "Traded");
  const double charges = sheet("NIFTYFEB", "ExpFuture") + sheet("NIFTYJAN", "ExpFuture");
  EXPECT_GT(charges, 0);
  port.boxes.clear();
  t.clockNow.second = 45;

  LoadTradeRecordsAndRefresh(state, kDerivativesDay);

  // The sale written with six decimals is found by its stored four-decimal price.
  EXPECT_EQ(track(), kDerivativesBooked);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "Future"), future);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "Traded"), price);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "ExpFuture") + sheet("NIFTYJAN", "ExpFuture"), charges);
  // What was never booked is announced again.
  EXPECT_EQ(port.boxTexts(), (std::vector<std::string>{"Not valid.", "Invalid", "Not valid."}));
  EXPECT_EQ(port.status[2], "Last Loaded : 15/01/2007 10:30:45 [NIFTYFEB]");
  EXPECT_EQ(refreshes(), 8);
}

TEST_F(LoaderBook, EquityGoesToTheSymbolsEarliestSheet) {
  LoadTradeRecordsAndRefresh(state, kEquityDay);

  EXPECT_EQ(track(),
            (std::vector<std::string>{"501|ACCJAN|EQ|100|E501|05/01/2009|05/01/2009 11:00:05",
                                      "502|ACCJAN|EQ|-40|E502|05/01/2009|05/01/2009 11:05:00"}));
  EXPECT_DOUBLE_EQ(sheet("ACCJAN", "Equity"), 60);
  EXPECT_NEAR(sheet("ACCJAN", "ETraded"), 810.6667, 1e-9);
  EXPECT_GT(sheet("ACCJAN", "ExpEquity"), 0);
  EXPECT_DOUBLE_EQ(sheet("ACCFEB", "Equity"), 0);
  EXPECT_DOUBLE_EQ(sheet("ACCJAN", "Market"), 812.4);
  EXPECT_DOUBLE_EQ(sheet("ACCFEB", "Market"), 800);
  EXPECT_DOUBLE_EQ(sheet("ACCJAN", "Days"), 24);
  // NIFTY equity is refused by its index sheet; the trade after ACCJAN's expiry is passed over.
  EXPECT_EQ(port.boxTexts(), std::vector<std::string>{"Invalid"});
  EXPECT_EQ(port.status[2], "Last Loaded : 15/01/2007 10:30:00 [ACCJAN]");
}

TEST_F(LoaderBook, NoSheetMatchedLeavesEmptyBrackets) {
  const std::string file = t.folder.file("other.txt");
  std::ofstream(file) << "1,11,FUTIDX,NIFTY,29Jan2009,0,XX,C,1,N,C,0,0,1,50,2851,0,0,T,,,"
                         "05/01/2009 10:30:00,0,D1\n\n";
  LoadTradeRecordsAndRefresh(state, file);
  EXPECT_EQ(track().size(), 0u);
  EXPECT_EQ(port.status[2], "Last Loaded : 15/01/2007 10:30:00 []");
  EXPECT_TRUE(port.boxes.empty());
}

TEST_F(LoaderBook, ASheetWhoseExpiryIsNoDateIsSkippedAndSaidSoOncePerRun) {
  addSheet("TCSFEB", "TCS", "31/02/2009", 1000, 0);  // no such day
  open("TCSFEB");
  const std::string file = t.folder.file("tcs.txt");
  std::ofstream(file) << "601,11,TCS,EQ,N,CLI01,0,,,,1,10,1000.00,0,0,0,,,,05/01/2009 11:00:05,0,"
                         "E601\n"
                         "602,11,TCS,EQ,N,CLI01,0,,,,2,5,1001.00,0,0,0,,,,05/01/2009 11:00:06,0,"
                         "E602\n";
  const std::string message =
      "The expiry of sheet TCSFEB (\"31/02/2009\") is not a date: its trades are not loaded.";
  // Two records, one message; a second load (the next tick of the timed load) says nothing more.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    LoadTradeRecordsAndRefresh(state, file);
    EXPECT_EQ(port.boxTexts(), std::vector<std::string>{message});
    EXPECT_TRUE(track().empty());
    EXPECT_DOUBLE_EQ(sheet("TCSFEB", "Equity"), 0);
  }
  const std::string log = t.logText();
  const auto line =
      log.find("Trades of TCSFEB not loaded: its expiry \"31/02/2009\" is not a date");
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(log.find("Trades of TCSFEB", line + 1), std::string::npos);
}

TEST_F(LoaderBook, AnEndlessLineIsPassedOverAndTheNextRecordBooks) {
  const std::string good =
      "1001,11,FUTIDX,NIFTY,29JAN2009,0,XX,C,1,N,C,0,0,1,50,2851,0,0,T,,,05/01/2009 10:15:32,0,"
      "D1001";
  const std::string file = t.folder.file("endless.txt");
  {
    std::ofstream out(file, std::ios::binary);
    // A record-looking start followed by 3 MB without a line end, then a sound record.
    out << good << std::string(3 << 20, 'x') << "\n" << good << "\n";
  }
  LoadTradeRecordsAndRefresh(state, file);
  EXPECT_EQ(
      track(),
      (std::vector<std::string>{"1001|NIFTYJAN|FUT|50|D1001|05/01/2009|05/01/2009 10:15:32"}));
  EXPECT_TRUE(port.boxes.empty());
}

TEST_F(LoaderBook, UnreadableFileChangesNothing) {
  try {
    LoadTradeRecordsAndRefresh(state, t.folder.file("0115TRD.TXT"));
    FAIL() << "no failure";
  } catch (const QuillonError& e) {
    EXPECT_EQ(e.number(), errnum::FileNotFound);
  }
  // A folder opens but cannot be read.
  EXPECT_THROW(LoadTradeRecordsAndRefresh(state, t.folder.path()), QuillonError);
  EXPECT_DOUBLE_EQ(sheet("ACCJAN", "Market"), 4512.3456);
  EXPECT_EQ(port.status.count(2), 0u);
  EXPECT_EQ(refreshes(), 0);
  EXPECT_FALSE(inTransaction());
}

TEST_F(LoaderBook, DatabaseFailureKeepsWhatWasBookedAndTravels) {
  // While "Not valid." waits, something takes the trade book away.
  port.whileBoxWaits = [this] { t.db.exec("ALTER TABLE [TempTrack] RENAME TO [TrackAway]"); };
  EXPECT_THROW(LoadTradeRecordsAndRefresh(state, kDerivativesDay), std::exception);

  EXPECT_FALSE(inTransaction());
  EXPECT_EQ(track("TrackAway"),
            (std::vector<std::string>(kDerivativesBooked.begin(), kDerivativesBooked.begin() + 3)));
  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Future"), 25);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "Future"), 0);
  // Neither the write-back, nor the status text, nor the refresh happened.
  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Market"), 2900);
  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Days"), 30);
  EXPECT_EQ(port.status.count(2), 0u);
  EXPECT_EQ(refreshes(), 0);
}

// A message box of the load lets other handlers run. What the load booked before it is
// committed first, so a trade written in part later undoes only what came after the box, and
// what a handler wrote while the box waited (here a manual trade) is its own and stays.
TEST_F(LoaderBook, ATradeWrittenInPartUndoesTheLoadSinceItsLastMessageBox) {
  // While "Not valid." waits: no unit of work is open, the trades before it are in the file for
  // any other connection, a manual trade is booked, and then the trade book becomes a view, so
  // that the next trade's position is written and its trade row cannot be.
  bool unitOpen = true;
  int committedRows = -1;
  bool manualPosted = false;
  port.whileBoxWaits = [&] {
    unitOpen = inTransaction();
    SQLite::Database other(t.db.path(), SQLite::OPEN_READONLY);
    SQLite::Statement count(other, "SELECT COUNT(*) FROM [TempTrack]");
    count.executeStep();
    committedRows = count.getColumn(0).getInt();
    manualPosted = ModifyFuture(state, Posting::manual("ACCJAN", 10, 4500, state.nowText()));
    t.db.exec("ALTER TABLE [TempTrack] RENAME TO [TrackAway]");
    t.db.exec("CREATE VIEW [TempTrack] AS SELECT * FROM [TrackAway]");
  };
  EXPECT_THROW(LoadTradeRecordsAndRefresh(state, kDerivativesDay), QuillonError);
  EXPECT_FALSE(unitOpen);
  EXPECT_EQ(committedRows, 3);
  EXPECT_TRUE(manualPosted);
  EXPECT_FALSE(inTransaction());

  // The two NIFTYJAN futures and the call booked before the box stay, and so does the manual
  // trade; the NIFTYFEB sale written in part after it is undone.
  const std::vector<std::string> before(kDerivativesBooked.begin(), kDerivativesBooked.begin() + 3);
  std::vector<std::string> kept = track("TrackAway");
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.begin() + 3), before);
  EXPECT_EQ(kept[3].substr(0, kept[3].find("|", kept[3].find("|") + 1)), "0|ACCJAN");
  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Future"), 25);
  EXPECT_DOUBLE_EQ(strikeUnits("NIFTYJAN", 2900, "CE"), 100);
  EXPECT_DOUBLE_EQ(sheet("ACCJAN", "Future"), 10);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "Future"), 0);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "ExpFuture"), 0);
  EXPECT_DOUBLE_EQ(sheet("NIFTYJAN", "Market"), 2900);  // the load's market and days: not written
  EXPECT_EQ(port.boxTexts(), std::vector<std::string>{"Not valid."});
  EXPECT_EQ(refreshes(), 0);

  // With the trade book back, a later load of the same file books the rest.
  t.db.exec("DROP VIEW [TempTrack]");
  t.db.exec("ALTER TABLE [TrackAway] RENAME TO [TempTrack]");
  LoadTradeRecordsAndRefresh(state, kDerivativesDay);
  std::vector<std::string> all = track();
  all.erase(all.begin() + 3);  // the manual trade
  EXPECT_EQ(all, kDerivativesBooked);
}

// The load's statements write their values in the stored form themselves: every whole-number and
// four-decimal value it leaves is one its column's rule keeps as it is, and the rules apply again
// to every write once the load is over, and to the writes of a handler that runs while one of its
// message boxes waits.
TEST_F(LoaderBook, TheLoadLeavesEveryValueInItsStoredForm) {
  port.whileBoxWaits = [this] {
    t.db.exec(
        "UPDATE [TempSheetList] SET [Equity] = 7.5, [ETraded] = 1.23456 WHERE [Sheet] = "
        "'INFYJAN'");
  };
  LoadTradeRecordsAndRefresh(state, kDerivativesDay);
  ASSERT_EQ(track(), kDerivativesBooked);

  for (const char* table : {"TempTrack", "TempSheets", "TempSheetList"}) {
    SQLite::Statement columns(t.db.sql(), "SELECT name, type FROM pragma_table_info(?)");
    columns.bind(1, table);
    while (columns.executeStep()) {
      const std::string type = columns.getColumn(1).getString();
      const char* rule = type == "INTEGER"    ? "jet_long"
                         : type == "SMALLINT" ? "jet_integer"
                         : type == "CURRENCY" ? "jet_currency"
                                              : nullptr;
      if (!rule) continue;
      const std::string c = bracket(columns.getColumn(0).getString());
      SQLite::Statement q(t.db.sql(), "SELECT COUNT(*) FROM " + bracket(table) + " WHERE " + c +
                                          " IS NOT " + rule + "(" + c + ")");
      q.executeStep();
      EXPECT_EQ(q.getColumn(0).getInt(), 0) << table << "." << c;
    }
  }
  SQLite::Statement sale(t.db.sql(), "SELECT [Traded] FROM [TempTrack] WHERE [TradeNo] = 1005");
  ASSERT_TRUE(sale.executeStep());
  EXPECT_DOUBLE_EQ(sale.getColumn(0).getDouble(), 2870.1235);  // written 2870.123456

  EXPECT_DOUBLE_EQ(sheet("INFYJAN", "Equity"), 8);
  EXPECT_DOUBLE_EQ(sheet("INFYJAN", "ETraded"), 1.2346);
  t.db.exec("UPDATE [TempSheetList] SET [Future] = 2.5 WHERE [Sheet] = 'INFYJAN'");
  EXPECT_DOUBLE_EQ(sheet("INFYJAN", "Future"), 2);
}

TEST_F(LoaderBook, AnotherLoadMayRunWhileAMessageBoxWaits) {
  port.whileBoxWaits = [this] { LoadTradeRecordsAndRefresh(state, kEquityDay); };
  LoadTradeRecordsAndRefresh(state, kDerivativesDay);

  std::multiset<std::string> sheets;
  for (const auto& row : track()) {
    const auto from = row.find('|') + 1;
    sheets.insert(row.substr(from, row.find('|', from) - from));
  }
  EXPECT_EQ(sheets, (std::multiset<std::string>{"NIFTYJAN", "NIFTYJAN", "NIFTYJAN", "NIFTYJAN",
                                                "NIFTYFEB", "NIFTYFEB", "ACCJAN", "ACCJAN"}));
  EXPECT_DOUBLE_EQ(sheet("ACCJAN", "Equity"), 60);
  EXPECT_DOUBLE_EQ(sheet("NIFTYFEB", "Future"), -65);
  EXPECT_EQ(port.status[2], "Last Loaded : 15/01/2007 10:30:00 [NIFTYFEB]");
  EXPECT_FALSE(inTransaction());
}

TEST_F(LoaderBook, LoadedTradeQuerySeeksThroughAnIndex) {
  SQLite::Statement plan(t.db.sql(), std::string("EXPLAIN QUERY PLAN ") + kLoadedTradeQuery);
  std::string detail;
  while (plan.executeStep()) detail += plan.getColumn(3).getString() + ";";
  EXPECT_NE(detail.find("USING INDEX TempTrack_Identity"), std::string::npos) << detail;
  EXPECT_EQ(detail.find("SCAN"), std::string::npos) << detail;
}

}  // namespace
}  // namespace quillon
