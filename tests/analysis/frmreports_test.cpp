#include "frmreports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>
#include <memory>

#include "frmreportviewer.h"
#include "golden.h"
#include "numbers.h"
#include "reportlayouts.h"
#include "reportstestsupport.h"
#include "sheettotals.h"

namespace quillon {
namespace {

using test::pdfText;
using test::RecordingSheetWindow;

struct ReportsWindow : test::ReportsFixture {
  ReportsWindow() {
    makeSheet("NIFTY", "JAN", 1);                // strikes 3400 .. 3600
    makeAnySheet("RELIANCE", "JAN", 1, "1500");  // no open strikes
    makeAnySheet("O'REILLY", "FEB", 2, "500");   // a key with a quote in it
    setSheet("NIFTYJAN", "Market", 3512.25);
    setSheet("NIFTYJAN", "Future", 50);
    setSheet("NIFTYJAN", "Traded", 3490);
    setSheet("NIFTYJAN", "Balance", 1500);
    setSheet("NIFTYJAN", "Expense", 21);
    setSheet("RELIANCEJAN", "Market", 1510);
    setSheet("RELIANCEJAN", "Balance", -200);
    setSheet("O'REILLYFEB", "Market", 505);
    openStrike("NIFTYJAN", 3600, "PE", -50, 30, 22);
    openStrike("NIFTYJAN", 3500, "CE", 100, 12.5, 15.25);
    openStrike("O'REILLYFEB", 500, "CE", 7, 3, 4);
    // A future sold 100 at 1000: charges on 100,000 of turnover.
    trade("NIFTYJAN", "15/01/2007", "FUT", 0, -100, 1000);
  }
  ~ReportsWindow() {
    delete w.data();
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<frmReportViewer*>(top)) delete top;
    }
  }

  void open() { w = new frmReports(ctx); }
  // The name must be that of an existing radio button: findChild returns null for an unknown one,
  // and the result is used unchecked.
  void choose(const char* option) { w->findChild<QRadioButton*>(option)->setChecked(true); }
  void ok() { w->findChild<QPushButton*>("Command1")->click(); }
  // main gets a plain pointer; the window itself belongs to the fixture and stays alive until the
  // fixture ends.
  void current(const std::string& key) {
    active = std::make_unique<RecordingSheetWindow>(ctx, key);
    main.active = active.get();
  }
  // The viewer's printout as a PDF and read back.
  std::string printed(ReportKind kind) {
    // A missing viewer gives a readable text instead of a crash, so a search for a figure fails
    // with a clear message. A search for the absence of a figure would pass on it, so such a test
    // also has to check that the viewer exists.
    frmReportViewer* viewer = frmReportViewer::find(kind);
    if (!viewer) return "(no viewer)";
    const std::string path = t.folder.file(viewer->objectName().toStdString() + ".pdf");
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(viewer->exportPdf(path));
    return pdfText(path);
  }
  // Rows come back in rowid order, so a comparison checks the order in which they were written as
  // well as their content. A row is joined with blanks, such as "NIFTYJAN 3500 CE 100".
  std::vector<std::string> tempSheet() {
    std::vector<std::string> rows;
    SQLite::Statement q(t.db.sql(),
                        "SELECT Sheet, Strike, C_P, Units FROM TempSheet ORDER BY rowid");
    while (q.executeStep()) {
      rows.push_back(q.getColumn(0).getString() + " " + q.getColumn(1).getString() + " " +
                     q.getColumn(2).getString() + " " + q.getColumn(3).getString());
    }
    return rows;
  }

  // Becomes null if the dialog is destroyed elsewhere, which makes the delete in the destructor
  // harmless.
  QPointer<frmReports> w;
  std::unique_ptr<RecordingSheetWindow> active;
};

TEST(frmReports, OpensWithTheCurrentSheetAndTheOnePageSummary) {
  ReportsWindow f;
  f.open();
  EXPECT_EQ(f.w->windowTitle(), "Select Report");
  // Both buttons are checked at once because scope and report kind are separate groups; choosing
  // one leaves the other as it was.
  EXPECT_TRUE(f.w->findChild<QRadioButton*>("optCurrentSheet")->isChecked());
  EXPECT_TRUE(f.w->findChild<QRadioButton*>("optSheetSummaryOnePage")->isChecked());
  EXPECT_EQ(f.w->findChild<QRadioButton*>("optCallPutSummury")->text(), "Call Put Summury");
}

