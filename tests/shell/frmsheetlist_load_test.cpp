// The sheet window's trade-file load commands over real files: today's files in online mode, the
// files picked in the lists offline, the timed reload of a growing file.
#include <SQLiteCpp/SQLiteCpp.h>

#include <QCheckBox>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <filesystem>
#include <fstream>

#include "sheetwindow_support.h"

namespace quillon::test {
namespace {

// A derivatives record of the trading terminal: trade number, instrument, symbol, expiry, strike,
// option type, contract, buy (1) or sell (2), quantity, price, date and time.
std::string derivative(int tradeNo, const std::string& instrument, const std::string& expiry,
                       double strike, const std::string& type, int side, int qty,
                       const std::string& price, const std::string& timed) {
  // The contract begins with the sheet key: NIFTYJAN07FUT.
  const std::string contract =
      "NIFTY" + expiry.substr(2, 3) + expiry.substr(7, 2) + instrument.substr(0, 3);
  return std::to_string(tradeNo) + ",11," + instrument + ",NIFTY," + expiry + "," +
         std::to_string(static_cast<int>(strike)) + "," + type + "," + contract +
         ",1,N,CLI01,0,0," + std::to_string(side) + "," + std::to_string(qty) + "," + price +
         ",0,0,T1,,," + timed + ",0,D" + std::to_string(tradeNo) + "\n";
}

std::string equity(int tradeNo, const std::string& symbol, int side, int qty,
                   const std::string& price, const std::string& timed) {
  return std::to_string(tradeNo) + ",11," + symbol + ",EQ,N,CLI01,0,,,," + std::to_string(side) +
         "," + std::to_string(qty) + "," + price + ",0,0,0,,,," + timed + ",0,E" +
         std::to_string(tradeNo) + "\n";
}

class TradeLoadTest : public SheetWindowFixture {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    derivatives = inst.folder.file("NSED");
    cash = inst.folder.file("NSEE");
    fs::create_directories(derivatives);
    fs::create_directories(cash);
    inst.state.varSettingPath1 = derivatives + "/";
    inst.state.varSettingPath2 = cash + "/";
    inst.state.varSettingFormat1 = "mmdd";
    inst.state.varSettingFormat2 = "ddmmyyyy";
    addSheet("NIFTYJAN", "NIFTY", "25/01/2007", {{"Market", 4000}, {"CallIV", 20}, {"PutIV", 20}});
    addRow("NIFTYJAN", 4000, "CE", 0, 0);
    addRow("NIFTYJAN", 4000, "PE", 0, 0);
  }

  static void write(const std::string& path, const std::string& text, bool append = false) {
    std::ofstream out(path, append ? std::ios::app : std::ios::trunc);
    out << text;
  }

  int trades(const std::string& sheet) {
    SQLite::Statement q(inst.db.sql(), "SELECT COUNT(*) FROM [TempTrack] WHERE [Sheet] = ?");
    q.bind(1, sheet);
    q.executeStep();
    return q.getColumn(0).getInt();
  }

  // Selects a file in one of the window's lists once the list has read its folder.
  static void pick(frmSheetList& w, int list, const std::string& path) {
    QFileSystemModel* m = w.fileLoadModel[static_cast<size_t>(list)];
    const QString p = QString::fromStdString(path);
    ASSERT_TRUE(waitFor([&] { return m->index(p).isValid(); }));
    w.fileLoad[static_cast<size_t>(list)]->setCurrentIndex(m->index(p));
  }

  std::string derivatives, cash;
};

TEST_F(TradeLoadTest, OnlineLoadsTodaysFilesAndReportsTheMissingOne) {
  // The terminal wrote the name in lower case; the equity file of today is missing.
  write(derivatives + "/0115trd.txt",
        derivative(1001, "FUTIDX", "25JAN2007", 0, "XX", 1, 50, "4050.50", "15/01/2007 10:15:32") +
            derivative(1002, "OPTIDX", "25JAN2007", 4000, "CE", 2, 100, "61.25",
                       "15/01/2007 10:16:00"));
  write(cash + "/15012007TRD.TXT.bak", equity(1, "NIFTY", 1, 10, "4000", "15/01/2007 10:00:00"));
  frmSheetList& w = open("NIFTYJAN");
  ASSERT_TRUE(w.chkOnline->isChecked());
  w.chkLoad[1]->setChecked(false);  // not looked at in online mode

  w.Load_Click();

  EXPECT_EQ(inst.app.status[1], "File Not Found : 15012007TRD.TXT NSE E");
  EXPECT_EQ(trades("NIFTYJAN"), 2);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 50);
  EXPECT_DOUBLE_EQ(sheetValue("NIFTYJAN", "Market"), 4050.5);  // the first futures price
  // Every open window was refreshed: this one shows the new position and market.
  EXPECT_EQ(text(w, "txtFuture"), "50");
  EXPECT_EQ(text(w, "txtMarket"), "4050.5");
  EXPECT_EQ(text(w, "txtCallShort"), "-100");
  EXPECT_FALSE(inst.app.pointerBusy);
}

TEST_F(TradeLoadTest, TheTimedLoadOfAGrowingFilePostsEachTradeOnce) {
  const std::string today = derivatives + "/0115TRD.TXT";
  write(today,
        derivative(1001, "FUTIDX", "25JAN2007", 0, "XX", 1, 50, "4050.50", "15/01/2007 10:15:32"));
  frmSheetList& w = open("NIFTYJAN");
  w.Load_Click();
  EXPECT_EQ(trades("NIFTYJAN"), 1);
  write(today,
        derivative(1002, "FUTIDX", "25JAN2007", 0, "XX", 2, 20, "4060", "15/01/2007 10:20:00"),
        true);
  w.Load_Click();
  w.Load_Click();
  EXPECT_EQ(trades("NIFTYJAN"), 2);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 30);
  EXPECT_EQ(text(w, "txtFuture"), "30");
  // The derivatives file was found, so only the equity source is reported.
  EXPECT_EQ(inst.app.status[1], "File Not Found : 15012007TRD.TXT NSE E");
}

