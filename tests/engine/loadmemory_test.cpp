// The trade-file load holds positions, charge totals and the book's trades in memory while it runs
// (LoadMemory::Held). Whatever happens during a load, it must leave every table exactly as booking
// each record through the tables does (LoadMemory::PerRecord, the load's former way): the same
// values of the same types under the same rowids, after every load and, as seen from another
// connection (what a crash would leave), while each of its message boxes waits.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testdb.h"
#include "tradefilegen.h"
#include "tradeloader.h"
#include "tradeposting.h"

namespace quillon {
namespace {

using test::FakeSheetWindow;
namespace gen = tradefilegen;

std::string cell(const SQLite::Column& c) {
  char buf[64];
  switch (c.getType()) {
    case SQLITE_INTEGER:
      return "i" + std::to_string(c.getInt64());
    case SQLITE_FLOAT:
      std::snprintf(buf, sizeof buf, "f%a", c.getDouble());
      return buf;
    case SQLITE_TEXT:
      return "t" + c.getString();
    case SQLITE_BLOB: {
      std::string hex = "b";
      const auto* p = static_cast<const unsigned char*>(c.getBlob());
      for (int i = 0; i < c.getBytes(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", p[i]);
        hex += buf;
      }
      return hex;
    }
    default:
      return "n";
  }
}

// Every row of every table, rowids and storage classes included; the installation's folder, which
// the settings name, written "~". The file's own mark (ChangeFile), random for every file, is left
// out.
std::vector<std::string> dumpTables(SQLite::Database& db, const std::string& folder) {
  std::vector<std::string> rows;
  SQLite::Statement tables(db,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT "
                           "LIKE 'sqlite_%' AND name <> 'ChangeFile' ORDER BY name");
  while (tables.executeStep()) {
    const std::string name = tables.getColumn(0).getString();
    const bool rowid = tables.getColumn(1).getString().find("WITHOUT ROWID") == std::string::npos;
    SQLite::Statement q(db, std::string("SELECT ") + (rowid ? "rowid, " : "") + "* FROM " +
                                bracket(name) + " ORDER BY " + (rowid ? "rowid" : "1, 2"));
    while (q.executeStep()) {
      std::string row = name;
      for (int c = 0; c < q.getColumnCount(); ++c) {
        std::string value = cell(q.getColumn(c));
        for (size_t at = value.find(folder); at != std::string::npos; at = value.find(folder)) {
          value.replace(at, folder.size(), "~");
        }
        row += "|" + value;
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Empty when the two dumps are alike; else their first rows that differ.
std::string difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)";
    const std::string y = i < b.size() ? b[i] : "(none)";
    if (x != y) return "row " + std::to_string(i) + ": " + x + "\n  against " + y;
  }
  return "";
}

// Fourteen sheets of ten underlyings with their strike ladders, each with something a load must
// take care of: a sheet without a window, one whose window shows another key (its option trades
// find no strike), a charge total about to overflow, a charge total that is NULL or no whole
// number, a strike whose units are no whole number, missing strikes and an expiry that is no date.
struct Book {
  explicit Book(LoadMemory how) : memory(how) {
    AppState& s = t.state;
    s.rates.varChgBROK_F = 0.0002;
    s.rates.varChgST_F = 0.1224;
    s.rates.varChgTC_F = 0.00002;
    s.rates.varChgSTT_F = 0.00017;
    s.rates.varChgBROK_O_P = 0.0002;
    s.rates.varChgTC_O_P = 0.0005;
    s.rates.varChgSTT_O_P = 0.00017;
    for (const auto& series : gen::sampleSeries(14)) {
      const std::string key = series.sheet();
      SQLite::Statement q(t.db.sql(),
                          "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [ExpSort], "
                          "[Market], [Days], [Future], [Traded], [Equity], [ETraded], "
                          "[ExpFuture], [ExpEquity], [ExpOptions]) "
                          "VALUES (?, ?, ?, ?, ?, 30, 0, 0, 0, 0, 0, 0, 0)");
      q.bind(1, key);
      q.bind(2, series.symbol);
      q.bind(3, key == "RELIANCEJAN" ? std::string("31/02/2009") : series.expiryDate);
      q.bind(4, series.expiryDate.substr(6, 4) + series.expiryDate.substr(3, 2) +
                    series.expiryDate.substr(0, 2));
      q.bind(5, series.level);
      q.exec();
      const auto ladder = series.ladder();
      for (size_t k = 0; k < ladder.size(); ++k) {
        if (key == "INFYJAN" && k % 4 == 1) continue;  // strikes the ladder lacks
        for (const char* type : {"CE", "PE"}) {
          SQLite::Statement k2(t.db.sql(),
                               "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], "
                               "[Sheet]) VALUES (?, ?, 0, 0, ?)");
          k2.bind(1, ladder[k]);
          k2.bind(2, type);
          k2.bind(3, key);
          k2.exec();
        }
      }
      if (key == "ONGCJAN") continue;
      windows.push_back(std::make_unique<FakeSheetWindow>(key));
      if (key == "LTJAN") windows.back()->boxes["txtSymbol"] = "LTX";
      const int slot = s.registry.AllocateSheetWindowSlot();
      s.registry.setWindow(slot, windows.back().get());
      ++s.registry.OpenSheetCount;
    }
    t.db.exec("UPDATE [TempSheetList] SET [ExpFuture] = 2147483647 - 400 WHERE [Sheet] = 'ITCJAN'");
    t.db.exec("UPDATE [TempSheetList] SET [ExpOptions] = NULL WHERE [Sheet] = 'ACCJAN'");
    {
      // Values the column rules would have rewritten.
      const TriggerSwitch off(t.db, false);
      t.db.exec("UPDATE [TempSheetList] SET [ExpEquity] = 12.5 WHERE [Sheet] = 'SBINJAN'");
      t.db.exec("UPDATE [TempSheets] SET [Units] = 2.5 WHERE [Sheet] = 'TCSJAN' AND [C_P] = 'CE'");
    }
    t.app.onMsgBox = [this] {
      // The first boxes and then every 16th: the tables are large.
      if (++boxes <= 6 || boxes % 16 == 0) {
        SQLite::Database other(t.db.path(), SQLite::OPEN_READONLY);
        atBoxes.push_back(dumpTables(other, t.folder.path()));
      }
      if (atBox) atBox(*this);
    };
  }

  void load(const std::string& file, LoadKind kind = LoadKind::UserStarted) {
    try {
      LoadTradeRecordsAndRefresh(t.state, file, kind, memory);
    } catch (const std::exception& e) {
      failures.push_back(e.what());
    }
  }

  void manualTrades() {
    const std::string now = t.state.nowText();
    ModifyFuture(t.state, Posting::manual("NIFTYJAN", 25, 2861.5, now));
    ModifyOption(t.state, Posting::manualOption("NIFTYJAN", 2850, "CE", -50, 41.25, now));
    ModifyEquity(t.state, Posting::manual("INFYJAN", 10, 1212, now));
  }

  test::TestInstallation t;
  LoadMemory memory;
  std::vector<std::unique_ptr<FakeSheetWindow>> windows;
  std::function<void(Book&)> atBox;
  int boxes = 0;
  std::vector<std::vector<std::string>> atBoxes;
  std::vector<std::string> failures;
};

// A day's file: generated derivatives and equity records of the plain sheets, some records of them
// twice, and a block of lines that raise the load's message boxes: records of the special sheets,
// a buy/sell code 3, an unknown instrument, a strike beyond the ladder.
std::string dayFile(const std::vector<gen::Series>& series, uint64_t seed, int64_t firstTradeNo,
                    const std::string& date) {
  std::vector<gen::Series> plain, special;
  for (const auto& s : series) {
    const std::string key = s.sheet();
    const bool boxes =
        key == "LTJAN" || key == "ONGCJAN" || key == "ITCJAN" || key == "RELIANCEJAN";
    (boxes ? special : plain).push_back(s);
  }
  std::ostringstream out;
  gen::Options opt;
  opt.seed = seed;
  opt.records = 250;
  opt.firstTradeNo = firstTradeNo;
  opt.date = date;
  opt.priceDecimals = 3;
  std::ostringstream first;
  gen::writeDerivatives(first, plain, opt);
  out << first.str();
  opt.records = 50;
  opt.firstTradeNo = firstTradeNo + 500;
  gen::writeEquity(out, plain, opt);
  // Some of the records again, while no box has let anything else write.
  out << first.str().substr(0, first.str().find("\n", 2000) + 1);

  opt.records = 16;
  opt.firstTradeNo = firstTradeNo + 700;
  gen::writeDerivatives(out, special, opt);
  opt.records = 6;
  opt.firstTradeNo = firstTradeNo + 800;
  gen::writeEquity(out, special, opt);
  const std::string n = std::to_string(firstTradeNo + 900);
  out << n << "1,11,FUTIDX,NIFTY,29JAN2009,0,XX,NIFTY09JANFUT,1,N,CLI01,0,0,3,50,2850.00,0,0,T1,,,"
      << date << " 10:00:00,0,D" << n << "1\r\n";
  out << n << "2,11,XYZIDX,NIFTY,29JAN2009,0,XX,NIFTY09JANX,1,N,CLI01,0,0,1,50,1.00,0,0,T1,,,"
      << date << " 10:00:01,0,D" << n << "2\r\n";
  const std::string beyond = n +
                             "3,11,OPTIDX,NIFTY,29JAN2009,4100,CE,NIFTY09JAN4100CE,1,N,CLI01,"
                             "0,0,1,50,3.50,0,0,T1,,," +
                             date + " 10:00:02,0,D" + n + "3\r\n";
  out << beyond << beyond;
  // More trades after the boxes, so that what a box interrupts goes on.
  opt.seed = seed + 1;
  opt.records = 150;
  opt.firstTradeNo = firstTradeNo + 1000;
  gen::writeDerivatives(out, plain, opt);
  return out.str();
}

struct Scenario {
  const char* name;
  std::function<void(Book&)> atBox;
};

// The steps of a day and the next, in both books; then the tables, the boxes, the log and the
// status texts of the two are compared.
TEST(LoadMemory, HeldPositionsLeaveTheTablesOfBookingEachRecordThroughThem) {
  const std::vector<Scenario> scenarios = {
      // Another handler posts while every other box waits.
      {"manual trades at boxes",
       [](Book& b) {
         if (b.boxes % 2 == 0) b.manualTrades();
       }},
      // The trade book goes away while the third box waits: the load fails.
      {"failure",
       [](Book& b) {
         if (b.boxes == 3) b.t.db.exec("ALTER TABLE [TempTrack] RENAME TO [TrackAway]");
       }},
      // The trade book becomes a view: the next trade is written in part and the load undone.
      {"torn trade",
       [](Book& b) {
         if (b.boxes == 4) {
           b.t.db.exec("ALTER TABLE [TempTrack] RENAME TO [TrackAway]");
           b.t.db.exec("CREATE VIEW [TempTrack] AS SELECT * FROM [TrackAway]");
         }
       }},
  };
  const auto series = gen::sampleSeries(14);
  test::TempFolder files;
  const std::string day1 = dayFile(series, 21, 4000000, "05/01/2009");
  const std::string day2 = dayFile(series, 22, 5000000, "06/01/2009");
  const std::string first = files.file("0105TRD.TXT");
  const std::string both = files.file("0106TRD.TXT");
  const std::string timed = files.file("0106TIMED.TXT");
  std::ofstream(first, std::ios::binary) << day1;
  std::ofstream(both, std::ios::binary) << day1 << day2;

  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    Book held(LoadMemory::Held);
    Book perRecord(LoadMemory::PerRecord);
    std::vector<std::vector<std::string>> heldSteps, perRecordSteps;
    for (Book* b : {&held, &perRecord}) {
      b->atBox = scenario.atBox;
      auto& steps = b == &held ? heldSteps : perRecordSteps;
      auto step = [&] { steps.push_back(dumpTables(b->t.db.sql(), b->t.folder.path())); };
      b->load(first);
      step();

      // A booked trade reversed between two loads, as the trade track's Delete does.
      ModifyFuture(b->t.state,
                   Posting::reversal("NIFTYJAN", 0, "", -50, 2850.5, "05/01/2009 10:00:00"));
      b->load(first);  // every record a duplicate
      step();
      b->load(both);
      step();
      // The timed load of a growing file: half of it, then the rest.
      std::ofstream(timed, std::ios::binary) << day2.substr(0, day2.size() / 2);
      b->load(timed, LoadKind::Timed);
      step();
      std::ofstream(timed, std::ios::binary | std::ios::app) << day2.substr(day2.size() / 2);
      b->t.clockNow.second = 30;
      b->load(timed, LoadKind::Timed);
      b->load(timed, LoadKind::Timed);
      step();
    }
    ASSERT_EQ(heldSteps.size(), perRecordSteps.size());
    for (size_t i = 0; i < heldSteps.size(); ++i) {
      SCOPED_TRACE("after step " + std::to_string(i));
      EXPECT_EQ(difference(heldSteps[i], perRecordSteps[i]), "");
    }
    ASSERT_EQ(held.atBoxes.size(), perRecord.atBoxes.size());
    for (size_t i = 0; i < held.atBoxes.size(); ++i) {
      SCOPED_TRACE("while box " + std::to_string(i) + " waits");
      EXPECT_EQ(difference(held.atBoxes[i], perRecord.atBoxes[i]), "");
    }
    EXPECT_EQ(held.t.app.boxTexts(), perRecord.t.app.boxTexts());
    EXPECT_EQ(held.t.app.statusHistory, perRecord.t.app.statusHistory);
    EXPECT_EQ(held.failures, perRecord.failures);
    EXPECT_EQ(held.t.logText(), perRecord.t.logText());

    // The mix did what it is there for: trades booked, boxes of every kind (the failing scenarios
    // stop early), and for those the failure of each load after it.
    const auto trades = [](const std::vector<std::string>& dump) {
      return std::count_if(dump.begin(), dump.end(), [](const std::string& row) {
        return row.rfind("TempTrack|", 0) == 0 || row.rfind("TrackAway|", 0) == 0;
      });
    };
    EXPECT_GT(trades(heldSteps.front()), 40);
    if (held.failures.empty()) {
      EXPECT_GT(trades(heldSteps.front()), 350);
      EXPECT_GT(trades(heldSteps.back()), trades(heldSteps.front()) + 350);
      const auto texts = held.t.app.boxTexts();
      for (const char* box : {"Not valid.", "Invalid", "Record Not Found", "is not a date"}) {
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
          return t.find(box) != std::string::npos;
        })) << box;
      }
    }
    EXPECT_EQ(held.failures.empty(), std::string(scenario.name) == "manual trades at boxes");
  }
}

