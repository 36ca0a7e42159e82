// How the loader reads what a trading terminal writes: line ends, byte-order marks, records it
// cannot read, hostile fields, files that are no files.
#include <SQLiteCpp/SQLiteCpp.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quillonerror.h"
#include "testdb.h"
#include "tradeloader.h"

namespace quillon {
namespace {

using test::FakeSheetWindow;

// A NIFTY futures record of the January 2009 sheet: trade number, quantity, price, date and time
// and second identifier as given.
std::string future(int tradeNo, int qty, const std::string& price,
                   const std::string& timed = "05/01/2009 10:15:32",
                   const std::string& expiry = "29JAN2009", const std::string& code = "1") {
  return std::to_string(tradeNo) + ",11,FUTIDX,NIFTY," + expiry +
         ",0,XX,NIFTY09JANFUT,1,N,CLI01,0,0," + code + "," + std::to_string(qty) + "," + price +
         ",0,0,T1,,," + timed + ",0,D" + std::to_string(tradeNo);
}

struct TradeFiles : ::testing::Test {
  TradeFiles() {
    addSheet("NIFTYJAN", "NIFTY", "29/01/2009", 2900, 30);
    addSheet("NIFTYFEB", "NIFTY", "26/02/2009", 2950, 60);
    for (const char* key : {"NIFTYJAN", "NIFTYFEB"}) {
      windows.push_back(std::make_unique<FakeSheetWindow>(key));
      const int slot = t.state.registry.AllocateSheetWindowSlot();
      t.state.registry.setWindow(slot, windows.back().get());
      ++t.state.registry.OpenSheetCount;
    }
    t.state.timedLoads.setClock([this] { return steadyNow; });
  }

  // A timed load after `seconds` more.
  void tickAfter(int seconds, const std::string& path) {
    steadyNow += std::chrono::seconds(seconds);
    LoadTradeRecords(t.state, path, LoadKind::Timed);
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

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = t.folder.file(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }

  // "TradeNo|Sheet|Units|TradeNum" of every trade-book row, in insertion order.
  std::vector<std::string> track() {
    SQLite::Statement q(
        t.db.sql(),
        "SELECT [TradeNo], [Sheet], [Units], [TradeNum] FROM [TempTrack] ORDER BY rowid");
    std::vector<std::string> rows;
    while (q.executeStep()) {
      std::string row;
      for (int c = 0; c < 4; ++c) row += (c ? "|" : "") + q.getColumn(c).getString();
      rows.push_back(row);
    }
    return rows;
  }

  std::string sheetValue(const std::string& key, const std::string& column) {
    SQLite::Statement q(t.db.sql(),
                        "SELECT " + bracket(column) + " FROM [TempSheetList] WHERE [Sheet] = ?");
    q.bind(1, key);
    EXPECT_TRUE(q.executeStep());
    return q.getColumn(0).getString();
  }

  int logLines() {
    const std::string text = t.logText();
    int n = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
      ++n;
    return n;
  }

  test::TestInstallation t;
  std::vector<std::unique_ptr<FakeSheetWindow>> windows;
  std::chrono::steady_clock::time_point steadyNow{};
};

const std::vector<std::string> kTwoBooked = {"1|NIFTYJAN|50|D1", "2|NIFTYJAN|-25|D2"};

TEST_F(TradeFiles, EveryLineEndAndAUtf8MarkReadTheSameRecords) {
  const std::string a = future(1, 50, "2850.50");
  const std::string b = future(2, 25, "2860", "05/01/2009 10:16:00", "29JAN2009", "2");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"lf", a + "\n" + b + "\n"},
      {"crlf", a + "\r\n" + b + "\r\n"},
      {"cr", a + "\r" + b + "\r"},
      {"cr without a last line end", a + "\r" + b},
      {"mixed, with blank lines", a + "\r\n\r\r\n\n" + b + "\n\r"},
      {"utf-8 mark", "\xEF\xBB\xBF" + a + "\r\n" + b + "\r\n"},
  };
  for (const Case& c : cases) {
    t.db.exec("DELETE FROM [TempTrack]");
    t.app.status.clear();
    LoadTradeRecords(t.state, write("day.txt", c.bytes));
    EXPECT_EQ(track(), kTwoBooked) << c.name;
    EXPECT_EQ(t.app.status[2], "Last Loaded : 15/01/2007 10:30:00 [NIFTYJAN]") << c.name;
    // Nothing was skipped: blank lines are no records.
    EXPECT_EQ(t.app.status.count(1), 0u) << c.name << ": " << t.app.status[1];
  }
}

TEST_F(TradeFiles, AUtf16FileIsRefusedWithAMessageNotDroppedInSilence) {
  const std::string text = future(1, 50, "2850.50") + "\r\n";
  for (const bool little : {true, false}) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) {
      bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    t.app.status.clear();
    const int before = logLines();
    LoadTradeRecords(t.state, write("0115TRD.TXT", bytes));
    EXPECT_TRUE(track().empty());
    EXPECT_NE(t.app.status[1].find("UTF-16"), std::string::npos) << t.app.status[1];
    EXPECT_NE(t.app.status[1].find("0115TRD.TXT"), std::string::npos) << t.app.status[1];
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_NE(t.logText().find(t.folder.file("0115TRD.TXT")), std::string::npos);
  }
}