TEST(frmReports, AllSheetsFillTempSheetWithOpenStrikesAndAFillerForASheetWithout) {
  ReportsWindow f;
  f.open();
  f.choose("optAllSheets");
  f.choose("optMargin");
  f.ok();
  // The sheets as the table returns them (by key, through its index); a sheet's rows by strike,
  // then call before put; one filler row bearing its key for the sheet without open strikes.
  EXPECT_EQ(f.tempSheet(), (std::vector<std::string>{"NIFTYJAN 3500 CE 100", "NIFTYJAN 3600 PE -50",
                                                     "O'REILLYFEB 500 CE 7", "RELIANCEJAN 0 0 0"}));
  // "&Margin" has no printout: no viewer opens.
  EXPECT_EQ(frmReportViewer::find(ReportKind::Margin), nullptr);
  // The lookup above covers one kind; this loop also catches a viewer opened for a different
  // report.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    EXPECT_EQ(qobject_cast<frmReportViewer*>(top), nullptr);
  }
}

TEST(frmReports, TheCurrentSheetScopeShowsOneSheetOnlyAlsoForAKeyWithAQuote) {
  struct Case {
    std::string key;
    const char* option;
    ReportKind kind;
  };
  for (const Case& c : {Case{"O'REILLYFEB", "optOpenPosition", ReportKind::OpenPosition},
                        Case{"RELIANCEJAN", "optOpenPosition", ReportKind::OpenPosition},
                        Case{"O'REILLYFEB", "optSimulation", ReportKind::Simulation},
                        Case{"O'REILLYFEB", "optExpenses", ReportKind::Expenses}}) {
    const std::string& key = c.key;
    // A new fixture per case, so that no message, TempSheet row or viewer carries over from the
    // case before.
    ReportsWindow f;
    f.current(key);
    f.open();
    f.choose(c.option);
    f.ok();
    // gtest evaluates the streamed text on failure alone, so front() is not reached while the list
    // is empty.
    EXPECT_TRUE(f.t.app.boxes.empty()) << f.t.app.boxTexts().front();
    const std::string text = f.printed(c.kind);
    EXPECT_NE(text.find("Sheet : " + key), std::string::npos) << c.option << "\n" << text;
    // The heading found above proves that the printout has text; without that, an empty PDF would
    // pass these checks for absence.
    for (const std::string other : {"NIFTYJAN", "RELIANCEJAN", "O'REILLYFEB"}) {
      if (other != key) {
        EXPECT_EQ(text.find(other), std::string::npos) << c.option << " " << other << "\n" << text;
      }
    }
  }
  // The quoted key's one open strike: 7 bought at 3, marked at 4: value 28, MTM 7.
  ReportsWindow f;
  f.current("O'REILLYFEB");
  f.open();
  f.choose("optOpenPosition");
  f.ok();
  // The scope already applies when TempSheet is filled: the other sheets leave neither strikes nor
  // a filler row.
  EXPECT_EQ(f.tempSheet(), (std::vector<std::string>{"O'REILLYFEB 500 CE 7"}));
  const std::string text = f.printed(ReportKind::OpenPosition);
  EXPECT_NE(text.find("28.00"), std::string::npos) << text;
  EXPECT_NE(text.find("7.00"), std::string::npos) << text;
}

TEST(frmReports, WithoutASheetWindowTheCurrentSheetScopeAsksForOne) {
  ReportsWindow f;
  f.open();
  f.ok();
  EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{"Load a Sheet First"}));
  // No option was chosen, so the kind to look for is the one selected on opening.
  EXPECT_EQ(frmReportViewer::find(ReportKind::SheetSummaryOnePage), nullptr);
}

