/*
 * Tests the dialog for entering a trade by hand, from its text boxes to the rows it writes. OK
 * checks the boxes, posts to the active sheet and then refreshes that sheet's window, while a
 * wrong box stops it before either step. Equity is the exception, as it goes to the first sheet of
 * the symbol whichever of its sheets is active. The later tests cover presets, closing on loss of
 * focus, and the full path from a sheet window's command through a launcher to the dialog and back
 * into the sheet's totals.
 */
#include "frmmanual.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "sheetstestsupport.h"

namespace quillon {
namespace {

using test::RecordingSheetWindow;
using test::scalar;
using test::textOf;
using Instrument = ManualPreset::Instrument;

struct ManualWindow : test::DialogFixture {
  ManualWindow() {
    makeSheet("NIFTY", "JAN", 1);
    makeSheet("RELIANCE", "JAN", 1, "1400");
    makeSheet("RELIANCE", "FEB", 2, "1400");
    // Each sheet gets its own recording window, so a test can tell which one was refreshed. They
    // are created before the dialog, and the active one can be changed while it is open.
    nifty = std::make_unique<RecordingSheetWindow>(ctx, "NIFTYJAN");
    relianceJan = std::make_unique<RecordingSheetWindow>(ctx, "RELIANCEJAN");
    relianceFeb = std::make_unique<RecordingSheetWindow>(ctx, "RELIANCEFEB");
    main.active = nifty.get();
    w = new frmManual(ctx);
  }
  ~ManualWindow() { delete w.data(); }

  QLineEdit* line(const char* name) { return w->findChild<QLineEdit*>(name); }
  QRadioButton* opt(const char* name) { return w->findChild<QRadioButton*>(name); }
  // Fills the boxes as a user would and clicks OK. A null instrument leaves the radio buttons as
  // they are. The strike can be set even while its box is disabled, because setText works on a
  // disabled QLineEdit.
  void enter(const char* instrument, const QString& qty, const QString& price,
             const QString& strike = "0") {
    if (instrument) opt(instrument)->setChecked(true);
    line("txtStrike")->setText(strike);
    line("txtQuantity")->setText(qty);
    line("txtPrice")->setText(price);
    w->findChild<QPushButton*>("cmdOK")->click();
  }
  int64_t trades() { return scalar(t.db, "SELECT COUNT(*) FROM [TempTrack]"); }