TEST_F(TradeFiles, SkippedRecordsAreCountedInPanelOneAndTheLog) {
  // A 65,536-byte line (its text, without the line end) is a record, whatever its line end; one
  // byte more and it is unreadable. The padding goes into field 2, which is not read.
  auto sized = [](int tradeNo, size_t length) {
    std::string r = future(tradeNo, 10, "2850");
    r.insert(r.find(",11,") + 1, std::string(length - r.size(), '9'));
    return r;
  };
  for (const char* end : {"\n", "\r\n", "\r"}) {
    t.db.exec("DELETE FROM [TempTrack]");
    t.app.status.clear();
    const int before = logLines();
    const std::string bytes = sized(1, 65536) + end + sized(2, 65537) +
                              end +                 // kept, then one byte too long
                              "END,OF,DAY" + end +  // too few fields
                              "   " + end + end +   // blank lines: not counted
                              future(3, 10, "2850").substr(0, 60) + end +  // cut short
                              future(4, 0, "2850") + end +                 // no quantity
                              future(5, 10, "0.00001") + end +  // a price the book keeps as 0
                              future(6, 10, "2850") + end;
    const std::string path = write("day.txt", bytes);
    LoadTradeRecords(t.state, path);
    EXPECT_EQ(track(), (std::vector<std::string>{"1|NIFTYJAN|10|D1", "6|NIFTYJAN|10|D6"}))
        << "line end "
        << (end[0] == '\n' ? "LF"
            : end[1]       ? "CR LF"
                           : "CR");
    EXPECT_EQ(t.app.status[1], "Skipped 5 unreadable records : day.txt");
    EXPECT_EQ(logLines(), before + 1);
    EXPECT_NE(t.logText().find(" : 5 unreadable records skipped in " + path), std::string::npos)
        << t.logText();
  }
}

TEST_F(TradeFiles, ControlCharactersInAKeptTextFieldRefuseTheRecord) {
  std::string nul = future(1, 10, "2850");
  nul.replace(nul.rfind("D1"), 2,
              std::string("D\0"
                          "1",
                          3));
  std::string tab = future(2, 10, "2850", "05/01/2009\t10:15:32");
  std::string bell = future(3, 10, "2850");
  bell.replace(bell.find("NIFTY09JANFUT"), 5, "NIF\aY");
  const std::string path =
      write("day.txt", nul + "\n" + tab + "\n" + bell + "\n" + future(4, 10, "2850") + "\n");
  LoadTradeRecords(t.state, path);
  EXPECT_EQ(track(), (std::vector<std::string>{"4|NIFTYJAN|10|D4"}));
  EXPECT_EQ(t.app.status[1], "Skipped 3 unreadable records : day.txt");
}

TEST_F(TradeFiles, ATradeDecadesBeforeExpiryIsRefusedBeforeItIsBooked) {
  // From 05/01/0100 to 29/01/2009 are far more days than the Days column holds (32,767).
  const std::string path = write("day.txt", future(1, 10, "2850", "05/01/0100 10:15:32") + "\n" +
                                                future(2, 20, "2851") + "\n");
  LoadTradeRecords(t.state, path);
  EXPECT_EQ(track(), (std::vector<std::string>{"2|NIFTYJAN|20|D2"}));
  // The write-back and the status line came through: market 2851, 24 days from 05/01 to 29/01.
  EXPECT_DOUBLE_EQ(std::stod(sheetValue("NIFTYJAN", "Market")), 2851);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Days"), "24");
  EXPECT_EQ(t.app.status[2], "Last Loaded : 15/01/2007 10:30:00 [NIFTYJAN]");
  EXPECT_EQ(t.app.status[1], "Skipped 1 unreadable record : day.txt");
}