// Each report over all sheets, printed to PDF: the caption, the page number and the figures the
// tables hold, worked out by hand.
TEST(frmReports, EachReportPrintsTheFiguresOfItsTables) {
  struct Case {
    const char* option;
    ReportKind kind;
    std::vector<std::string> figures;
  };
  const std::vector<Case> cases = {
      {"optSheetSummaryOnePage",
       ReportKind::SheetSummaryOnePage,
       {"Tarnwell : Sheet Summury Report", "NIFTYJAN", "RELIANCEJAN", "O'REILLYFEB", "3512.25",
        "1510.00", "1479.00", "-200.00",
        // Balance total 1500 - 200 = 1300; net balance total (1500 - 21) + (-200 - 0) = 1279.
        "1300.00", "1279.00"}},
      {"optSheetSummary",
       ReportKind::SheetSummary,
       {"Tarnwell : Sheet Summury Report", "Symbol : NIFTY", "Symbol : RELIANCE", "Group Total",
        "Grand Total", "1300.00"}},
      {"optSheetReport",
       ReportKind::SheetReport,
       {"Tarnwell : Sheet Report", "Sheet : NIFTYJAN", "3500.00", "15.25", "3600.00", "-50",
        "22.00", "No open strikes", "Sheet : O'REILLYFEB"}},
      {"optOpenPosition",
       ReportKind::OpenPosition,
       {"Tarnwell : Open Position Report",
        // Call: 100 x 15.25 = 1525 at the mark, (15.25 - 12.5) x 100 = 275 gained; put:
        // -50 x 22 = -1100, (22 - 30) x -50 = 400; future: 50 x 3512.25 = 175612.50,
        // (3512.25 - 3490) x 50 = 1112.50; the sheet's MTM 275 + 400 + 1112.50 = 1787.50;
        // all sheets add the quoted sheet's 7: 1794.50.
        "1525.00", "275.00", "-1100.00", "400.00", "175612.50", "1112.50", "1787.50", "1794.50"}},
      {"optSimulation",
       ReportKind::Simulation,
       // "AUTO": NIFTYJAN's market 3512.25 cut to 3510, its price step 10, 20 steps each way:
       // 3310 to 3710; O'REILLYFEB's 505: 300 to 700; RELIANCEJAN holds nothing to simulate.
       {"Tarnwell : Simulation Report", "3310.00", "3710.00", "300.00", "700.00",
        "No simulation rows"}},
      {"optExpenses",
       ReportKind::Expenses,
       {"Tarnwell : Expense Report", "15/01/2007",
        // On 100,000: transaction 0.002% = 2, stamp 0.002% = 2, protection 0.0001% = 0.10,
        // turnover 0.0002% = 0.20, securities tax 0.017% = 17 (a sell), no brokerage:
        // 21.30 in all.
        "2.00", "0.10", "0.20", "17.00", "21.30", "No expenses"}},
  };
  for (const Case& c : cases) {
    ReportsWindow f;
    f.open();
    f.choose("optAllSheets");
    f.choose(c.option);
    f.ok();
    ASSERT_NE(frmReportViewer::find(c.kind), nullptr) << c.option;
    EXPECT_EQ(frmReportViewer::find(c.kind)->windowTitle().toStdString(), c.figures.front());
    const std::string text = f.printed(c.kind);
    EXPECT_NE(text.find(c.kind == ReportKind::Simulation ? "Page 1 of " : "Page 1 of 1"),
              std::string::npos)
        << c.option << "\n"
        << text;
    EXPECT_NE(text.find("Run : 15/01/2007 10:30:00"), std::string::npos) << c.option;
    for (const std::string& figure : c.figures) {
      EXPECT_NE(text.find(figure), std::string::npos) << c.option << ": " << figure << "\n" << text;
    }
    // The whole text of the report as its document lays it out.
    const std::string laidOut = f.t.folder.file(std::string(c.option) + ".txt");
    std::ofstream(laidOut, std::ios::binary)
        << frmReportViewer::find(c.kind)->document().plainText().toStdString();
    EXPECT_TRUE(test::MatchesGolden(laidOut, std::string("reports/") + c.option + ".txt"));
  }
}

// The lines of a laid-out report (one table cell a line) and the line `offset` lines after the
// first that reads `label`.
std::string lineAfter(const std::string& text, const std::string& label, std::size_t offset) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  lines.push_back(text.substr(from));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == label) return i + offset < lines.size() ? lines[i + offset] : "(past the end)";
  }
  return "(no " + label + ")";
}

