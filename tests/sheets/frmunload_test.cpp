/*
 * Checks the dialog that takes the trades of one date back out of the sheet. The fixture posts
 * three purchases whose quantities 40, 10 and 5 give a different total for every combination, so
 * future() alone tells which trades were unloaded. A test picks the kind with the radio buttons
 * and the date, clicks Unload, and reads the totals, the row count and the status texts.
 */
#include "frmunload.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "sheetstestsupport.h"
#include "tradeposting.h"

namespace quillon {
namespace {

using test::RecordingSheetWindow;
using test::scalar;

// NIFTYJAN with its window open and active; on 15/01/2007 a loaded purchase of 40 and a manual
// one of 10, on 12/01/2007 a manual purchase of 5, all at 1000.
struct UnloadWindow : test::DialogFixture {
  UnloadWindow() {
    makeSheet("NIFTY", "JAN", 1, "1000");
    nifty = std::make_unique<RecordingSheetWindow>(ctx, "NIFTYJAN");
    main.active = nifty.get();
    post(40, 7, "15/01/2007 10:00:00");
    post(10, 0, "15/01/2007 10:01:00");
    post(5, 0, "12/01/2007 10:02:00");
    w = new frmUnload(ctx);
    w->show();
  }
  ~UnloadWindow() { delete w.data(); }

  void post(int qty, int no, const char* timed) {
    // An exception stops the test at once, while a fatal assertion here would leave post() and let
    // the constructor go on with a trade missing.
    if (!ModifyFuture(t.state,
                      Posting{"NIFTYJAN", 0, "", qty, 1000, no, std::to_string(no), timed})) {
      throw std::runtime_error("not posted");
    }
  }
  template <typename T>
  T* get(const char* name) {
    return w->findChild<T*>(name);
  }
  // No WHERE clause is needed because the fixture makes a single sheet.
  int64_t future() { return scalar(t.db, "SELECT Future FROM TempSheetList"); }
  int64_t trades() { return scalar(t.db, "SELECT COUNT(*) FROM TempTrack"); }
  void unload() { get<QPushButton>("cmdUnload")->click(); }

  std::unique_ptr<RecordingSheetWindow> nifty;
  QPointer<frmUnload> w;
};

TEST(frmUnload, OpensOnBothAndTodayAndUnloadsEachKindOfTheDate) {
  UnloadWindow f;
  EXPECT_EQ(f.w->windowTitle(), "Unload");
  EXPECT_TRUE(f.get<QRadioButton>("optUnload2")->isChecked());
  EXPECT_EQ(f.get<QRadioButton>("optUnload0")->text(), "&Trades");
  EXPECT_EQ(f.get<QRadioButton>("optUnload1")->text(), "&Manual");
  EXPECT_TRUE(f.get<QCheckBox>("chkTodays")->isChecked());
  EXPECT_FALSE(f.get<QCheckBox>("chkSelected")->isChecked());
  EXPECT_EQ(f.get<QDateEdit>("txtDate")->date(), QDate(2007, 1, 15));
  EXPECT_TRUE(f.get<QPushButton>("cmdUnload")->isDefault());
  ASSERT_EQ(f.future(), 55);

  // The manual trades of the day: 55 - 10.
  f.get<QRadioButton>("optUnload1")->setChecked(true);
  f.unload();
  EXPECT_EQ(f.future(), 45);
  EXPECT_EQ(f.trades(), 2);
  // The same again finds none and says so.
  f.unload();
  // Three clicks make six refreshes in all, so this one, which finds nothing, still refreshes
  // twice.
  EXPECT_EQ(f.t.app.status[2], "Manual trade Doesnot exists : 15/01/2007");
  EXPECT_EQ(f.future(), 45);
  // Loaded trades: 45 - 40; the other day's manual trade stays.
  f.get<QRadioButton>("optUnload0")->setChecked(true);
  f.unload();
  EXPECT_EQ(f.future(), 5);
  EXPECT_EQ(f.trades(), 1);
  // A reversal row with number -1 must not be left behind by the unload.
  EXPECT_EQ(scalar(f.t.db, "SELECT COUNT(*) FROM TempTrack WHERE TradeNo = -1"), 0);
  EXPECT_TRUE(f.w->isVisible());
  // The unload refreshed the open windows, then the window refreshed the active one again.
  EXPECT_EQ(f.nifty->refreshes, 6);
  EXPECT_TRUE(f.t.app.boxes.empty());
}

TEST(frmUnload, BothUnloadsTheLoadedTradesFirstAndSaysWhatItFoundNone) {
  UnloadWindow f;
  f.get<QDateEdit>("txtDate")->setDate(QDate(2007, 1, 12));
  f.unload();
  // Nothing loaded on 12/01, then its manual trade of 5.
  EXPECT_EQ(f.future(), 50);
  // back() on an empty vector is undefined, hence the fatal check. The last message is about the
  // loaded trades, so the manual step after it found its trade and stayed silent.
  ASSERT_FALSE(f.t.app.statusHistory.empty());
  EXPECT_EQ(f.t.app.statusHistory.back(),
            (std::pair<int, std::string>{2, "Traded trade Doesnot exists : 12/01/2007"}));
  f.t.app.statusHistory.clear();
  f.unload();
  // With both kinds gone, the two messages come in the order of the work, loaded trades first.
  EXPECT_EQ(f.t.app.statusHistory, (std::vector<std::pair<int, std::string>>{
                                       {2, "Traded trade Doesnot exists : 12/01/2007"},
                                       {2, "Manual trade Doesnot exists : 12/01/2007"}}));
}

TEST(frmUnload, TheTwoBoxesAreAPairAndOnlyTodaysFilePutsTheDateBack) {
  UnloadWindow f;
  auto* todays = f.get<QCheckBox>("chkTodays");
  auto* selected = f.get<QCheckBox>("chkSelected");
  auto* date = f.get<QDateEdit>("txtDate");
  date->setDate(QDate(2007, 1, 12));
  EXPECT_TRUE(todays->isChecked());  // a date chosen under Todays File leaves it ticked
  selected->click();
  EXPECT_FALSE(todays->isChecked());
  EXPECT_EQ(date->date(), QDate(2007, 1, 12));
  // Going back to Todays File resets the date to 15/01, whichever of the two boxes is clicked,
  // while going to Selected keeps the date that was set.
  selected->click();
  EXPECT_TRUE(todays->isChecked());
  EXPECT_EQ(date->date(), QDate(2007, 1, 15));
  date->setDate(QDate(2007, 1, 10));
  todays->click();
  EXPECT_TRUE(selected->isChecked());
  EXPECT_EQ(date->date(), QDate(2007, 1, 10));
  todays->click();
  EXPECT_FALSE(selected->isChecked());
  EXPECT_EQ(date->date(), QDate(2007, 1, 15));
  EXPECT_TRUE(date->isEnabled());

  test::pressKey(f.w, Qt::Key_Escape);
  test::settle();
  EXPECT_TRUE(f.w.isNull());
}

}  // namespace
}  // namespace quillon