// Runs the load in a child process, so that a load that blocks cannot stop the test: true when
// it ended by a failure within the time.
bool loadFailsQuickly(test::TestInstallation& t, const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      LoadTradeRecords(t.state, path);
    } catch (const QuillonError&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ::usleep(50 * 1000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return false;
}

TEST_F(TradeFiles, AFifoOrADeviceIsRefusedWithoutBlocking) {
  const std::string fifo = t.folder.file("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(loadFailsQuickly(t, fifo));
  const std::string zero = t.folder.file("zero.txt");
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  EXPECT_TRUE(loadFailsQuickly(t, zero));
  try {
    LoadTradeRecords(t.state, zero);
    FAIL() << "no failure";
  } catch (const QuillonError& e) {
    EXPECT_NE(std::string(e.what()).find("not a plain file"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(track().empty());
}

void append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST_F(TradeFiles, AGrowingLastLineIsBookedOnceTheTerminalHasFinishedIt) {
  const std::string path = t.folder.file("0105TRD.TXT");
  // The terminal has written the first record and the second up to the middle of its last field.
  const std::string second = future(2, 25, "2860", "05/01/2009 10:16:00", "29JAN2009", "2");
  std::ofstream(path, std::ios::binary) << future(1, 50, "2850.50") << "\n"
                                        << second.substr(0, second.size() - 1);
  LoadTradeRecords(t.state, path, LoadKind::Timed);
  EXPECT_EQ(track(), (std::vector<std::string>{"1|NIFTYJAN|50|D1"}));
  // At the next tick it has finished the line.
  append(path, second.substr(second.size() - 1) + "\n");
  LoadTradeRecords(t.state, path, LoadKind::Timed);
  EXPECT_EQ(track(), kTwoBooked);

  // A last line that stays as it is (a file complete without its last line end) is booked once it
  // has stayed so for 30 s, however many ticks that takes, and never at the tick that first finds
  // it, however late that is.
  append(path, future(3, 5, "2870"));
  tickAfter(120, path);
  EXPECT_EQ(track().size(), 2u);
  tickAfter(29, path);
  EXPECT_EQ(track().size(), 2u);
  tickAfter(1, path);
  EXPECT_EQ(track().size(), 3u);
  tickAfter(5, path);
  EXPECT_EQ(track().size(), 3u);

  // A load the user starts books such a line at once.
  append(path, "\n" + future(4, 5, "2870"));
  LoadTradeRecords(t.state, path);
  EXPECT_EQ(track().size(), 4u);
}

TEST_F(TradeFiles, AnUnopenableFileIsLoggedWithItsReasonOnceADay) {
  // A folder in place of today's file: it opens, but it is no plain file.
  const std::string path = t.folder.file("0115TRD.TXT");
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  const int before = logLines();
  for (int tick = 0; tick < 3; ++tick) LoadTradeRecords(t.state, path, LoadKind::Timed);
  EXPECT_EQ(logLines(), before + 1);
  EXPECT_NE(t.logText().find(path + " (not a plain file)"), std::string::npos) << t.logText();
  EXPECT_EQ(t.logText().find("File not found"), std::string::npos);
  // The next day it is said again.
  t.clockNow.date = std::chrono::sys_days{t.clockNow.date} + std::chrono::days{1};
  LoadTradeRecords(t.state, path, LoadKind::Timed);
  EXPECT_EQ(logLines(), before + 2);
  // A load the user starts fails with the reason.
  EXPECT_THROW(LoadTradeRecords(t.state, path), QuillonError);
}

// Two books fed the same files and the same changes: one ticks as the program does, the other
// reads each file whole at every tick. Everything they show and keep must be the same.
struct TickEquality : ::testing::Test {
  struct Book : TradeFiles {
    void TestBody() override {}
  };

  // A tick of both books, `seconds` after the previous one.
  void tickBoth(int seconds = 5) {
    whole.t.state.timedLoads.forgetLines();
    for (Book* b : {&ticked, &whole}) {
      b->steadyNow += std::chrono::seconds(seconds);
      b->t.app.status.clear();
      LoadTradeRecords(b->t.state, path, LoadKind::Timed);
    }
    ++ticks;
    EXPECT_EQ(ticked.track(), whole.track()) << "tick " << ticks;
    EXPECT_EQ(ticked.t.app.boxTexts(), whole.t.app.boxTexts()) << "tick " << ticks;
    EXPECT_EQ(ticked.t.app.status, whole.t.app.status) << "tick " << ticks;
    EXPECT_EQ(sheets(ticked), sheets(whole)) << "tick " << ticks;
    EXPECT_EQ(ticked.t.logText(), whole.t.logText()) << "tick " << ticks;
  }

  // Every sheet's Market and Days.
  static std::vector<std::string> sheets(Book& b) {
    SQLite::Statement q(b.t.db.sql(),
                        "SELECT [Sheet], [Market], [Days] FROM [TempSheetList] ORDER BY [Sheet]");
    std::vector<std::string> rows;
    while (q.executeStep()) {
      rows.push_back(q.getColumn(0).getString() + "|" + q.getColumn(1).getString() + "|" +
                     q.getColumn(2).getString());
    }
    return rows;
  }

  void both(const std::function<void(Book&)>& change) {
    change(ticked);
    change(whole);
  }

  Book ticked, whole;
  test::TempFolder files;
  std::string path = files.file("0105TRD.TXT");
  int ticks = 0;
};

TEST_F(TickEquality, ATickDoesWhatAWholeReReadDoes) {
  // A sheet without a window refuses its postings ("Invalid"), tried again at every tick.
  both([](Book& b) { b.addSheet("INFYJAN", "INFY", "29/01/2009", 1200, 31); });
  auto stock = [](int tradeNo, const std::string& symbol) {
    return std::to_string(tradeNo) + ",11,FUTSTK," + symbol + ",29JAN2009,0,XX," + symbol +
           "09JANFUT,1,N,CLI01,0,0,1,100,1210.50,0,0,T1,,,05/01/2009 10:32:00,0,D" +
           std::to_string(tradeNo);
  };
  std::ofstream(path, std::ios::binary)
      << future(1, 50, "2850.50") << "\n"
      << stock(2, "INFY") << "\n"
      << future(3, 10, "2851", "05/01/2009 10:40:00", "29JAN2009", "3") << "\n"
      << "END,OF,DAY\n"
      << stock(4, "ACC") << "\n";
  tickBoth();
  tickBoth();  // nothing new

  // The file grows, a last line in two steps.
  append(path, future(5, 20, "2855") + "\n" + future(6, 30, "2856").substr(0, 40));
  tickBoth();
  append(path, future(6, 30, "2856").substr(40) + "\n");
  tickBoth();
  tickBoth();

  // A sheet is created between ticks: its record, skipped so far, is booked.
  both([](Book& b) { b.addSheet("ACCJAN", "ACC", "29/01/2009", 800, 31); });
  tickBoth();

  // A day unloaded, a trade deleted: booked again, as a whole re-read would.
  both([](Book& b) { b.t.db.exec("DELETE FROM [TempTrack] WHERE [TradeNo] IN (1, 5)"); });
  tickBoth();
  tickBoth();

  // The window's sheet accepts its postings again once it has its window.
  both([](Book& b) {
    b.windows.push_back(std::make_unique<FakeSheetWindow>("INFYJAN"));
    const int slot = b.t.state.registry.AllocateSheetWindowSlot();
    b.t.state.registry.setWindow(slot, b.windows.back().get());
    ++b.t.state.registry.OpenSheetCount;
  });
  tickBoth();

  // Rewritten in place, an earlier record changed and the file as long as before or longer.
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(0);
    f << future(7, 50, "2850.50");
  }
  tickBoth();
  append(path, future(8, 1, "2860") + "\r\n");
  tickBoth();

  // Replaced by another file under the same name.
  const std::string next = files.file("next.txt");
  std::ofstream(next, std::ios::binary)
      << "\xEF\xBB\xBF" << future(9, 5, "2870") << "\r" << future(1, 50, "2850.50") << "\r";
  ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
  tickBoth();
  tickBoth();

  // The ticked book did keep the file's lines between ticks: it is the cheap road that was
  // compared.
  EXPECT_FALSE(ticked.t.state.timedLoads.file(path).lines.empty());
  EXPECT_TRUE(ticked.t.state.timedLoads.file(path).stamp.has_value());
  EXPECT_EQ(ticked.track().size(), 7u);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A terminal that stops in the middle of a line's trade identifier and finishes it later: the
// line is booked once, the cut line only when it stayed as it was for 30 s, and then the finished
// line is not booked again but reported.
TEST(TickEqualityCutLine, ACutLastLineIsBookedOnceHoweverLongTheTerminalPauses) {
  struct Ticks : TickEquality {
    void TestBody() override {}
  };
  const struct {
    int pausedTicks;  // ticks that find the line cut, the first included
    int seconds;      // between two ticks
    bool cutBooked;
  } cases[] = {{1, 5, false}, {2, 5, false}, {2, 65, true}, {7, 5, true}, {30, 5, true}};
  const std::string whole = future(2, 25, "2860", "05/01/2009 10:16:00", "29JAN2009", "2");
  const std::string record = whole.substr(0, whole.rfind(',') + 1) + "20090105000123";
  const std::string cut = record.substr(0, record.size() - 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pausedTicks) + " ticks " + std::to_string(c.seconds) +
                 " s apart");
    Ticks k;
    std::ofstream(k.path, std::ios::binary) << future(1, 50, "2850.50") << "\n" << cut;
    for (int i = 0; i < c.pausedTicks; ++i) k.tickBoth(i == 0 ? 5 : c.seconds);
    append(k.path, record.substr(cut.size()) + "\n");
    k.tickBoth();
    const auto panel1 = k.ticked.t.app.status[1];
    k.tickBoth();
    k.tickBoth(60);

    const std::string booked = c.cutBooked ? "200901050" : "20090105000123";
    EXPECT_EQ(k.ticked.track(),
              (std::vector<std::string>{"1|NIFTYJAN|50|D1", "2|NIFTYJAN|-25|" + booked}));
    const std::string said =
        " changed after it was booked as trade 200901050 : check the sheet "
        "NIFTYJAN";
    EXPECT_EQ(count(k.ticked.t.logText(), " : The last record of " + k.path + said),
              c.cutBooked ? 1u : 0u)
        << k.ticked.t.logText();
    EXPECT_EQ(panel1, c.cutBooked ? "The last record of 0105TRD.TXT" + said : "");
    EXPECT_EQ(count(k.ticked.t.logText(), "changed after it was booked"), c.cutBooked ? 1u : 0u);
  }
}

// A booked last line without a line end holds back only its own record completed: the line at its
// place in the same file (same inode, the bytes before it unchanged), longer than the booked text
// and beginning with it. Any other line there, or any line there once the file was replaced, cut
// shorter or its start changed, is a record like any other; the duplicate test alone keeps the
// booked record from being booked twice.
TEST(TickEqualityCutLine, ABookedCutLineHoldsBackOnlyItsOwnCompletionInTheSameFile) {
  struct Ticks : TickEquality {
    void TestBody() override {}
    void userLoadBoth() {
      for (Book* b : {&ticked, &whole}) LoadTradeRecords(b->t.state, path);
    }
    void rewrite(const std::string& bytes) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    void replace(const std::string& bytes) {
      const std::string next = files.file("next.txt");
      std::ofstream(next, std::ios::binary) << bytes;
      ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
    }
  };
  const std::string first = future(1, 50, "2850.50") + "\n";
  const std::string second = future(2, 25, "2860", "05/01/2009 10:16:00", "29JAN2009", "2");
  auto withId = [&](const std::string& id) { return second.substr(0, second.rfind(',') + 1) + id; };
  const std::string cut = withId("2009010500");         // booked without a line end
  const std::string longer = withId("20090105000123");  // begins with it
  const std::string other = future(3, 10, "2851", "05/01/2009 10:40:00", "29JAN2009", "1");
  // Records of equal length, so that one of a file regenerated in another order starts where the
  // last record of the first file did.
  auto day = [](int n) { return future(n, 10 + n, "285" + std::to_string(n) + ".50"); };
  const std::string T1 = "1|NIFTYJAN|50|D1", CUT = "2|NIFTYJAN|-25|2009010500",
                    LONGER = "2|NIFTYJAN|-25|20090105000123", OTHER = "3|NIFTYJAN|10|D3";
  auto days = [](std::vector<int> ns) {
    std::vector<std::string> rows;
    for (int n : ns) {
      rows.push_back(std::to_string(n) + "|NIFTYJAN|" + std::to_string(10 + n) + "|D" +
                     std::to_string(n));
    }
    return rows;
  };

  const struct {
    const char* what;
    std::string file;  // its last line without a line end
    bool userBooks;    // that line booked by a load the user starts, else by the timer
    std::function<void(Ticks&)> change;
    std::vector<std::string> booked;
    size_t said;  // "... changed after it was booked ..."
  } cases[] = {
      {"completed by more characters",
       first + cut,
       false,
       [&](Ticks& k) {
         append(k.path, longer.substr(cut.size(), 2));
         k.tickBoth();
         append(k.path, longer.substr(cut.size() + 2) + "\n");
       },
       {T1, CUT},
       1},
      {"completed by its line end only",
       first + cut,
       true,
       [&](Ticks& k) { append(k.path, "\n"); },
       {T1, CUT},
       0},
      {"another line at its place",
       first + cut,
       false,
       [&](Ticks& k) { k.rewrite(first + other + "\n"); },
       {T1, CUT, OTHER},
       0},
      {"replaced by write and rename",
       first + cut,
       true,
       [&](Ticks& k) { k.replace(first + longer + "\n" + cut + "\n"); },
       {T1, CUT, LONGER},
       0},
      {"cut shorter and written again",
       first + cut,
       false,
       [&](Ticks& k) {
         k.rewrite(first);
         k.tickBoth();
         k.rewrite(first + longer + "\n" + cut + "\n");
       },
       {T1, CUT, LONGER},
       0},
      {"rewritten with another start",
       first + cut,
       true,
       [&](Ticks& k) { k.rewrite(future(4, 50, "2850.50") + "\n" + longer + "\n"); },
       {T1, CUT, "4|NIFTYJAN|50|D4", LONGER},
       0},
      {"regenerated in another order with more trades",
       day(1) + "\n" + day(2) + "\n" + day(3) + "\n" + day(4) + "\n" + day(5), true,
       [&](Ticks& k) {
         std::string bytes;
         for (int n : {5, 3, 1, 2, 6, 4, 7}) bytes += day(n) + "\n";
         k.rewrite(bytes);
       },
       days({1, 2, 3, 4, 5, 6, 7}), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ticks k;
    k.rewrite(c.file);
    if (c.userBooks) {
      k.userLoadBoth();
      k.tickBoth();
    } else {
      k.tickBoth();
      k.tickBoth(31);
    }
    // Every line of the file is booked, the last one too.
    ASSERT_EQ(k.ticked.track().size(), count(c.file, "\n") + 1);
    c.change(k);
    k.tickBoth();
    k.tickBoth(60);
    // A load the user starts reads it the same way.
    k.userLoadBoth();
    k.tickBoth();

    EXPECT_EQ(k.ticked.track(), c.booked);
    EXPECT_EQ(count(k.ticked.t.logText(), "changed after it was booked"), c.said)
        << k.ticked.t.logText();
    // Every position is the sum of its trades.
    SQLite::Statement q(k.ticked.t.db.sql(),
                        "SELECT l.[Sheet], l.[Future], IFNULL((SELECT SUM([Units]) FROM "
                        "[TempTrack] t WHERE t.[Sheet] = l.[Sheet] AND t.[F_O] = 'FUT'), 0) "
                        "FROM [TempSheetList] l");
    while (q.executeStep()) {
      EXPECT_EQ(q.getColumn(1).getInt64(), q.getColumn(2).getInt64()) << q.getColumn(0).getString();
    }
  }
}

// A load the user starts books the cut line at once; the timed load then never books the
// finished line beside it.
TEST_F(TradeFiles, AUserLoadBooksACutLineAtOnceAndTheTimerNotAgain) {
  const std::string path = t.folder.file("0105TRD.TXT");
  const std::string second = future(2, 25, "2860", "05/01/2009 10:16:00", "29JAN2009", "2");
  std::ofstream(path, std::ios::binary) << future(1, 50, "2850.50") << "\n"
                                        << second.substr(0, second.size() - 1);
  LoadTradeRecords(t.state, path);
  ASSERT_EQ(track(), (std::vector<std::string>{"1|NIFTYJAN|50|D1", "2|NIFTYJAN|-25|D"}));
  append(path, second.substr(second.size() - 1) + "\n");
  tickAfter(5, path);
  tickAfter(5, path);
  EXPECT_EQ(track().size(), 2u);
  EXPECT_EQ(count(t.logText(), "The last record of " + path +
                                   " changed after it was booked as trade D : check the sheet "
                                   "NIFTYJAN"),
            1u)
      << t.logText();
}

}  // namespace
}  // namespace quillon