  std::unique_ptr<RecordingSheetWindow> nifty, relianceJan, relianceFeb;
  QPointer<frmManual> w;
};

TEST(frmManual, AFuturesSaleIsPostedAsAManualTradeAndTheSheetRefreshed) {
  ManualWindow f;
  EXPECT_EQ(f.w->windowTitle(), "Manual Trade");
  f.enter("optFuture", "-50", "3510");
  EXPECT_TRUE(f.t.app.boxes.empty());
  SQLite::Statement sheet(f.t.db.sql(),
                          "SELECT Future, Traded, ExpFuture FROM TempSheetList WHERE Sheet = "
                          "'NIFTYJAN'");
  ASSERT_TRUE(sheet.executeStep());
  EXPECT_EQ(sheet.getColumn(0).getInt(), -50);
  EXPECT_DOUBLE_EQ(sheet.getColumn(1).getDouble(), 3510);
  // 50 x 3510 at the futures rates with the sale's transaction tax: 175500 x 0.000213 = 37.38.
  EXPECT_EQ(sheet.getColumn(2).getInt(), 37);

  SQLite::Statement trade(f.t.db.sql(), "SELECT * FROM TempTrack");
  ASSERT_TRUE(trade.executeStep());
  // Date and time come from the fixture's fixed clock, not from the machine, so they can be
  // compared as exact text.
  EXPECT_EQ(trade.getColumn("Dated").getString(), "15/01/2007");
  EXPECT_EQ(trade.getColumn("F_O").getString(), "FUT");
  EXPECT_EQ(trade.getColumn("Strike").getDouble(), 0);
  EXPECT_EQ(trade.getColumn("Units").getInt(), -50);
  EXPECT_DOUBLE_EQ(trade.getColumn("Traded").getDouble(), 3510);
  // A trade entered by hand has no exchange number, so it is stored as 0 in the number column and
  // "0" in the text column.
  EXPECT_EQ(trade.getColumn("TradeNo").getInt(), 0);
  EXPECT_EQ(trade.getColumn("TradeNum").getString(), "0");
  EXPECT_EQ(trade.getColumn("Timed").getString(), "15/01/2007 10:30:00");
  EXPECT_EQ(trade.getColumn("DatedSort").getInt(), 20070115);
  EXPECT_EQ(trade.getColumn("Sheet").getString(), "NIFTYJAN");
  // A second step finds no row, which proves that the sale was recorded once.
  EXPECT_FALSE(trade.executeStep());

  EXPECT_EQ(f.nifty->refreshes, 1);
  // The first two flags are set for this futures trade. The third stays false here and turns true
  // when an option is posted.
  EXPECT_EQ(f.nifty->flagsAtRefresh, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(f.relianceJan->refreshes, 0);
  ASSERT_TRUE(f.w);  // it stays open for the next trade
  EXPECT_EQ(textOf(f.line("txtQuantity")), "-50");
}

TEST(frmManual, QuantitiesRoundHalvesToEven) {
  const struct {
    const char* qty;
    int units;
  } cases[] = {{"2.5", 2}, {"3.5", 4}, {"0", 0}, {" -7 ", -7}};
  // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4, where plain rounding up
  // would give 3 and 4. Blanks around a number are ignored.
  for (const auto& c : cases) {
    // A new installation for each case, because the Units query below has no filter and must find
    // a single trade.
    ManualWindow f;
    f.enter("optFuture", c.qty, "3500");
    EXPECT_EQ(scalar(f.t.db, "SELECT Future FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"), c.units)
        << c.qty;
    EXPECT_EQ(scalar(f.t.db, "SELECT Units FROM TempTrack"), c.units) << c.qty;
    EXPECT_EQ(f.trades(), 1) << c.qty;  // a trade of 0 units is still recorded
  }
}

TEST(frmManual, WrongBoxesPostNothingAndRefreshNothing) {
  const struct {
    const char* instrument;
    const char* qty;
    const char* price;
    const char* strike;
    const char* message;
  } cases[] = {
      {"optFuture", "ten", "3500", "0", "Wrong Quantity"},
      {"optFuture", "", "3500", "0", "Wrong Quantity"},
      {"optFuture", "1e12", "3500", "0", "Wrong Quantity"},
      {"optCall", "5", "12,5", "3500", "Wrong Price"},
      {"optCall", "5", "12.5", "0", "Wrong Strike"},
      {"optPut", "5", "12.5", "-100", "Wrong Strike"},
      {"optPut", "5", "12.5", "x", "Wrong Strike"},
  };
  // The table covers text, an empty box, a quantity beyond the 32-bit range (1e12), a comma used
  // as decimal point, and option strikes that are zero, negative or no number. Each case stops at
  // one message.
  for (const auto& c : cases) {
    ManualWindow f;
    f.enter(c.instrument, c.qty, c.price, c.strike);
    EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(f.trades(), 0) << c.message;
    EXPECT_EQ(f.nifty->refreshes, 0) << c.message;
    ASSERT_TRUE(f.w);
    // The wrong entry stays in the box, so the user can correct it instead of typing it again.
    EXPECT_EQ(textOf(f.line("txtQuantity")), c.qty);
  }
}

TEST(frmManual, AnOptionOnAMissingStrikeAddsTheStrikeAndMarksTheOptionsChanged) {
  ManualWindow f;
  f.enter("optCall", "10", "12.5", "3555");
  EXPECT_TRUE(f.t.app.boxes.empty());
  // 3555 lies between two strikes of the sheet's step of 10, so it has to be created. It comes as
  // a pair, and the put starts at 0 units.
  EXPECT_EQ(scalar(f.t.db, "SELECT COUNT(*) FROM TempSheets WHERE Strike = 3555"), 2);
  EXPECT_EQ(scalar(f.t.db, "SELECT Units FROM TempSheets WHERE Strike = 3555 AND C_P = 'CE'"), 10);
  EXPECT_EQ(scalar(f.t.db, "SELECT Units FROM TempSheets WHERE Strike = 3555 AND C_P = 'PE'"), 0);
  EXPECT_EQ(scalar(f.t.db, "SELECT COUNT(*) FROM TempTrack WHERE F_O = 'CE' AND Strike = 3555"), 1);
  EXPECT_EQ(f.nifty->flagsAtRefresh, (std::vector<bool>{true, true, true}));

  // Strike 3500 already exists, so this sale changes the units of its put and needs no new strike.
  f.enter("optPut", "-4", "20", "3500");
  EXPECT_EQ(scalar(f.t.db, "SELECT Units FROM TempSheets WHERE Strike = 3500 AND C_P = 'PE'"), -4);
  EXPECT_EQ(f.nifty->refreshes, 2);
}

TEST(frmManual, EquityGoesToTheSymbolsFirstSheetAndNeverToAnIndex) {
  ManualWindow f;
  // NIFTY is an index and has no equity to hold, so the posting fails even though all the boxes
  // are valid.
  f.enter("optEquity", "100", "3500");
  EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{"Error : Manual Equity"}));
  EXPECT_EQ(f.trades(), 0);
  EXPECT_EQ(f.nifty->refreshes, 1);  // refreshed all the same

