// The trader's day goes on: a loaded futures trade deleted in the trade track, then the day's
// manual trades unloaded, with the positions and charges worked out by hand after each (the
// rates and the day's book are those of traderday.cpp).
#include <QTableView>

#include "frmatonce.h"
#include "frmtrack.h"
#include "frmunload.h"
#include "trackgridmodel.h"
#include "tradefolderlists.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

// Saves a picture of a window into the folder QUILLON_WINDOW_SCREENSHOTS names, when it is set.
void picture(QWidget* w, const char* name) {
  const char* folder = std::getenv("QUILLON_WINDOW_SCREENSHOTS");
  if (!folder || !*folder) return;
  settle();
  EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(folder) + "/" + name));
}

TEST_F(TraderDay, ATradeDeletedInTheTradeTrackAndTheDaysManualTradesUnloaded) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  app.boxes.clear();

  // The trade track from the NIFTY window: its seven trades, newest trade number first.
  frmSheetList* nifty = activate("NIFTYJAN");
  ASSERT_NE(nifty, nullptr);
  action(nifty, "Track")->trigger();
  settle();
  auto* track = qobject_cast<frmTrack*>(launchers->openWindow(WindowId::Track));
  ASSERT_NE(track, nullptr);
  ASSERT_TRUE(track->isVisible());
  EXPECT_EQ(child<QComboBox>(track, "comSheet")->currentText(), "NIFTYJAN");
  EXPECT_EQ(listed(track), "D2005 D2004 D2003 D2002 D2001 0 0");
  choose(child<QComboBox>(track, "comView"), "SELECTED");
  choose(child<QComboBox>(track, "comSelect"), "FUT");
  choose(child<QComboBox>(track, "comTrade"), "TRADE");
  child<QPushButton>(track, "cmdOK")->click();
  EXPECT_EQ(listed(track), "D2005 D2001");
  picture(track, "i14-track.png");
  // Track again brings the same window forward with its choices and list.
  action(activate("NIFTYJAN"), "Track")->trigger();
  settle();
  ASSERT_EQ(launchers->openWindow(WindowId::Track), track);
  EXPECT_EQ(child<QComboBox>(track, "comSelect")->currentText(), "FUT");
  EXPECT_EQ(listed(track), "D2005 D2001");

  // Delete the file's purchase of 65 at 3590 (Yes: the current row).
  auto* grid = child<QTableView>(track, "FlexGridTrack");
  grid->setCurrentIndex(grid->model()->index(0, 0));
  app.answers = {MsgAnswer::OK, MsgAnswer::Yes};
  child<QPushButton>(track, "cmdDelete")->click();
  settle();
  EXPECT_EQ(app.boxTexts(), (std::vector<std::string>{
                                " Are U Sure", "Selected Record (Yes)\r\nViewed Records (No)"}));
  EXPECT_EQ(listed(track), "D2001");
  // Its reversal, a sale of 65 at 3590:
  //   position     130 x 3605 - 65 x 3590 = 235300 over 65 units: 65 @ 3620
  //   charges      its 233350 x .000043 = 10.03405 taken back: 80 - 10.03 -> 70
  //   futures      unrealised (3600 - 3620) x 65                              -1300
  //   balance      -422 - 1300 + 812 + 0                                       -910
  //   charges      70 + 0 + 88                                                  158
  //   net balance  -910 - 158                                                 -1068
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 65);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Traded"), 3620);
  EXPECT_EQ(sheetValue("NIFTYJAN", "ExpFuture"), 70);
  EXPECT_EQ(sheetValue("NIFTYJAN", "ExpOptions"), 88);
  expectBoxes("NIFTYJAN", {{"txtFuture", "65"},
                           {"txtFutureTraded", "3620.00"},
                           {"txtFutureGainU", "-1300"},
                           {"txtBalance", "-910"},
                           {"txtExpFuture", "70"},
                           {"txtExpTotal", "158"},
                           {"txtNetBalance", "-1068"}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [Sheet] = ?", "NIFTYJAN"), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] IN (2005, -1)"), 0);
  track->close();
  settle();

  // The day's manual trades unloaded from the RELIANCE window.
  app.boxes.clear();
  frmSheetList* reliance = activate("RELIANCEJAN");
  ASSERT_NE(reliance, nullptr);
  action(reliance, "mnuUnload")->trigger();
  settle();
  auto* unload = qobject_cast<frmUnload*>(launchers->openWindow(WindowId::Unload));
  ASSERT_NE(unload, nullptr);
  ASSERT_TRUE(unload->isVisible());
  EXPECT_EQ(child<QDateEdit>(unload, "txtDate")->date(), QDate(2007, 1, 15));
  child<QRadioButton>(unload, "optUnload1")->setChecked(true);
  child<QPushButton>(unload, "cmdUnload")->click();
  settle();
  EXPECT_TRUE(unload->isVisible());
  picture(unload, "i14-unload.png");
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
  // NIFTYJAN, the reversals of the manual purchases:
  //   futures      -130 at 3610: 65 x 3620 - 469300 = -234000 over -65: -65 @ 3600
  //                its 469300 x .000043 = 20.1799 taken back: 70 - 20.18 -> 50
  //   CE 3600      -65 at 55: flat at 0; its 3575 x .000532 = 1.9019 back: 88 - 1.90 -> 86
  //   premium      -(-65 x 48.5) = 3152.5, whole (half to even)                3152
  //   futures      unrealised (3600 - 3600) x -65                                 0
  //   charges      50 + 0 + 86                                                  136
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), -65);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Traded"), 3600);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "CE", "Units"), 0);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "CE", "Traded"), 0);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "PE", "Units"), -65);
  EXPECT_EQ(sheetValue("NIFTYJAN", "ExpFuture"), 50);
  EXPECT_EQ(sheetValue("NIFTYJAN", "ExpOptions"), 86);
  expectBoxes("NIFTYJAN", {{"txtFuture", "-65"},
                           {"txtFutureTraded", "3600.00"},
                           {"txtFutureGainU", "0"},
                           {"txtPremiumGain", "3152"},
                           {"txtCallLong", "0"},
                           {"txtExpFuture", "50"},
                           {"txtExpOption", "86"},
                           {"txtExpTotal", "136"}});
  // RELIANCEJAN at 1310:
  //   equity       -200 at 1302.25: 129450 - 260450 = -131000 over -100: -100 @ 1310
  //                its 260450 x .00016 = 41.672 taken back: 89 - 41.67 -> 47
  //   futures      +500 at 1305 (undoing a sale): 500 x 1305 - 3500 = 649000 over 500:
  //                500 @ 1298; its 652500 x .000213 = 138.9825 back: 167 - 138.98 -> 28
  //   futures      unrealised (1310 - 1298) x 500                              6000
  //   equity       unrealised (1310 - 1310) x -100                                0
  //   balance      6000 + 0 - 1800                                             4200
  //   charges      28 + 47 + 125                                                200
  //   net balance  4200 - 200                                                  4000
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Future"), 500);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Traded"), 1298);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Equity"), -100);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "ETraded"), 1310);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "ExpFuture"), 28);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "ExpEquity"), 47);
  expectBoxes("RELIANCEJAN", {{"txtFuture", "500"},
                              {"txtFutureTraded", "1298.00"},
                              {"txtEquity", "-100"},
                              {"txtEquityTraded", "1310.00"},
                              {"txtFutureGainU", "6000"},
                              {"txtEquityGainU", "0"},
                              {"txtBalance", "4200"},
                              {"txtExpFuture", "28"},
                              {"txtExpEquity", "47"},
                              {"txtExpTotal", "200"},
                              {"txtNetBalance", "4000"}});
  // The book keeps the file's trades only, and no reversal rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] = 0"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] = -1"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack]"), 8);

  // Unloading the same kind again finds nothing and says so.
  child<QPushButton>(unload, "cmdUnload")->click();
  settle();
  EXPECT_EQ(app.status[2], "Manual trade Doesnot exists : 15/01/2007");
  unload->close();
  settle();

  // Load At Once opens the bulk import on the installation's derivatives trade folder.
  action(activate("NIFTYJAN"), "mnuLoadAtOnce")->trigger();
  settle();
  auto* atonce = qobject_cast<frmAtonce*>(launchers->openWindow(WindowId::AtOnce));
  ASSERT_NE(atonce, nullptr);
  EXPECT_TRUE(atonce->isVisible());
  EXPECT_EQ(atonce->lists().folder(), inst.home + "/Trades/NSED");
  picture(atonce, "i14-atonce.png");
  atonce->close();
  settle();
  EXPECT_EQ(test::readFile(inst.logPath).find(": Error "), std::string::npos)
      << test::readFile(inst.logPath);
}

}  // namespace
}  // namespace quillon::endtoend
