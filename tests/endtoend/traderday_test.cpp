// A trader's day through the program's real windows on the offscreen platform: a fresh
// installation, the disclaimer and the first user, two new sheets, the typed market levels, days
// and volatilities, manual trades, a trade file, the totals worked out by hand, saving, quitting
// and starting again on the same folder.
//
// The day's clock stands at 15/01/2007 10:30:00 (a Monday). Both sheets expire on the last
// Thursday of January 2007, 25/01/2007: ten days ahead.
#include "traderday.h"

namespace quillon::endtoend {
namespace {

TEST_F(TraderDay, FromAFreshInstallationThroughTradesToTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());

  // Save, then quit without saving again.
  app.boxes.clear();
  frmSheetList* nifty = activate("NIFTYJAN");
  app.answers = {MsgAnswer::Yes};
  action(nifty, "Save")->trigger();
  settle();
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"Save All Sheets ?"});
  app.answers = {MsgAnswer::Yes, MsgAnswer::No};
  action(nifty, "mnuExit")->trigger();
  settle();
  EXPECT_EQ(app.boxTexts(),
            (std::vector<std::string>{"Save All Sheets ?", "Are U Sure?", "Save All Sheets ?"}));
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(test::readFile(inst.logPath).find(": Error "), std::string::npos)
      << test::readFile(inst.logPath);
  stopProgram();

  // The next start: the same user logs in, the working copies are rebuilt from what was saved,
  // and both windows show the same book.
  app.boxes.clear();
  roadPort.boxes.clear();
  finished.reset();
  startProgram();
  ASSERT_NO_FATAL_FAILURE(agree());
  ASSERT_NO_FATAL_FAILURE(logIn(false));
  EXPECT_EQ(roadPort.boxTexts(), std::vector<std::string>{});
  ASSERT_NE(sheet("NIFTYJAN"), nullptr);
  ASSERT_NE(sheet("RELIANCEJAN"), nullptr);
  EXPECT_EQ(state().registry.OpenSheetCount, 2);
  ASSERT_NO_FATAL_FAILURE(expectTheDaysBook());
  expectBoxes("NIFTYJAN", {{"txtToday", "15/01/2007"}});
  EXPECT_EQ(sheet("NIFTYJAN")->boxText("txtCallGainU"), niftyCallValue);
  EXPECT_EQ(sheet("NIFTYJAN")->boxText("txtPutGainU"), niftyPutValue);
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quillon::endtoend
