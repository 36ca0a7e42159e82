// The trader's day goes on: a SPAN margin run through a sheet window's "&Span File" with the
// stand-in calculator, then on the expiry day a later NIFTY sheet and the expiry square-off
// through the "Auto Square Off" window.
#include <QListWidget>
#include <filesystem>
#include <fstream>

#include "frmautosquareoff.h"
#include "spanfiles.h"
#include "spanrun.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

TEST_F(TraderDay, SpanRunAndExpirySquareOff) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  app.boxes.clear();

  // The program places the stand-in as spanit when the installation has none.
  ASSERT_TRUE(PlaceSpanCalculator(inst.home, QUILLON_SPANCALC));
  // NIFTY at 3600 with a scan range of 360 and the options at expiry (their values are
  // intrinsic), RELIANCE at 1300 with a range of 130.
  std::filesystem::create_directories(folder.file("risk files"));
  const std::string spn = folder.file("risk files/nsccl.20070115.s.spn");
  std::ofstream(spn) << "CC,NIFTY,3600,360,20,4,10\nFUT,NIFTY,200701,3600\nOPT,NIFTY,200701,0\n"
                        "CC,RELIANCE,1300,130,30,6,5\n";
  auto* span = qobject_cast<SpanRun*>(launchers->command(CommandId::SpanLoad));
  ASSERT_NE(span, nullptr);
  span->chooseParameterFile = [&spn](const std::string&) { return spn; };

  frmSheetList* reliance = activate("RELIANCEJAN");
  action(reliance, "mnuSpanLoad")->trigger();
  settle();
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
  EXPECT_EQ(app.status[1], "SPAN Finished");
  // NIFTYJAN: long 130 futures, long 65 calls and short 65 puts on 3600, all worth 0 now. A fall
  // of d loses 130 d on the futures and 65 d on the short puts: 195 x 360 = 70200 (the extreme
  // fall counts 195 x 720 x 0.35 = 49140); no net option value.
  // RELIANCEJAN: 100 shares; a fall of 130 loses 13000.
  expectBoxes("NIFTYJAN", {{"txtInitMargin", "70200"}});
  expectBoxes("RELIANCEJAN", {{"txtInitMargin", "13000"}});
  EXPECT_EQ(sheetValue("NIFTYJAN", "SPAN Margin"), 70200);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "SPAN Margin"), 13000);
  for (const char* name : {"nsccl.20070115.pos", "nsccl.20070115.oun", "CalSpan.txt"}) {
    EXPECT_FALSE(std::filesystem::exists(inst.home + "/" + name)) << name;
  }

  // The expiry day, 25/01/2007: a February NIFTY sheet with 100 futures bought at 3650.
  now.date = Date{std::chrono::year{2007}, std::chrono::month{1}, std::chrono::day{25}};
  now.hour = 15;
  action(activate("NIFTYJAN"), "New")->trigger();
  settle();
  auto* newSheet = qobject_cast<frmNew*>(launchers->openWindow(WindowId::New));
  ASSERT_NE(newSheet, nullptr);
  typeInto(child<QComboBox>(newSheet, "comSymbol")->lineEdit(), "nifty");
  auto* month = child<QComboBox>(newSheet, "comMonth");
  ASSERT_NE(month, nullptr);
  month->setCurrentIndex(1);
  emit month->activated(1);  // as a click on FEB
  settle();
  EXPECT_EQ(child<QDateEdit>(newSheet, "txtDate")->date(), QDate(2007, 2, 22));
  EXPECT_EQ(text(child<QLineEdit>(newSheet, "txtSymbol")), "NIFTYFEB");
  typeInto(child<QLineEdit>(newSheet, "txtMiddle"), "3650");
  typeInto(child<QLineEdit>(newSheet, "txtUp"), "2");
  typeInto(child<QLineEdit>(newSheet, "txtDown"), "2");
  typeInto(child<QLineEdit>(newSheet, "txtPriceDiff"), "50");
  child<QPushButton>(newSheet, "cmdOK")->click();
  settle();
  newSheet->close();
  settle();
  ASSERT_NE(sheet("NIFTYFEB"), nullptr);
  frmSheetList* feb = activate("NIFTYFEB");
  feb->txtMarket->setFocus();
  pressKey(feb->txtMarket, Qt::Key_F2);
  settle();
  ASSERT_NO_FATAL_FAILURE(enterManual("", "100", "3650"));
  ASSERT_EQ(sheetValue("NIFTYFEB", "Future"), 100);
  const double febCharges = sheetValue("NIFTYFEB", "ExpFuture");
  EXPECT_GT(febCharges, 0);
  manual()->close();
  settle();
  app.boxes.clear();

  // The exchange's settlement prices of the day, where the window proposes them (the program's
  // start makes the exports folder).
  std::filesystem::create_directories(inst.outputsFolder);
  std::ofstream(inst.outputsFolder + "/fo25JAN2007bhav.csv")
      << "INSTRUMENT,SYMBOL,EXPIRY_DT,STRIKE_PR,OPTION_TYP,OPEN,HIGH,LOW,CLOSE,SETTLE_PR\n"
      << "FUTIDX,NIFTY,25-Jan-2007,0,XX,3600,3640,3590,3630,3630\n"
      << "FUTIDX,NIFTY,22-Feb-2007,0,XX,3650,3710,3640,3702,3700\n";

  // No command opens the window; the launchers do.
  ASSERT_TRUE(launchers->show(WindowId::AutoSquareOff));
  auto* square = qobject_cast<frmAutoSquareOff*>(launchers->openWindow(WindowId::AutoSquareOff));
  ASSERT_NE(square, nullptr);
  EXPECT_TRUE(square->isVisible());
  EXPECT_EQ(square->txtBhavcopyPath->text(), "Text1");
  square->DTPicker1->setDate(QDate(2007, 1, 25));
  settle();
  EXPECT_EQ(square->comExpirySheet->currentText(), "NIFTYJAN");
  ASSERT_EQ(square->lstSheets->count(), 1);
  EXPECT_EQ(square->lstSheets->item(0)->text(), "NIFTYFEB");
  EXPECT_EQ(square->txtBhavcopyPath->text().toStdString(),
            inst.outputsFolder + "/fo25JAN2007bhav.csv");
  if (const char* png = std::getenv("QUILLON_SQUAREOFF_SCREENSHOT")) square->grab().save(png);
  const double janCharges = sheetValue("NIFTYJAN", "ExpFuture");
  app.answers = {MsgAnswer::Yes};
  square->cmdSquareOff->click();
  settle();
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"Are you Sure ?"});

  // NIFTYFEB holds its 100 at the settlement price 3700. NIFTYJAN takes them on at 3650 and
  // gives them back at 3700, folding the gain of 100 x 50 into its 130 at 3605, each average
  // stored with four decimals: (130 x 3605 + 100 x 3650) / 230 = 3624.565217 -> 3624.5652, then
  // (230 x 3624.5652 - 100 x 3700) / 130 = 463649.996 / 130 = 3566.538430 -> 3566.5384.
  EXPECT_EQ(sheetValue("NIFTYFEB", "Future"), 100);
  EXPECT_EQ(sheetValue("NIFTYFEB", "Traded"), 3700);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 130);
  EXPECT_NEAR(sheetValue("NIFTYJAN", "Traded"), 3566.5384, 1e-9);
  EXPECT_EQ(sheetValue("NIFTYJAN", "ExpFuture"), janCharges + febCharges);
  EXPECT_EQ(sheetValue("NIFTYFEB", "ExpFuture"), 0);
  // Both windows show it.
  expectBoxes("NIFTYJAN", {{"txtFutureTraded", "3566.54"}});
  expectBoxes("NIFTYFEB", {{"txtFutureTraded", "3700.00"}});
  EXPECT_EQ(test::readFile(inst.logPath).find(": Error "), std::string::npos)
      << test::readFile(inst.logPath);
}

}  // namespace
}  // namespace quillon::endtoend
