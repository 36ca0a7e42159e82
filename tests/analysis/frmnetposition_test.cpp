#include "frmnetposition.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>
#include <filesystem>

#include "gridhelpers.h"
#include "reportstestsupport.h"
#include "xlsxreader.h"

namespace quillon {
namespace {

using test::readWorkbook;

struct NetPositionWindow : test::ReportsFixture {
  NetPositionWindow() {
    makeSheet("NIFTY", "JAN", 1);  // expiry 25/01/2007, strikes 3400 .. 3600
    setSheet("NIFTYJAN", "Market", 11);
    openStrike("NIFTYJAN", 3500, "CE", 0, 0, 20.5);
    // Today (15/01/2007): a future bought 100 at 10 and sold 50 at 12; a call bought 10 at 20.
    trade("NIFTYJAN", "15/01/2007", "FUT", 0, 100, 10);
    trade("NIFTYJAN", "15/01/2007", "FUT", 0, -50, 12);
    trade("NIFTYJAN", "15/01/2007", "CE", 3500, 10, 20);
    // Yesterday: a call sold.
    trade("NIFTYJAN", "14/01/2007", "CE", 3500, -10, 25);
  }
  ~NetPositionWindow() { delete w.data(); }

  void open() { w = new frmNetPosition(ctx); }
  void chooseFile(const std::string& path) {
    w->chooseExportFile = [this, path](const std::string& folder, const std::string& proposed) {
      askedFolder = folder;
      askedName = proposed;
      return std::optional<std::string>(path);
    };
  }
  void click(const char* name) { w->findChild<QPushButton*>(name)->click(); }

  QPointer<frmNetPosition> w;
  std::string askedFolder, askedName;
};

TEST(frmNetPosition, OpensWithTodaysNetPositionAndItsTotalsRow) {
  NetPositionWindow f;
  f.open();
  EXPECT_EQ(f.w->windowTitle(), "Net Position");
  EXPECT_EQ(f.w->fromPicker().date(), QDate(2007, 1, 15));
  EXPECT_EQ(f.w->toPicker().date(), QDate(2007, 1, 15));
  FlexGrid& g = f.w->grid();
  // Header, two rows (future, then the call), a blank row and the totals row.
  ASSERT_EQ(g.Rows(), 5);
  ASSERT_EQ(g.Cols(), 17);
  EXPECT_EQ(g.TextMatrix(0, 0), "Symbol");
  EXPECT_EQ(g.TextMatrix(0, 16), "MTMG_L");
  // Future: NetQty 50, NetAvg (1000 - 600) / 50 = 8, NetValue 600 - 1000 = -400,
  // MTMVPosition 11 x 50 = 550, MTMG_L 150.
  EXPECT_EQ(g.TextMatrix(1, 2), "25JAN2007");
  EXPECT_EQ(g.TextMatrix(1, 3), "0.00");
  EXPECT_EQ(g.TextMatrix(1, 4), "FUT");
  EXPECT_EQ(g.TextMatrix(1, 12), "8.00");
  EXPECT_EQ(g.TextMatrix(1, 16), "150.00");
  // Call: bought 10 at 20 today, marked at 20.50: MTMVPosition 205, MTMG_L 205 - 200 = 5.
  EXPECT_EQ(g.TextMatrix(2, 14), "20.50");
  EXPECT_EQ(g.TextMatrix(2, 16), "5.00");
  EXPECT_EQ(g.TextMatrix(3, 0), "");
  EXPECT_EQ(g.TextMatrix(4, 0), "Total : ");
  EXPECT_EQ(g.TextMatrix(4, 5), "110.00");   // BuyQty 100 + 10
  EXPECT_EQ(g.TextMatrix(4, 16), "155.00");  // 150 + 5

  // Both days: the call is bought 10 at 20 and sold 10 at 25, flat with 50 realised.
  f.w->fromPicker().setDate(QDate(2007, 1, 14));
  f.click("cmdOK");
  ASSERT_EQ(g.Rows(), 5);
  const int call = g.TextMatrix(1, 4) == "CE" ? 1 : 2;
  EXPECT_EQ(g.TextMatrix(call, 4), "CE");
  EXPECT_EQ(g.TextMatrix(call, 11), "0.00");
  EXPECT_EQ(g.TextMatrix(call, 12), "50.00");
  EXPECT_EQ(g.TextMatrix(call, 16), "50.00");
}

TEST(frmNetPosition, ADayWithoutTradesShowsOnlyTheHeader) {
  NetPositionWindow f;
  f.t.db.exec("DELETE FROM TempTrack");
  f.open();
  EXPECT_EQ(f.w->grid().Rows(), 1);
  EXPECT_EQ(f.t.app.status[2], "RECORD 0 FOR NET POSITION");
}

TEST(frmNetPosition, ExportWritesTheTitlesTheGridAsTextAndTheBoldRows) {
  NetPositionWindow f;
  f.open();
  // The pickers changed without OK: the titles show the new dates, the rows stay those of OK.
  f.w->fromPicker().setDate(QDate(2007, 1, 1));
  const std::string path = f.t.folder.file("Outputs/np.xlsx");
  std::filesystem::create_directories(f.t.folder.file("Outputs"));
  f.chooseFile(path);
  f.click("cmdExport");
  EXPECT_EQ(f.askedFolder, f.t.folder.path() + "/Outputs");
  EXPECT_EQ(f.askedName, "NetPosition_15012007");
  EXPECT_TRUE(f.t.app.boxes.empty());
  // The export ends saying where the workbook went.
  EXPECT_EQ(f.t.app.status[1], "Exported : " + path);

  const auto book = readWorkbook(path);
  ASSERT_TRUE(book.opened);
  EXPECT_EQ(book.text.at("A1"), "Tarnwell : QUILLON2007 : Net Position As on [15/01/2007]");
  EXPECT_EQ(book.text.at("A2"), "From [01/01/2007] To [15/01/2007]");
  EXPECT_EQ(book.merges, (std::set<std::string>{"A1:Q1", "A2:Q2"}));
  // The grid from row 4: header, two data rows, a blank row 7 and the totals in row 8.
  EXPECT_EQ(book.text.at("A4"), "Symbol ");
  EXPECT_EQ(book.text.at("Q4"), "MTMG_L ");
  EXPECT_EQ(book.text.at("A5"), "NIFTY ");
  EXPECT_EQ(book.text.at("M5"), "8.00 ");
  EXPECT_EQ(book.text.at("A7"), " ");
  EXPECT_EQ(book.text.at("A8"), "Total :  ");
  EXPECT_EQ(book.text.at("Q8"), "155.00 ");
  EXPECT_TRUE(book.numbers.empty());
  for (const char* cell : {"A1", "A2", "A4", "Q4", "A8", "F8", "Q8"}) {
    EXPECT_TRUE(book.bold.count(cell)) << cell;
  }
  for (const char* cell : {"A5", "Q5", "A7"}) EXPECT_FALSE(book.bold.count(cell)) << cell;
  // Fitted: column A holds "Symbol ", "NIFTY " and "Total :  " (9 characters), the titles are
  // merged and do not count.
  EXPECT_LT(book.widths.at("A"), 15.0);
  EXPECT_GT(book.widths.at("A"), 9.0);
}

TEST(frmNetPosition, ExportOfAnEmptyGridHasTheTitlesAndTheBoldHeader) {
  NetPositionWindow f;
  f.t.db.exec("DELETE FROM TempTrack");
  f.open();
  const std::string path = f.t.folder.file("empty.xlsx");
  f.w->ExportNetPositionToExcel(path);
  const auto book = readWorkbook(path);
  ASSERT_TRUE(book.opened);
  EXPECT_EQ(book.text.at("A4"), "Symbol ");
  EXPECT_TRUE(book.bold.count("A4"));
  EXPECT_TRUE(book.bold.count("A1"));
  EXPECT_FALSE(book.text.count("A5"));
}

TEST(frmNetPosition, AnExistingFileIsKeptOnNoAndReplacedOnYes) {
  NetPositionWindow f;
  f.open();
  const std::string path = f.t.folder.file("np.xlsx");
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    std::fputs("old", file);
    std::fclose(file);
  }
  f.chooseFile(path);
  f.t.app.answers = {MsgAnswer::No};
  f.click("cmdExport");
  EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{"File Already Exists : Overwrite ?"}));
  EXPECT_EQ(test::readFile(path), "old");

  f.t.app.answers = {MsgAnswer::Yes};
  f.click("cmdExport");
  EXPECT_TRUE(readWorkbook(path).opened);

  // A name typed without an extension is given .xlsx.
  f.chooseFile(f.t.folder.file("plain"));
  f.click("cmdExport");
  EXPECT_TRUE(readWorkbook(f.t.folder.file("plain.xlsx")).opened);
}