// The sheet report and both summaries print each sheet's net balance as its window shows it,
// from the balance and the expenses its totals stored; the group and report totals add them.
TEST(frmReports, TheNetBalanceIsTheSheetWindowsBalanceLessItsExpenses) {
  ReportsWindow f;
  // NIFTYJAN's charges so far: 1800 on its futures, 21 on its options.
  f.setSheet("NIFTYJAN", "ExpFuture", 1800);
  f.setSheet("NIFTYJAN", "ExpOptions", 21);
  TotalsInputs in;
  in.LotSize = 50;
  const SheetTotals totals = RefreshSheetTotals(f.t.state, "NIFTYJAN", in);
  // Premium -(100 x 12.50 - 50 x 30) = 250, the call worth 1525, the put -1100, the future
  // whole((3512.25 - 3490) x 50) = 1112: a balance of 1787 less 1821 of expenses.
  ASSERT_EQ(totals.Balance, "1787");
  ASSERT_EQ(totals.ExpTotal, "1821");
  ASSERT_EQ(totals.NetBalance, "-34");

  // A cell: the line `offset` lines after the line `label`, and what it reads. The summaries' Net
  // Balance is their 14th column, 13 lines after a row's first cell.
  struct Cell {
    std::string label;
    std::size_t offset;
    std::string expected;
  };
  constexpr std::size_t kNet = 13;
  struct Case {
    const char* option;
    ReportKind kind;
    std::vector<Cell> cells;
  };
  const std::vector<Case> cases = {
      {"optSheetReport",
       ReportKind::SheetReport,
       {{"Sheet : NIFTYJAN", 2,
         "Future : 50.00 @ 3490.00    Equity : 0.00 @ 0.00    Balance : 1787.00    Expense : "
         "1821.00    Net Balance : -34.00"},
        {"Sheet : RELIANCEJAN", 2,
         "Future : 0.00 @ 0.00    Equity : 0.00 @ 0.00    Balance : -200.00    Expense : 0.00    "
         "Net Balance : -200.00"},
        {"Sheet : O'REILLYFEB", 2,
         "Future : 0.00 @ 0.00    Equity : 0.00 @ 0.00    Balance : 0.00    Expense : 0.00    "
         "Net Balance : 0.00"}}},
      {"optSheetSummaryOnePage",
       ReportKind::SheetSummaryOnePage,
       {{"NIFTYJAN", kNet, "-34.00"},
        {"RELIANCEJAN", kNet, "-200.00"},
        {"O'REILLYFEB", kNet, "0.00"},
        {"Total : ", kNet, "-234.00"}}},
      {"optSheetSummary",
       ReportKind::SheetSummary,
       {{"NIFTYJAN", kNet, "-34.00"},
        {"Group Total : ", kNet, "-34.00"},
        {"RELIANCEJAN", kNet, "-200.00"},
        // The RELIANCE group's total row: after the group's 16 headings and its one sheet's row.
        {"Symbol : RELIANCE", 1 + 16 + 16 + kNet, "-200.00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    f.open();
    f.choose("optAllSheets");
    f.choose(c.option);
    f.ok();
    frmReportViewer* viewer = frmReportViewer::find(c.kind);
    ASSERT_NE(viewer, nullptr);
    const std::string text = viewer->document().plainText().toStdString();
    for (const Cell& cell : c.cells) {
      EXPECT_EQ(lineAfter(text, cell.label, cell.offset), cell.expected) << cell.label << "\n"
                                                                         << text;
    }
    if (c.kind == ReportKind::SheetSummary) {
      // The grand total's Net Balance cell: its heading, then the sum over the three groups.
      EXPECT_NE(text.find("\nNet Balance\n-234.00\n"), std::string::npos) << text;
    }
    delete f.w.data();
  }
}

TEST(frmReports, AnOpenViewerIsBroughtForwardAndKeepsItsPrintout) {
  ReportsWindow f;
  f.open();
  f.choose("optAllSheets");
  f.choose("optSheetSummaryOnePage");
  f.ok();
  frmReportViewer* first = frmReportViewer::find(ReportKind::SheetSummaryOnePage);
  ASSERT_NE(first, nullptr);
  // 4321 occurs nowhere else in the data, so its presence in a printout tells whether that
  // printout was made before or after this change.
  f.setSheet("NIFTYJAN", "Market", 4321);
  f.ok();
  EXPECT_EQ(frmReportViewer::find(ReportKind::SheetSummaryOnePage), first);
  EXPECT_EQ(f.printed(ReportKind::SheetSummaryOnePage).find("4321.00"), std::string::npos);

  // Closed and chosen again: the data as prepared now.
  first->close();
  // Once the close has settled, the lookup no longer returns the viewer and the next OK has to
  // build another. The pointer in first must not be used after this.
  test::settle();
  EXPECT_EQ(frmReportViewer::find(ReportKind::SheetSummaryOnePage), nullptr);
  f.ok();
  EXPECT_NE(f.printed(ReportKind::SheetSummaryOnePage).find("4321.00"), std::string::npos);
}

TEST(frmReportViewer, TurnsPagesAndZooms) {
  ReportsWindow f;
  // Enough sheets to fill several pages of the group-wise summary.
  for (int i = 0; i < 40; ++i) {
    // A symbol of its own gives each sheet its own group in the summary, which makes the report
    // grow faster than one long group would.
    f.makeAnySheet("SYM" + std::to_string(i), "MAR", 3, "1000");
  }
  // Built without the dialog, with a default scope that takes in all sheets, as SYM39 in the PDF
  // shows. It is declared after the fixture and so destroyed before it; the fixture's destructor
  // deletes the viewers it finds and must not meet one on the stack.
  frmReportViewer viewer(f.ctx, ReportKind::SheetSummary, ReportScope{});
  const int pages = viewer.document().pageCount();
  ASSERT_GT(pages, 1);
  auto* label = viewer.findChild<QLabel*>("lblPage");
  EXPECT_EQ(label->text(), QString("Page 1 of %1").arg(pages));
  viewer.findChild<QPushButton*>("cmdNext")->click();
  // page() counts from 0 while the label counts from 1, so the second page is 1 here.
  EXPECT_EQ(viewer.page(), 1);
  viewer.findChild<QPushButton*>("cmdLast")->click();
  // arg replaces both %1 markers with the one value: with 3 pages the text is "Page 3 of 3".
  EXPECT_EQ(label->text(), QString("Page %1 of %1").arg(pages));
  EXPECT_FALSE(viewer.findChild<QPushButton*>("cmdNext")->isEnabled());
  viewer.findChild<QPushButton*>("cmdFirst")->click();
  EXPECT_EQ(viewer.page(), 0);
  EXPECT_FALSE(viewer.findChild<QPushButton*>("cmdPrevious")->isEnabled());

  viewer.setZoom(2.0);
  // The size is copied, because the next setZoom resizes the same label.
  const QSize big = viewer.findChild<QLabel*>("pageView")->size();
  viewer.setZoom(0.5);
  const QSize small = viewer.findChild<QLabel*>("pageView")->size();
  // From 0.5 to 2.0 is a factor of 4, which also multiplies the rounding of the small width. A
  // width of 297.5 shown as 298 would give 1192 against 1190, hence the tolerance of 4 pixels.
  EXPECT_NEAR(big.width(), 4 * small.width(), 4);

  // The PDF has every page, numbered.
  const std::string path = f.t.folder.file("long.pdf");
  ASSERT_TRUE(viewer.exportPdf(path));
  const std::string text = pdfText(path);
  EXPECT_NE(text.find(QString("Page %1 of %1").arg(pages).toStdString()), std::string::npos);
  EXPECT_NE(text.find("Symbol : SYM39"), std::string::npos);
}

// Export PDF ends saying where the file went; a file that could not be written says no such thing.
TEST(frmReportViewer, ExportPdfEndsWithWhereTheFileWent) {
  ReportsWindow f;
  frmReportViewer viewer(f.ctx, ReportKind::SheetSummaryOnePage, ReportScope{});
  std::string file;
  viewer.choosePdfFile = [&](const std::string&, const std::string&) -> std::optional<std::string> {
    return file;
  };
  struct Case {
    std::string chosen;
    std::string panel1;
  };
  const Case cases[] = {
      {f.t.folder.file("summary"), "Exported : " + f.t.folder.file("summary.pdf")},
      {f.t.folder.file("missing/summary.pdf"), "before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    f.t.app.setStatusText(1, "before");
    file = c.chosen;
    viewer.findChild<QPushButton*>("cmdExport")->click();
    EXPECT_EQ(f.t.app.status[1], c.panel1);
  }
  EXPECT_TRUE(std::filesystem::exists(f.t.folder.file("summary.pdf")));
}

TEST(frmReportViewer, APdfThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  ReportsWindow f;
  frmReportViewer viewer(f.ctx, ReportKind::SheetSummaryOnePage, ReportScope{});
  // The folder "missing" does not exist, so the file cannot be opened for writing.
  EXPECT_FALSE(viewer.exportPdf(f.t.folder.file("missing/report.pdf")));
  EXPECT_EQ(f.t.app.boxTexts(),
            (std::vector<std::string>{"Unable to write " + f.t.folder.file("missing/report.pdf")}));
  // Checking the folder covers the file too, and shows that the export does not create folders on
  // the way.
  EXPECT_FALSE(std::filesystem::exists(f.t.folder.file("missing")));
}

}  // namespace
}  // namespace quillon
