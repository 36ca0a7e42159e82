// The day's net position exported to a workbook and two reports printed to PDF, through the
// sheet window's own menu commands, after the trader's day.
#include <filesystem>

#include "frmnetposition.h"
#include "frmreports.h"
#include "frmreportviewer.h"
#include "traderday.h"
#include "xlsxreader.h"

namespace quillon::endtoend {
namespace {

std::string pdfText(const std::string& path) {
  std::string out;
  if (FILE* pipe =
          ::popen(("/usr/bin/pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

TEST_F(TraderDay, TheDaysNetPositionExportedAndTwoReportsPrinted) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  app.boxes.clear();
  std::filesystem::create_directories(inst.outputsFolder);

  // "&Net Position" opens on today's trades, which are all of the day's.
  frmSheetList* nifty = activate("NIFTYJAN");
  action(nifty, "mnuNetPosition")->trigger();
  settle();
  auto* net = qobject_cast<frmNetPosition*>(launchers->openWindow(WindowId::NetPosition));
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(net->isVisible());
  FlexGrid& grid = net->grid();
  // NIFTYJAN: FUT, CE 3600, PE 3600, CE 3700; RELIANCEJAN: EQ, FUT, CE 1300; a blank row and the
  // totals.
  ASSERT_EQ(grid.Rows(), 10);
  int niftyFuture = -1;
  for (int r = 1; r <= 7; ++r) {
    if (grid.TextMatrix(r, 1) == "NIFTYJAN" && grid.TextMatrix(r, 4) == "FUT") niftyFuture = r;
  }
  ASSERT_GT(niftyFuture, 0);
  // NIFTYJAN's future: bought 130 at 3610 and 65 at 3590 (195, 702650), sold 65 at 3600
  // (234000): net 130 at (702650 - 234000) / 130 = 3605; at the market of 3600,
  // 468000 - 468650 = -650.
  const std::vector<std::string> expected = {"195.00",     "3603.33",   "702650.00", "65.00",
                                             "3600.00",    "234000.00", "130.00",    "3605.00",
                                             "-468650.00", "3600.00",   "468000.00", "-650.00"};
  for (int c = 5; c <= 16; ++c) {
    EXPECT_EQ(grid.TextMatrix(niftyFuture, c).toStdString(), expected[c - 5]) << c;
  }
  // The totals: bought NIFTY 195 + 65 + 65, RELIANCE 200 + 500 + 500 = 1525; sold NIFTY
  // 65 + 65 + 65, RELIANCE 100 + 500 + 500 = 1295; the results are the sheets' balances,
  // -260 + 3250 = 2990 (the long call and the short put on 3600 share one model price).
  EXPECT_EQ(grid.TextMatrix(9, 0), "Total : ");
  EXPECT_EQ(grid.TextMatrix(9, 5), "1525.00");
  EXPECT_EQ(grid.TextMatrix(9, 8), "1295.00");
  EXPECT_EQ(grid.TextMatrix(9, 11), "230.00");
  EXPECT_EQ(grid.TextMatrix(9, 16), "2990.00");

  // Export into Outputs under the proposed name.
  net->chooseExportFile = [](const std::string& folder, const std::string& proposed) {
    return std::optional<std::string>(folder + "/" + proposed);
  };
  child<QPushButton>(net, "cmdExport")->click();
  settle();
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
  const auto book = test::readWorkbook(inst.outputsFolder + "/NetPosition_15012007.xlsx");
  ASSERT_TRUE(book.opened);
  EXPECT_EQ(book.text.at("A1"), "Tarnwell : QUILLON2007 : Net Position As on [15/01/2007]");
  EXPECT_EQ(book.text.at("A2"), "From [15/01/2007] To [15/01/2007]");
  EXPECT_EQ(book.merges, (std::set<std::string>{"A1:Q1", "A2:Q2"}));
  // Rows 5 to 11 the data, 12 blank, 13 the totals, in bold.
  EXPECT_EQ(book.text.at("A13"), "Total :  ");
  EXPECT_EQ(book.text.at("Q13"), "2990.00 ");
  EXPECT_TRUE(book.bold.count("Q13"));
  EXPECT_TRUE(book.bold.count("A4"));
  EXPECT_FALSE(book.bold.count("A11"));
  EXPECT_TRUE(book.numbers.empty());
  // Pictures of the net position and "Select Report" windows when QUILLON_SCREENS names a folder.
  const char* screens = std::getenv("QUILLON_SCREENS");
  if (screens && *screens) {
    settle();
    EXPECT_TRUE(net->grab().save(QString::fromLocal8Bit(screens) + "/netposition.png"));
  }
  net->close();
  settle();

  // "&Report (F6)": the open position of all sheets.
  action(nifty, "mnuReport")->trigger();
  settle();
  auto* reports = qobject_cast<frmReports*>(launchers->openWindow(WindowId::Reports));
  ASSERT_NE(reports, nullptr);
  child<QRadioButton>(reports, "optAllSheets")->setChecked(true);
  child<QRadioButton>(reports, "optOpenPosition")->setChecked(true);
  if (screens && *screens) {
    settle();
    EXPECT_TRUE(reports->grab().save(QString::fromLocal8Bit(screens) + "/selectreport.png"));
  }
  child<QPushButton>(reports, "Command1")->click();
  settle();
  frmReportViewer* open = frmReportViewer::find(ReportKind::OpenPosition);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->windowTitle(), "Tarnwell : Open Position Report");
  const std::string openPdf = inst.outputsFolder + "/open.pdf";
  ASSERT_TRUE(open->exportPdf(openPdf));
  const std::string openText = pdfText(openPdf);
  // NIFTYJAN's future 130 at 3605 marked 3600: -650; the call and the put on 3600, 65 each;
  // RELIANCEJAN's shares 100 at 1294.50 marked 1310: 1550. The flat rows are not open.
  for (const char* figure : {"Sheet : NIFTYJAN", "Sheet : RELIANCEJAN", "3605.00", "-650.00",
                             "1294.50", "1310.00", "1550.00", "Page 1 of 1"}) {
    EXPECT_NE(openText.find(figure), std::string::npos) << figure << "\n" << openText;
  }
  EXPECT_EQ(openText.find("3700.00"), std::string::npos) << openText;
  // A picture of the viewer when QUILLON_REPORT_SCREENSHOT names a file.
  if (const char* shot = std::getenv("QUILLON_REPORT_SCREENSHOT"); shot && *shot) {
    open->showMaximized();
    settle();
    open->setZoom(0);
    settle();
    EXPECT_TRUE(open->grab().save(QString::fromLocal8Bit(shot))) << shot;
  }

  // The expenses of the current sheet, RELIANCEJAN, which the sheet list made active.
  frmSheetList* reliance = activate("RELIANCEJAN");
  ASSERT_NE(reliance, nullptr);
  child<QRadioButton>(reports, "optCurrentSheet")->setChecked(true);
  child<QRadioButton>(reports, "optExpenses")->setChecked(true);
  child<QPushButton>(reports, "Command1")->click();
  settle();
  frmReportViewer* expenses = frmReportViewer::find(ReportKind::Expenses);
  ASSERT_NE(expenses, nullptr);
  const std::string expensePdf = inst.outputsFolder + "/expenses.pdf";
  ASSERT_TRUE(expenses->exportPdf(expensePdf));
  const std::string expenseText = pdfText(expensePdf);
  // One run of trades on 15/01/2007. Futures: the sale of 500 at 1305 (652500) at 0.002 % +
  // 0.002 % + 0.0001 % + 0.0002 % + 0.017 % tax = 138.9825, the purchase of 500 at 1298 (649000)
  // without the tax 27.907; shares: 200 bought at 1302.25 (260450) at 0.004 % + 0.01 % + 0.002 %
  // = 41.672, 100 sold at 1310 (131000) with 0.02 % tax 47.16; the call: the sale's tax on
  // 500 x 1321.40 at 0.017 % = 112.319, both premiums (12500 + 10700) at 0.0532 % = 12.3424.
  // Total 380.3829; tax 110.925 + 26.2 + 112.319 = 249.444.
  for (const char* figure :
       {"Tarnwell : Expense Report", "Sheet : RELIANCEJAN", "15/01/2007", "380.38", "249.44"}) {
    EXPECT_NE(expenseText.find(figure), std::string::npos) << figure << "\n" << expenseText;
  }
  EXPECT_EQ(expenseText.find("NIFTYJAN"), std::string::npos) << expenseText;
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (qobject_cast<frmReportViewer*>(top)) delete top;
  }
  // The program is ended with the main window's destruction. With a real window system the
  // focus comes back to a sheet window's market box, whose focus-out refreshes the sheet list
  // that the main window may already have destroyed; the focus is left in the sheet list.
  mdi->sheetList()->grid().setFocus();
  settle();
}

}  // namespace
}  // namespace quillon::endtoend