TEST(frmNetPosition, AFailedExportLeavesNoFileAndShowsWhy) {
  NetPositionWindow f;
  f.open();
  // The workbook is written, then cannot take its name: a folder of that name is in the way.
  const std::string folder = f.t.folder.file("out");
  std::filesystem::create_directories(folder + "/np.xlsx/inside");
  f.chooseFile(folder + "/np.xlsx");
  f.t.app.answers = {MsgAnswer::Yes};
  f.click("cmdExport");
  ASSERT_EQ(f.t.app.boxes.size(), 2u);
  EXPECT_NE(f.t.app.boxes[1].text.find("np.xlsx"), std::string::npos) << f.t.app.boxes[1].text;
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/np.xlsx/inside"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1u);  // only the folder that was in the way: no temporary file is left
  EXPECT_NE(f.t.logText().find("NETPOSITIONEXPORT"), std::string::npos);
  EXPECT_EQ(f.t.app.status[1].rfind("Exported", 0), std::string::npos) << f.t.app.status[1];

  // A folder that does not exist.
  f.t.app.boxes.clear();
  f.w->ExportNetPositionToExcel(f.t.folder.file("missing/np.xlsx"));
  ASSERT_EQ(f.t.app.boxes.size(), 1u);
  EXPECT_NE(f.t.app.boxes[0].text.find("No such file or directory"), std::string::npos);
  // The failure's own description, OK only, the application's title.
  EXPECT_EQ(f.t.app.boxes[0].text.rfind("Workbook Not Written : ", 0), 0u) << f.t.app.boxes[0].text;
  EXPECT_EQ(f.t.app.boxes[0].buttons, MsgButtons::OK);
  EXPECT_EQ(f.t.app.boxes[0].title, "");
}

}  // namespace
}  // namespace quillon