TEST_F(TradeLoadTest, OfflineLoadsThePickedFilesOfEnabledTickedSources) {
  write(derivatives + "/picked.txt",
        derivative(1001, "FUTIDX", "25JAN2007", 0, "XX", 1, 50, "4050.50", "15/01/2007 10:15:32"));
  write(cash + "/equity.txt", equity(7, "NIFTY", 1, 10, "4010", "15/01/2007 10:00:00"));
  frmSheetList& w = open("NIFTYJAN");
  w.chkOnline->click();  // offline; on an index sheet the equity source is disabled
  ASSERT_FALSE(w.chkOnline->isChecked());
  ASSERT_FALSE(w.chkLoad[1]->isEnabled());
  pick(w, 0, derivatives + "/picked.txt");
  pick(w, 1, cash + "/equity.txt");
  ASSERT_EQ(w.selectedTradeFile(0), "picked.txt");
  ASSERT_EQ(w.selectedTradeFile(1), "equity.txt");

  w.Load_Click();
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 50);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Equity"), 0);  // the disabled source was skipped
  EXPECT_EQ(inst.app.status.count(1), 0u);         // nothing reported offline

  // An unticked source is skipped too, and so is a list with nothing selected.
  w.chkLoad[0]->setChecked(false);
  write(derivatives + "/picked.txt",
        derivative(1002, "FUTIDX", "25JAN2007", 0, "XX", 1, 5, "4055", "15/01/2007 10:25:00"),
        true);
  w.Load_Click();
  EXPECT_EQ(trades("NIFTYJAN"), 1);
  w.chkLoad[0]->setChecked(true);
  w.fileLoad[0]->selectionModel()->clearSelection();
  w.Load_Click();
  EXPECT_EQ(trades("NIFTYJAN"), 1);
}

TEST_F(TradeLoadTest, NothingLoadsWhileTheWindowsOwnParserRuns) {
  write(derivatives + "/0115TRD.TXT",
        derivative(1001, "FUTIDX", "25JAN2007", 0, "XX", 1, 50, "4050.50", "15/01/2007 10:15:32"));
  frmSheetList& w = open("NIFTYJAN");
  const auto statusWrites = inst.app.statusHistory.size();
  w.boolLoad = true;
  w.Load_Click();
  EXPECT_EQ(trades("NIFTYJAN"), 0);
  EXPECT_EQ(inst.app.statusHistory.size(), statusWrites);
}

TEST_F(TradeLoadTest, LoadTradeFileLoadsTheChosenFileAndCancelLoadsNothing) {
  const std::string file = inst.folder.file("chosen.txt");
  write(file,
        derivative(1001, "FUTIDX", "25JAN2007", 0, "XX", 1, 50, "4050.50", "15/01/2007 10:15:32"));
  frmSheetList& w = open("NIFTYJAN");
  w.chooseTradeFile = [] { return std::optional<std::string>(); };
  w.mnuLoadTradeFile_Click();
  EXPECT_EQ(trades("NIFTYJAN"), 0);
  w.chooseTradeFile = [file] { return std::optional<std::string>(file); };
  w.mnuLoadTradeFile_Click();
  EXPECT_EQ(trades("NIFTYJAN"), 1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(TradeLoadTest, TheSheetsOwnParserPostsOnlyItsSheetsTrades) {
  addSheet("NIFTYFEB", "NIFTY", "22/02/2007", {{"Market", 4000}});
  const std::string file = inst.folder.file("sheet.txt");
  write(
      file,
      derivative(1001, "FUTIDX", "25JAN2007", 0, "XX", 1, 50, "4050.60", "14/01/2007 10:15:32") +
          derivative(1002, "FUTIDX", "22FEB2007", 0, "XX", 1, 10, "4100", "14/01/2007 10:16:00") +
          derivative(1003, "FUTIDX", "25JAN2007", 0, "XX", 3, 10, "4100", "14/01/2007 10:17:00") +
          derivative(1004, "OPTIDX", "25JAN2007", 4000, "CE", 1, 100, "60", "14/01/2007 10:18:00"));
  frmSheetList& jan = open("NIFTYJAN");
  open("NIFTYFEB");
  jan.TradeLoadSheetText(file);

  EXPECT_EQ(messages(), std::vector<std::string>{"Not valid."});  // the code-3 record
  EXPECT_EQ(trades("NIFTYJAN"), 2);
  EXPECT_EQ(trades("NIFTYFEB"), 0);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 50);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Market"), 4051);  // the first futures price, whole
  // The trade date differs from the valuation date: the days were set from it.
  EXPECT_EQ(text(jan, "txtToday"), "14/01/2007");
  EXPECT_EQ(sheetValue("NIFTYJAN", "Days"), 11);
  EXPECT_EQ(jan.varLoadDate, "14/01/2007 10:18:00");
  EXPECT_FALSE(jan.boolLoad);
  EXPECT_EQ(inst.app.status[2], "Last Loaded : 15/01/2007 10:30:00 [NIFTYJAN]");
  // Loading it again posts nothing new.
  jan.TradeLoadSheetText(file);
  EXPECT_EQ(trades("NIFTYJAN"), 2);
}

}  // namespace
}  // namespace quillon::test
