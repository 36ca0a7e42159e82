// After the day: a charge rate changed in the charge-rate editor applies to the next trade, the
// workstation is locked and unlocked, and the settings editor switches the timers.
#include <QComboBox>
#include <QPushButton>
#include <filesystem>

#include "frmcharges.h"
#include "frmlockworkstation.h"
#include "frmsettings.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

TEST_F(TraderDay, ChargesLockAndSettingsAfterTheDay) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());

  // Futures transaction charges from 0.002 to 0.004 percent, through the sheet window's Charges.
  frmSheetList* nifty = activate("NIFTYJAN");
  ASSERT_NE(nifty, nullptr);
  app.boxes.clear();
  action(nifty, "Charges")->trigger();
  settle();
  auto* charges = qobject_cast<frmCharges*>(launchers->openWindow(WindowId::Charges));
  ASSERT_NE(charges, nullptr);
  EXPECT_EQ(charges->box("TC_F")->text(), "0.002");
  typeInto(charges->box("TC_F"), "0.004");
  child<QPushButton>(charges, "cmdUpdate")->click();
  settle();
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"Charges Updated Successfully"});
  charges->close();
  settle();

  // A manual purchase of 65 futures at 3600 now pays SD .00002 + TC .00004 + IPF .000001 +
  // TOC .000002 = .000063 of 234000 = 14.742; the futures charges go from 80 to 94.742, kept
  // as the whole number 95.
  nifty = activate("NIFTYJAN");
  nifty->txtMarket->setFocus();
  pressKey(nifty->txtMarket, Qt::Key_F2);
  settle();
  ASSERT_NO_FATAL_FAILURE(enterManual("", "65", "3600"));
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 195);
  EXPECT_EQ(nifty->boxText("txtExpFuture"), "95");

  // Ctrl+W locks: the main window takes no input and the timed load opens nothing over the lock.
  app.boxes.clear();
  nifty = activate("NIFTYJAN");
  pressKey(nifty->txtMarket, Qt::Key_W, Qt::ControlModifier);
  settle();
  auto* lock = qobject_cast<frmLockWorkstation*>(launchers->openWindow(WindowId::Lock));
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->isVisible());
  EXPECT_FALSE(mdi->isEnabled());
  // Online, a tick would book today's file, whose bad buy/sell code shows "Not valid.".
  std::filesystem::copy_file(kTradeFile, state().varSettingPath1 + "/0115TRD.TXT");
  nifty->chkOnline->setChecked(true);
  mdi->tmrOnlineLoad().start(60000);
  mdi->tmrOnlineLoad_Timer();
  settle();
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
  mdi->tmrOnlineLoad().stop();
  nifty->chkOnline->setChecked(false);
  EXPECT_FALSE(lock->close());
  typeInto(lock->txtPassword, "wrong");
  lock->cmdOK->click();
  settle();
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"Invalid User/Password, try again!"});
  EXPECT_FALSE(mdi->isEnabled());
  typeInto(lock->txtPassword, kPassword);
  lock->cmdOK->click();
  settle();
  EXPECT_TRUE(mdi->isEnabled());
  EXPECT_EQ(launchers->openWindow(WindowId::Lock), nullptr);

  // The settings editor turns the timed trade load on every 3 seconds and the price feed on
  // every 2, then both off again.
  app.boxes.clear();
  nifty = activate("NIFTYJAN");
  action(nifty, "mnuSettings")->trigger();
  settle();
  auto* settings = qobject_cast<frmSettings*>(launchers->openWindow(WindowId::Settings));
  ASSERT_NE(settings, nullptr);
  settings->comOnline[1]->setCurrentText("YES");
  settings->comDelay[1]->setCurrentText("3");
  settings->comOnline[0]->setCurrentText("YES");
  settings->comDelay[0]->setCurrentText("2");
  child<QPushButton>(settings, "cmdUpdate")->click();
  settle();
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"Settings Updated Successfully"});
  EXPECT_TRUE(mdi->tmrOnlineLoad().isActive());
  EXPECT_EQ(mdi->tmrOnlineLoad().interval(), 3000);
  EXPECT_TRUE(mdi->tmrOnlinePrice().isActive());
  EXPECT_EQ(mdi->tmrOnlinePrice().interval(), 2000);
  settings->comOnline[1]->setCurrentText("NO");
  settings->comOnline[0]->setCurrentText("NO");
  child<QPushButton>(settings, "cmdUpdate")->click();
  settle();
  EXPECT_FALSE(mdi->tmrOnlineLoad().isActive());
  EXPECT_FALSE(mdi->tmrOnlinePrice().isActive());
  settings->close();
  settle();
  EXPECT_EQ(test::readFile(inst.logPath).find(": Error "), std::string::npos)
      << test::readFile(inst.logPath);
}

}  // namespace
}  // namespace quillon::endtoend
