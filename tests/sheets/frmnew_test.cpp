/*
 * Drives the new-sheet window through its named child widgets, as a user would, and checks the
 * results in four places: the other boxes, the sheet tables, the calls recorded for the main
 * window, and the messages and log. A test builds a fresh fixture with its own database and a
 * fixed clock in January 2007, changes boxes, and then presses OK or a key. The expected dates and
 * row counts follow from that clock and from the defaults checked in the first test.
 */
#include "frmnew.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

#include "sheetstestsupport.h"

namespace quillon {
namespace {

using test::choose;
using test::scalar;
using test::textOf;

// Owns the window through a QPointer because the window can delete itself when closed: the pointer
// then turns null and the delete in the destructor does nothing. The destructor body runs before
// the base fixture is torn down, so the window goes before the database and context it was built
// on.
struct NewSheetWindow : test::DialogFixture {
  NewSheetWindow() : w(new frmNew(ctx)) {}
  ~NewSheetWindow() { delete w.data(); }

  template <typename T>
  T* box(const char* name) {
    // A misspelt or wrongly typed name ends the test with that name in the message instead of a
    // null dereference.
    T* found = w->findChild<T*>(name);
    if (!found) throw std::runtime_error(std::string("no box ") + name);
    return found;
  }
  QLineEdit* line(const char* name) { return box<QLineEdit>(name); }
  QComboBox* combo(const char* name) { return box<QComboBox>(name); }
  QString date() { return box<QDateEdit>("txtDate")->date().toString("dd/MM/yyyy"); }
  void typeSymbol(const QString& text) {
    QLineEdit* edit = combo("comSymbol")->lineEdit();
    // Without the selection the typed text would be added to the symbol already shown.
    edit->selectAll();
    test::typeInto(edit, text);
  }
  void ok() { box<QPushButton>("cmdOK")->click(); }
  int64_t rows(const std::string& table) {
    return scalar(t.db, "SELECT COUNT(*) FROM [" + table + "]");
  }