  // The trade is entered from the February window but booked on the January sheet, the first of
  // the symbol. The window refreshed is still the active one.
  f.main.active = f.relianceFeb.get();
  f.enter("optEquity", "100", "1390.5");
  // Still the one box from the refused index trade, so the second posting raised none.
  EXPECT_EQ(f.t.app.boxes.size(), 1u);
  EXPECT_EQ(scalar(f.t.db, "SELECT Equity FROM TempSheetList WHERE Sheet = 'RELIANCEJAN'"), 100);
  EXPECT_EQ(scalar(f.t.db, "SELECT Equity FROM TempSheetList WHERE Sheet = 'RELIANCEFEB'"), 0);
  EXPECT_EQ(scalar(f.t.db,
                   "SELECT COUNT(*) FROM TempTrack WHERE Sheet = 'RELIANCEJAN' AND "
                   "F_O = 'EQ'"),
            1);
  EXPECT_EQ(f.relianceFeb->refreshes, 1);
}

TEST(frmManual, WithoutAnInstrumentOnlyTheSheetIsRefreshed) {
  ManualWindow f;
  // With no radio button checked, OK posts nothing and also skips the check of the strike box, so
  // "abc" brings no message.
  f.enter(nullptr, "5", "3500", "abc");
  EXPECT_TRUE(f.t.app.boxes.empty());
  EXPECT_EQ(f.trades(), 0);
  EXPECT_EQ(f.nifty->refreshes, 1);

  // The strike box is not read for a futures trade, whatever it holds.
  f.enter("optFuture", "5", "3500", "abc");
  EXPECT_TRUE(f.t.app.boxes.empty());
  EXPECT_EQ(f.trades(), 1);
}

TEST(frmManual, AFailedPostingIsAnnouncedAndWithoutASheetWindowItIsOnlyLogged) {
  ManualWindow f;
  // The January sheet is still in the database, but without its window the equity posting fails.
  // It does not fall back on the active February sheet.
  f.relianceJan.reset();  // the equity sheet's window is closed
  f.main.active = f.relianceFeb.get();
  f.enter("optEquity", "10", "1400");
  EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{"Error : Manual Equity"}));
  EXPECT_EQ(f.trades(), 0);

  f.main.active = nullptr;
  f.enter("optFuture", "10", "1400");
  // The count has not moved, so the missing active window went to the log without a message.
  EXPECT_EQ(f.t.app.boxes.size(), 1u);
  EXPECT_EQ(f.trades(), 0);
  EXPECT_NE(f.t.logText().find(" in MANUALOKCLK"), std::string::npos);
}

