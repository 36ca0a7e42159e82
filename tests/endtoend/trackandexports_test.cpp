// The trader's day goes on: the trade track opened from a sheet window shows its columns at their
// widths at every View, widened where they would cut a trade's text, and deletes the listed trades
// straight after View, without a click into the list; the net position's export and a report's PDF
// end saying where the file went.
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <filesystem>

#include "frmnetposition.h"
#include "frmreports.h"
#include "frmreportviewer.h"
#include "frmtrack.h"
#include "gridhelpers.h"
#include "trackgridmodel.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

TEST_F(TraderDay, TheTradeTrackShowsItsWidthsAndDeletesStraightAfterView) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  app.boxes.clear();
  frmSheetList* nifty = activate("NIFTYJAN");
  ASSERT_NE(nifty, nullptr);
  action(nifty, "Track")->trigger();
  settle();
  auto* track = qobject_cast<frmTrack*>(launchers->openWindow(WindowId::Track));
  ASSERT_NE(track, nullptr);
  auto* grid = child<QTableView>(track, "FlexGridTrack");
  // Dated, F_O, Strike, Units, Traded, TradeNo, TradeNum and Timed in twips at the least, wide
  // enough for every trade's text, each date and time whole; the rest as the grid has them.
  const int twips[] = {1000, 500, 700, 1000, 1000, 1200, 1500, 2000};
  const int margins = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  const QFontMetrics metrics(grid->font());
  const auto widths = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int c = 0; c < 8; ++c) {
      EXPECT_GE(grid->columnWidth(c), twipsToPixelsX(twips[c], track)) << c;
      for (int r = 0; r < grid->model()->rowCount(); ++r) {
        const QString text = grid->model()->index(r, c).data().toString();
        EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(text) + 2 * margins + 1)
            << "column " << c << " cuts " << text.toStdString();
      }
    }
    EXPECT_EQ(grid->columnWidth(8), grid->horizontalHeader()->defaultSectionSize());
  };
  widths("at opening");
  ASSERT_EQ(listed(track), "D2005 D2004 D2003 D2002 D2001 0 0");

  // The file's two NIFTY futures trades: bought 65 at 3590 (D2005), sold 65 at 3600 (D2001).
  choose(child<QComboBox>(track, "comView"), "SELECTED");
  choose(child<QComboBox>(track, "comSelect"), "FUT");
  choose(child<QComboBox>(track, "comTrade"), "TRADE");
  child<QPushButton>(track, "cmdOK")->click();
  settle();
  widths("after View");
  ASSERT_EQ(listed(track), "D2005 D2001");
  EXPECT_EQ(grid->currentIndex().row(), 0);

  // View, Delete, OK, No: both go, with no click into the list first.
  app.answers = {MsgAnswer::OK, MsgAnswer::No};
  child<QPushButton>(track, "cmdDelete")->click();
  settle();
  EXPECT_EQ(app.boxTexts(), (std::vector<std::string>{
                                " Are U Sure", "Selected Record (Yes)\r\nViewed Records (No)"}));
  EXPECT_EQ(listed(track), "");
  // Their reversals leave the manual purchase of 130 at 3610:
  //   130 @ 3605 less 65 @ 3590: 468650 - 233350 = 235300 over 65: 65 @ 3620
  //   plus 65 @ 3600:            235300 + 234000 = 469300 over 130: 130 @ 3610
  //   charges                    80 - 233350 x .000043 (10.03) -> 70, then the sale's
  //                              234000 x .000213 (49.842) taken back: 70 - 49.84 -> 20
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 130);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Traded"), 3610);
  EXPECT_EQ(sheetValue("NIFTYJAN", "ExpFuture"), 20);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] IN (2001, 2005)"), 0);

  // Back to all trades: the widths hold again.
  choose(child<QComboBox>(track, "comView"), "ALL");
  child<QPushButton>(track, "cmdOK")->click();
  settle();
  widths("after the Delete");
  EXPECT_EQ(listed(track), "D2004 D2003 D2002 0 0");
  track->close();
  settle();
}

TEST_F(TraderDay, TheNetPositionExportAndAReportsPdfSayWhereTheyWent) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  app.boxes.clear();
  std::filesystem::create_directories(inst.outputsFolder);
  frmSheetList* nifty = activate("NIFTYJAN");
  action(nifty, "mnuNetPosition")->trigger();
  settle();
  auto* net = qobject_cast<frmNetPosition*>(launchers->openWindow(WindowId::NetPosition));
  ASSERT_NE(net, nullptr);
  net->chooseExportFile = [](const std::string& folder, const std::string& proposed) {
    return std::optional<std::string>(folder + "/" + proposed);
  };
  child<QPushButton>(net, "cmdExport")->click();
  settle();
  const std::string workbook = inst.outputsFolder + "/NetPosition_15012007.xlsx";
  EXPECT_TRUE(std::filesystem::exists(workbook));
  EXPECT_EQ(app.status[1], "Exported : " + workbook);
  net->close();
  settle();

  action(nifty, "mnuReport")->trigger();
  settle();
  auto* reports = qobject_cast<frmReports*>(launchers->openWindow(WindowId::Reports));
  ASSERT_NE(reports, nullptr);
  child<QRadioButton>(reports, "optOpenPosition")->setChecked(true);
  child<QPushButton>(reports, "Command1")->click();
  settle();
  frmReportViewer* viewer = frmReportViewer::find(ReportKind::OpenPosition);
  ASSERT_NE(viewer, nullptr);
  viewer->choosePdfFile = [](const std::string& folder, const std::string& proposed) {
    return std::optional<std::string>(folder + "/" + proposed);
  };
  child<QPushButton>(viewer, "cmdExport")->click();
  settle();
  const std::string pdf = inst.outputsFolder + "/OpenPosition_15012007.pdf";
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(app.status[1], "Exported : " + pdf);
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
  viewer->close();
  settle();
}

}  // namespace
}  // namespace quillon::endtoend