  QPointer<frmNew> w;
};

TEST(frmNew, OpensOnTheFirstSymbolAndThisMonthsExpiry) {
  NewSheetWindow f;
  EXPECT_EQ(f.w->windowTitle(), "Create New Sheet");
  QComboBox* symbols = f.combo("comSymbol");
  ASSERT_EQ(symbols->count(), 20);
  EXPECT_EQ(symbols->itemText(0), "AXISBANK");
  EXPECT_EQ(symbols->itemText(19), "TCS");
  EXPECT_EQ(symbols->currentText(), "AXISBANK");
  EXPECT_EQ(f.combo("comMonth")->currentText(), "JAN");
  EXPECT_EQ(f.combo("comMonth")->count(), 12);
  EXPECT_EQ(f.combo("comYear")->currentText(), "2007");
  // The last Thursday of the month: 25 January 2007, the next Thursday being 1 February.
  EXPECT_EQ(f.date(), "25/01/2007");
  EXPECT_EQ(f.box<QCalendarWidget>("calCalendar")->selectedDate(), QDate(2007, 1, 25));
  // The key is symbol plus month; the name adds the year.
  EXPECT_EQ(textOf(f.line("txtSymbol")), "AXISBANKJAN");
  EXPECT_EQ(textOf(f.line("txtName")), "AXISBANKJAN2007");
  EXPECT_EQ(textOf(f.line("txtMiddle")), "3500");
  EXPECT_EQ(textOf(f.line("txtUp")), "10");
  EXPECT_EQ(textOf(f.line("txtDown")), "10");
  EXPECT_EQ(textOf(f.line("txtPriceDiff")), "10");
  EXPECT_EQ(textOf(f.line("txtIntRate")), "10");
}

TEST(frmNew, TheYearListReachesPastTheCurrentYear) {
  for (int year : {2007, 2026}) {
    DateTime now = test::TestInstallation::fixedNow();
    now.date = Date{std::chrono::year{year}, std::chrono::month{3}, std::chrono::day{10}};
    NewSheetWindow f;
    f.t.clockNow = now;
    // The fixture built its window before the clock was changed, so that one opened on January
    // 2007. It is replaced by a window that reads the new date; the fixture's destructor deletes
    // the replacement.
    delete f.w.data();
    f.w = new frmNew(f.ctx);
    QComboBox* years = f.combo("comYear");
    EXPECT_EQ(years->itemText(0), "2004");
    EXPECT_EQ(years->currentText(), QString::number(year));
    EXPECT_GE(years->findText(QString::number(year + 1)), 0) << year;
    EXPECT_GE(years->findText(QString::number(year + frmNew::kYearsAhead)), 0) << year;
    EXPECT_EQ(f.combo("comMonth")->currentText(), "MAR");
    // Both are the last Thursday of March in their year.
    EXPECT_EQ(f.date(), year == 2007 ? "29/03/2007" : "26/03/2026");
  }
}

TEST(frmNew, MonthYearCalendarAndSymbolKeepTheBoxesInStep) {
  NewSheetWindow f;
  choose(f.combo("comMonth"), "FEB");
  EXPECT_EQ(f.date(), "22/02/2007");
  EXPECT_EQ(textOf(f.line("txtSymbol")), "AXISBANKFEB");
  EXPECT_EQ(textOf(f.line("txtName")), "AXISBANKFEB2007");

  choose(f.combo("comMonth"), "MAY");  // its last day is a Thursday
  EXPECT_EQ(f.date(), "31/05/2007");

  choose(f.combo("comYear"), "2008");
  // A new year recomputes the expiry for the month still chosen: the last Thursday of May 2008 is
  // the 29th.
  EXPECT_EQ(f.date(), "29/05/2008");
  EXPECT_EQ(textOf(f.line("txtName")), "AXISBANKMAY2008");

  // A day picked on the calendar becomes the expiry; the key keeps the chosen month.
  f.box<QCalendarWidget>("calCalendar")->setSelectedDate(QDate(2009, 6, 12));
  EXPECT_EQ(f.date(), "12/06/2009");
  // The year follows the picked day, 2008 becoming 2009, while MAY stays although the day is in
  // June.
  EXPECT_EQ(textOf(f.line("txtName")), "AXISBANKMAY2009");
  EXPECT_EQ(textOf(f.line("txtSymbol")), "AXISBANKMAY");

  // Typed symbols are upper-cased; an index has no interest rate by default.
  f.typeSymbol("banknifty");
  EXPECT_EQ(f.combo("comSymbol")->currentText(), "BANKNIFTY");
  // Nine is the length of BANKNIFTY: upper-casing leaves the cursor at the end, so further typing
  // carries on from there.
  EXPECT_EQ(f.combo("comSymbol")->lineEdit()->cursorPosition(), 9);
  EXPECT_EQ(textOf(f.line("txtSymbol")), "BANKNIFTYMAY");
  EXPECT_EQ(textOf(f.line("txtIntRate")), "0");
  choose(f.combo("comSymbol"), "RELIANCE");
  EXPECT_EQ(textOf(f.line("txtSymbol")), "RELIANCEMAY");
  // The default rate is set again on each of these symbol changes, so the index's 0 does not stick
  // to a share.
  EXPECT_EQ(textOf(f.line("txtIntRate")), "10");
}

// The window opens with the focus in the symbol box, which shows the first symbol: a symbol typed
// straight away replaces it rather than being added to it.
TEST(frmNew, ASymbolTypedAsTheWindowOpensReplacesTheFirstOne) {
  NewSheetWindow f;
  f.w->show();
  f.w->activateWindow();
  // Qt reports a focus widget only for an active window, and the keys below are sent to that
  // widget.
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.w));
  ASSERT_EQ(QApplication::focusWidget(), f.combo("comSymbol"));
  QTest::keyClicks(QApplication::focusWidget(), "NIFTY");
  EXPECT_EQ(f.combo("comSymbol")->currentText().toStdString(), "NIFTY");
  EXPECT_EQ(textOf(f.line("txtSymbol")), "NIFTYJAN");
}