// A handler that runs while a box of the load waits reads the positions and charge totals as the
// load has moved them, and what it posts is where the load goes on from.
TEST(LoadMemory, AHandlerWhileABoxWaitsReadsAndWritesCurrentPositions) {
  test::TestInstallation t;
  SQLite::Statement sheet(t.db.sql(),
                          "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [ExpSort], "
                          "[Market], [Days], [Future], [Traded], [ExpFuture], [ExpOptions]) "
                          "VALUES ('NIFTYJAN', 'NIFTY', '29/01/2009', '20090129', 2850, 30, 0, 0, "
                          "0, 0)");
  sheet.exec();
  for (const char* type : {"CE", "PE"}) {
    SQLite::Statement k(t.db.sql(),
                        "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], [Sheet]) "
                        "VALUES (2850, ?, 0, 0, 'NIFTYJAN')");
    k.bind(1, type);
    k.exec();
  }
  FakeSheetWindow window("NIFTYJAN");
  t.state.registry.setWindow(t.state.registry.AllocateSheetWindowSlot(), &window);
  ++t.state.registry.OpenSheetCount;
  t.state.rates.varChgTC_F = 0.0001;  // a futures trade pays 0.0001 of its value

  auto value = [&](const char* sql) {
    SQLite::Statement q(t.db.sql(), sql);
    return q.executeStep() ? q.getColumn(0).getDouble() : -1.0;
  };
  std::vector<double> seen;
  t.app.onMsgBox = [&] {
    seen = {value("SELECT [Future] FROM [TempSheetList]"),
            value("SELECT [Traded] FROM [TempSheetList]"),
            value("SELECT [ExpFuture] FROM [TempSheetList]"),
            value("SELECT [Units] FROM [TempSheets] WHERE [C_P] = 'CE'"),
            value("SELECT [Traded] FROM [TempSheets] WHERE [C_P] = 'CE'")};
    const std::string now = t.state.nowText();
    EXPECT_TRUE(ModifyFuture(t.state, Posting::manual("NIFTYJAN", 10, 2910, now)));
    EXPECT_TRUE(ModifyOption(t.state, Posting::manualOption("NIFTYJAN", 2850, "CE", -20, 45, now)));
  };
  const std::string file = t.folder.file("0105TRD.TXT");
  std::ofstream(file)
      << "1,11,FUTIDX,NIFTY,29JAN2009,0,XX,F,1,N,C,0,0,1,50,2850,0,0,T,,,05/01/2009 10:00:00,0,D1\n"
         "2,11,OPTIDX,NIFTY,29JAN2009,2850,CE,O,1,N,C,0,0,1,100,40,0,0,T,,,05/01/2009 10:00:01,0,"
         "D2\n"
         "3,11,FUTIDX,NIFTY,29JAN2009,0,XX,F,1,N,C,0,0,3,50,2850,0,0,T,,,05/01/2009 10:00:02,0,D3\n"
         "4,11,FUTIDX,NIFTY,29JAN2009,0,XX,F,1,N,C,0,0,1,40,2860,0,0,T,,,05/01/2009 10:00:03,0,D4\n"
         "5,11,OPTIDX,NIFTY,29JAN2009,2850,CE,O,1,N,C,0,0,1,20,42,0,0,T,,,05/01/2009 10:00:04,0,"
         "D5\n";
  LoadTradeRecordsAndRefresh(t.state, file);

  EXPECT_EQ(t.app.boxTexts(), std::vector<std::string>{"Not valid."});
  // While "Not valid." waits: 50 futures at 2850 with 50 x 2850 x 0.0001 = 14.25, stored 14, as
  // charges; 100 calls at 40.
  EXPECT_EQ(seen, (std::vector<double>{50, 2850, 14, 100, 40}));
  // Futures: 60 at (50 x 2850 + 10 x 2910) / 60 = 2860, then 100 at 2860; charges 14 + 2.91
  // = 16.91 -> 17, then 17 + 40 x 2860 x 0.0001 = 28.44 -> 28.
  EXPECT_DOUBLE_EQ(value("SELECT [Future] FROM [TempSheetList]"), 100);
  EXPECT_DOUBLE_EQ(value("SELECT [Traded] FROM [TempSheetList]"), 2860);
  EXPECT_DOUBLE_EQ(value("SELECT [ExpFuture] FROM [TempSheetList]"), 28);
  // Calls: 80 at (100 x 40 - 20 x 45) / 80 = 38.75, then 100 at (80 x 38.75 + 20 x 42) / 100
  // = 39.4.
  EXPECT_DOUBLE_EQ(value("SELECT [Units] FROM [TempSheets] WHERE [C_P] = 'CE'"), 100);
  EXPECT_DOUBLE_EQ(value("SELECT [Traded] FROM [TempSheets] WHERE [C_P] = 'CE'"), 39.4);
  EXPECT_DOUBLE_EQ(value("SELECT COUNT(*) FROM [TempTrack]"), 6);
}

}  // namespace
}  // namespace quillon