TEST(frmManual, PresetsChooseTheInstrumentFillTheGivenBoxesAndFocusTheQuantity) {
  ManualWindow f;
  // The window has to be shown and active before focusWidget() can report one of its boxes.
  f.w->show();
  f.w->activateWindow();
  test::settle();
  EXPECT_FALSE(f.opt("optFuture")->isChecked() || f.opt("optEquity")->isChecked() ||
               f.opt("optCall")->isChecked() || f.opt("optPut")->isChecked());
  // The fields are instrument, strike, quantity and price, in that order.
  f.w->preset({Instrument::Put, "3450", "-2", "14.5"});
  test::settle();
  EXPECT_TRUE(f.opt("optPut")->isChecked());
  EXPECT_TRUE(f.line("txtStrike")->isEnabled());
  EXPECT_EQ(textOf(f.line("txtStrike")), "3450");
  EXPECT_EQ(QApplication::focusWidget(), f.line("txtQuantity"));
  // The preset quantity is selected as a whole, so the first key typed replaces it.
  EXPECT_EQ(f.line("txtQuantity")->selectedText(), "-2");

  f.w->preset({Instrument::Future, "", "75", "3512.4"});
  EXPECT_TRUE(f.opt("optFuture")->isChecked());
  EXPECT_FALSE(f.opt("optPut")->isChecked());
  EXPECT_FALSE(f.line("txtStrike")->isEnabled());
  // An empty field of a preset leaves its box alone, so the strike of the put is still there,
  // though disabled for a future.
  EXPECT_EQ(textOf(f.line("txtStrike")), "3450");
  EXPECT_EQ(textOf(f.line("txtQuantity")), "75");

  f.w->preset({Instrument::Equity, "", "", "3500"});
  EXPECT_TRUE(f.opt("optEquity")->isChecked());
  EXPECT_EQ(textOf(f.line("txtQuantity")), "75");
  EXPECT_EQ(textOf(f.line("txtPrice")), "3500");

  // Enter posts from the quantity box.
  test::pressKey(f.line("txtQuantity"), Qt::Key_Return);
  EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{"Error : Manual Equity"}));
}

// An application port whose message boxes are windows that take the focus while shown.
class FocusTakingAppPort : public test::RecordingAppPort {
 public:
  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                   const std::string& title) override {
    // A real window is needed here, since the plain recording port takes no focus and could not
    // show whether the dialog mistakes its own message for another window.
    QWidget box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    box.activateWindow();
    test::settle();
    // Taken while the box is still open. Without this the test could pass merely because the box
    // never became active.
    shownWhileActive = QApplication::activeWindow() == &box;
    box.close();
    test::settle();
    return RecordingAppPort::MsgBox(text, buttons, icon, title);
  }
  bool shownWhileActive = false;
};

TEST(frmManual, ClosesWhenAnotherWindowTakesTheFocusButNotForItsOwnMessages) {
  FocusTakingAppPort port;
  test::DialogFixture d;
  // A second application state on the fixture's database, log and folder, with the focus-taking
  // port in place of the fixture's own. The dialog has to be built on the context made from it.
  AppState state(d.t.db, d.t.log, port, d.t.folder.path(), [&d] { return d.t.clockNow; });
  test::FakeMainWindow main;
  ShellContext ctx{state, d.launchers, main};
  RecordingSheetWindow sheet(ctx, "NIFTYJAN");
  main.active = &sheet;

  QPointer<frmManual> w = new frmManual(ctx);
  w->show();
  w->activateWindow();
  test::settle();
  ASSERT_TRUE(w->isActiveWindow());
  // A wrong quantity is the quickest way to make the dialog show a message of its own.
  w->findChild<QLineEdit*>("txtQuantity")->setText("abc");
  w->findChild<QPushButton*>("cmdOK")->click();
  test::settle();
  ASSERT_EQ(port.boxTexts(), (std::vector<std::string>{"Wrong Quantity"}));
  EXPECT_TRUE(port.shownWhileActive);
  ASSERT_TRUE(w) << "its own message box closed it";
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isActiveWindow());

  QWidget other;
  other.show();
  other.activateWindow();
  test::settle();
  // The QPointer turns null when the dialog is destroyed, so this shows more than a hidden window.
  EXPECT_FALSE(w);
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// Opens the manual trade dialog for the sheet window's commands, the way the application does.
class ManualLaunchers : public WindowLaunchers {
 public:
  bool show(WindowId) override { return false; }
  // Reuses the dialog while it is open. As it can close itself when it loses the focus, the
  // QPointer tells whether a new one is needed. The preset comes last, on a window already shown,
  // because it moves the focus to the quantity box.
  bool showManual(const ManualPreset& preset) override {
    if (!dialog) dialog = new frmManual(*ctx);
    dialog->show();
    dialog->activateWindow();
    dialog->preset(preset);
    return true;
  }
  // Set after construction, because the context itself needs a reference to the launchers. It must
  // be set before the first showManual.
  ShellContext* ctx = nullptr;
  QPointer<frmManual> dialog;
};