TEST(frmNew, OkCreatesTheSheetListsItAndOpensItsWindow) {
  NewSheetWindow f;
  // Hosting the sheet list is what makes the OpenSheetWindow calls below follow the refresh.
  f.main.hostSheetList(f.ctx);
  f.typeSymbol("NIFTY");
  f.ok();
  EXPECT_TRUE(f.t.app.boxes.empty());
  EXPECT_EQ(f.main.calls,
            (std::vector<std::string>{"RefreshSheetList", "OpenSheetWindow NIFTYJAN"}));
  EXPECT_NE(f.t.logText().find("15/01/2007 10:30:00 : NEW SHEET CREATED : NIFTYJAN"),
            std::string::npos);
  for (const char* table : {"SheetList", "TempSheetList"}) {
    SQLite::Statement st(f.t.db.sql(),
                         std::string("SELECT Sheet, Expiry, Name, IntRate, Market, Symbol, ExpSort "
                                     "FROM [") +
                             table + "]");
    ASSERT_TRUE(st.executeStep()) << table;
    EXPECT_EQ(st.getColumn(0).getString(), "NIFTYJAN");
    EXPECT_EQ(st.getColumn(1).getString(), "25/01/2007");
    EXPECT_EQ(st.getColumn(2).getString(), "NIFTYJAN2007");
    // NIFTY is an index, so its rate defaults to 0 and not 10.
    EXPECT_EQ(st.getColumn(3).getDouble(), 0.0);
    EXPECT_EQ(st.getColumn(4).getDouble(), 3500.0);
    EXPECT_EQ(st.getColumn(5).getString(), "NIFTY");
    // The expiry as year, month, day, so that sorting the text sorts by date; the dd/mm/yyyy form
    // would not.
    EXPECT_EQ(st.getColumn(6).getString(), "20070125");
  }
  // Ten strikes below 3500, ten above and 3500 itself make 21, at two rows each.
  EXPECT_EQ(f.rows("Sheets"), 42);
  EXPECT_EQ(f.rows("TempSheets"), 42);

  // The window stays, keeps its boxes, and a second OK finds the key taken.
  ASSERT_TRUE(f.w);
  EXPECT_EQ(textOf(f.line("txtSymbol")), "NIFTYJAN");
  f.ok();
  EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{"Already Exist!NIFTYJAN"}));
  // Still the two calls of the first OK: a refused key neither refreshes the list nor opens a
  // window.
  EXPECT_EQ(f.main.calls.size(), 2u);

  // The next month is another sheet; the sheet list opens every listed sheet that has no window.
  choose(f.combo("comMonth"), "FEB");
  f.ok();
  EXPECT_EQ(scalar(f.t.db,
                   "SELECT COUNT(*) FROM [TempSheetList] WHERE Sheet = 'NIFTYFEB' AND "
                   "Expiry = '22/02/2007'"),
            1);
  // The calls are only recorded and no sheet window comes into being, so NIFTYJAN is asked for
  // again along with NIFTYFEB.
  EXPECT_EQ(f.main.calls, (std::vector<std::string>{"RefreshSheetList", "OpenSheetWindow NIFTYJAN",
                                                    "RefreshSheetList", "OpenSheetWindow NIFTYJAN",
                                                    "OpenSheetWindow NIFTYFEB"}));
}

TEST(frmNew, EachRefusalShowsItsMessageFocusesItsBoxAndWritesNothing) {
  // Each case spoils one box and leaves the others at defaults that OK accepts, so the message can
  // come only from that box.
  const struct {
    const char* boxName;
    const char* text;
    const char* message;
  } cases[] = {
      {"txtName", " ", "Name! Invalid"},
      {"txtMiddle", "-5", "Middle! Invalid"},
      {"txtUp", "0.4", "Up! Invalid"},
      {"txtDown", "many", "Down! Invalid"},
      {"txtPriceDiff", "0", "Price Diff! Invalid"},
      {"txtIntRate", "8%", "Interest Rate! Invalid"},
  };
  for (const auto& c : cases) {
    // A new window and database for each case keep an earlier bad value or message out of the next
    // one.
    NewSheetWindow f;
    f.w->show();
    f.w->activateWindow();
    test::settle();
    f.line(c.boxName)->setText(c.text);
    f.ok();
    test::settle();
    EXPECT_EQ(f.t.app.boxTexts(), (std::vector<std::string>{c.message}));
    EXPECT_EQ(QApplication::focusWidget(), f.line(c.boxName)) << c.message;
    EXPECT_EQ(f.rows("SheetList") + f.rows("TempSheetList") + f.rows("Sheets"), 0) << c.message;
    EXPECT_TRUE(f.main.calls.empty());
  }

  NewSheetWindow f;
  f.w->show();
  f.w->activateWindow();
  test::settle();
  // The symbol is checked apart from the table above because its box is a combo box, which line()
  // would not find.
  f.typeSymbol("NIFTI");
  f.ok();
  test::settle();
  EXPECT_EQ(f.t.app.boxTexts(),
            (std::vector<std::string>{"Symbol Not Found in ScriptMaster! Invalid"}));
  EXPECT_TRUE(f.combo("comSymbol")->hasFocus());
  EXPECT_EQ(f.rows("TempSheetList"), 0);
}