TEST(frmManual, TradesEnteredFromASheetWindowShowInItsTotals) {
  test::DialogFixture d;
  d.makeSheet("NIFTY", "JAN", 1);
  // Gives the sheet a market price, days to expiry and volatilities, the inputs from which an
  // option is valued.
  d.t.db.exec(
      "UPDATE TempSheetList SET Market = 3500, Days = 10, CallIV = 20, PutIV = 22 WHERE Sheet = "
      "'NIFTYJAN'");
  ManualLaunchers launchers;
  ShellContext ctx{d.t.state, launchers, d.main};
  launchers.ctx = &ctx;
  frmSheetList sheet(ctx);
  const int slot = d.t.state.registry.AllocateSheetWindowSlot();
  // The window is registered under its slot before Load, which is given the same slot number.
  d.t.state.registry.setWindow(slot, &sheet);
  sheet.Load("NIFTYJAN", slot);
  sheet.show();
  d.main.active = &sheet;

  sheet.Future_Click();
  ASSERT_TRUE(launchers.dialog);
  frmManual& w = *launchers.dialog;
  EXPECT_TRUE(w.findChild<QRadioButton*>("optFuture")->isChecked());
  // The sheet's market price arrives through the preset. It is replaced below by the price
  // actually traded.
  EXPECT_EQ(w.findChild<QLineEdit*>("txtPrice")->text(), "3500");
  w.findChild<QLineEdit*>("txtQuantity")->setText("-50");
  w.findChild<QLineEdit*>("txtPrice")->setText("3510");
  w.findChild<QPushButton*>("cmdOK")->click();
  // The open sheet window shows the new position with no further call from the test, so the
  // dialog's refresh reached it.
  EXPECT_EQ(sheet.boxText("txtFuture"), "-50");
  EXPECT_EQ(d.t.app.boxTexts(), std::vector<std::string>{});

  sheet.Option_Click();
  EXPECT_TRUE(w.findChild<QRadioButton*>("optCall")->isChecked());
  w.findChild<QLineEdit*>("txtStrike")->setText("3500");
  w.findChild<QLineEdit*>("txtQuantity")->setText("100");
  w.findChild<QLineEdit*>("txtPrice")->setText("90");
  w.findChild<QPushButton*>("cmdOK")->click();
  EXPECT_EQ(scalar(d.t.db,
                   "SELECT Units FROM TempSheets WHERE Sheet = 'NIFTYJAN' AND Strike = "
                   "3500 AND C_P = 'CE'"),
            100);
  // The call is valued at once (Delta is kept per hundred units).
  SQLite::Statement row(d.t.db.sql(),
                        "SELECT Price, Delta, DVal FROM TempSheets WHERE Sheet = 'NIFTYJAN' AND "
                        "Strike = 3500 AND C_P = 'CE'");
  ASSERT_TRUE(row.executeStep());
  EXPECT_GT(row.getColumn(0).getDouble(), 0);
  // DVal is units x Delta / 100. With 100 units it equals Delta itself, to within the rounding
  // allowed here.
  EXPECT_NEAR(row.getColumn(2).getDouble(), 100 * row.getColumn(1).getDouble() / 100, 0.01);
  EXPECT_EQ(sheet.boxText("txtCallLong"), "100");
  // Both flags are down again, so the refresh that the trade asked for has been carried out.
  EXPECT_FALSE(sheet.boolRefreshTempSheet || sheet.boolRefreshMainForm);
  d.t.state.EXITAPPFLAG = true;
  // The launcher's QPointer does not own the dialog, so the test deletes it while the context it
  // refers to still exists.
  delete launchers.dialog.data();
}

}  // namespace
}  // namespace quillon