TEST(frmNew, AFailingStatementIsLoggedAndLeavesNoHalfSheet) {
  NewSheetWindow f;
  // With the defaults the strikes run from 3400 to 3600, so 3450 is neither an end nor the middle
  // and the insert fails partway through the sheet.
  f.t.db.exec(
      "CREATE TRIGGER fail_midway BEFORE INSERT ON [Sheets] WHEN NEW.Strike = 3450 "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
  f.ok();
  EXPECT_EQ(f.t.app.boxTexts(), std::vector<std::string>{"Error : Sheet Not Created"});
  EXPECT_TRUE(f.main.calls.empty());
  EXPECT_NE(f.t.logText().find("disk I/O error in NEWOKCLK"), std::string::npos) << f.t.logText();
  EXPECT_EQ(f.t.logText().find("NEW SHEET CREATED"), std::string::npos);
  // All four tables must be empty: rows written before the failing strike are undone too.
  EXPECT_EQ(f.rows("SheetList") + f.rows("TempSheetList") + f.rows("Sheets") + f.rows("TempSheets"),
            0);
}

TEST(frmNew, EnterRunsOkEscClosesAndBoxesSelectTheirText) {
  NewSheetWindow f;
  f.w->show();
  f.w->activateWindow();
  test::settle();
  f.line("txtMiddle")->setFocus();
  test::settle();
  // Taking the focus selects the whole text, so typing replaces the old value.
  EXPECT_EQ(f.line("txtMiddle")->selectedText(), "3500");
  test::pressKey(f.line("txtMiddle"), Qt::Key_Return);
  EXPECT_EQ(f.rows("TempSheetList"), 1);
  test::pressKey(f.line("txtMiddle"), Qt::Key_Escape);
  test::settle();
  // A null pointer shows that Esc destroyed the window and did not merely hide it.
  EXPECT_FALSE(f.w);
  EXPECT_GE(f.t.app.eventPumps, 1);
}

TEST(frmNew, EnterInTheCalendarRunsOk) {
  // Qt gives the main Return key and the keypad's Enter different codes, so both are tried.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    NewSheetWindow f;
    f.w->show();
    f.w->activateWindow();
    // The day grid inside the calendar is the widget that takes the focus and the keys, so the key
    // press must go there and not to the calendar itself.
    auto* days = f.box<QCalendarWidget>("calCalendar")->findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    days->setFocus();
    test::settle();
    test::pressKey(days, key);
    EXPECT_EQ(f.rows("TempSheetList"), 1) << key;
    // The calendar's own keys still move the day: the expiry stays as OK stored it.
    EXPECT_EQ(textOf(f.line("txtSymbol")), "AXISBANKJAN");
    EXPECT_EQ(f.date(), "25/01/2007");
  }
}

TEST(frmNew, AnEmptySymbolMasterIsLoggedAtLoad) {
  test::DialogFixture d;
  // The table is emptied before the window exists because loading happens as it is built;
  // NewSheetWindow would build it too early, so the plain fixture is used and the window deleted
  // by hand.
  d.t.db.exec("DELETE FROM [ScriptMaster]");
  QPointer<frmNew> w = new frmNew(d.ctx);
  EXPECT_NE(d.t.logText().find(" in NEWLOAD"), std::string::npos);
  delete w.data();
}

}  // namespace
}  // namespace quillon
