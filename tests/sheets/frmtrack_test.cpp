#include "frmtrack.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QClipboard>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <memory>

#include "gridhelpers.h"
#include "sheetstestsupport.h"
#include "trackgridmodel.h"
#include "tradeposting.h"

namespace quillon {
namespace {

using test::choose;
using test::RecordingSheetWindow;

// NIFTYJAN and RELIANCEJAN (January 2007) and TCSFEB, in that order of the sheet list, with the
// windows of the first two open; NIFTYJAN's is the active one.
struct TrackWindow : test::DialogFixture {
  // Tests rely on the list order: TCSFEB at index 2, and NIFTYJAN first as the fallback.
  // main.active borrows the pointer that nifty owns.
  TrackWindow() {
    makeSheet("NIFTY", "JAN", 1, "2400");
    makeSheet("RELIANCE", "JAN", 1, "1300");
    makeSheet("TCS", "FEB", 2, "800");
    nifty = std::make_unique<RecordingSheetWindow>(ctx, "NIFTYJAN");
    nifty->txtSymbol->setText("NIFTYJAN");
    reliance = std::make_unique<RecordingSheetWindow>(ctx, "RELIANCEJAN");
    reliance->txtSymbol->setText("RELIANCEJAN");
    main.active = nifty.get();
    t.state.rates = ChargeRates{};
    t.state.rates.varChgBROK_F = 0.0005;
  }
  // Runs before the members are destroyed, so the dialog goes while the sheet windows still exist.
  // A dialog that has closed and deleted itself leaves the QPointer null, and deleting null does
  // nothing.
  ~TrackWindow() { delete w.data(); }

  // A trade row written as posting writes one; its TradeNum is its label.
  void trade(const char* label, const char* dated, const char* fo, double strike, int tradeNo,
             const char* sheet = "NIFTYJAN", int units = 10) {
    // Eleven columns take nine bound values: the traded price is fixed at 100 and Units_CF at 0,
    // so from the fifth bind on the parameter number is no longer the column number. The sheet
    // totals are not touched, unlike a posting through ModifyFuture.
    SQLite::Statement q(t.db.sql(),
                        "INSERT INTO [TempTrack] VALUES (?, ?, ?, ?, 100, ?, ?, ?, ?, 0, ?)");
    q.bind(1, dated);
    q.bind(2, fo);
    q.bind(3, strike);
    q.bind(4, units);
    q.bind(5, tradeNo);
    q.bind(6, label);
    q.bind(7, std::string(dated) + " 10:00:00");
    q.bind(8, DateSortKey(dated));
    // Text in day/month/year form does not sort by date, so the row also carries a number such as
    // 20070115 for 15/01/2007.
    q.bind(9, sheet);
    q.exec();
  }

  // Overwrites w, so a test that opens the dialog again has to delete the earlier one first.
  // Trades and the active window must be in place before the call because the dialog lists the
  // trades as it opens.
  void open() {
    w = new frmTrack(ctx);
    w->show();
    test::settle();
  }
  template <typename T>
  T* get(const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  QComboBox* combo(const char* name) { return get<QComboBox>(name); }
  QTableView* grid() { return get<QTableView>("FlexGridTrack"); }
  void view() { get<QPushButton>("cmdOK")->click(); }
  void del() { get<QPushButton>("cmdDelete")->click(); }
  QString count() { return get<QLabel>("lblCount")->text(); }

  // The labels of the listed trades, in list order.
  std::string listed() {
    std::string s;
    TrackGridModel& m = w->model();
    for (int r = 0; r < m.rowCount(); ++r) {
      s += (s.empty() ? "" : " ") + m.text(r, 6).toStdString();
    }
    return s;
  }
  void current(int row) { grid()->setCurrentIndex(grid()->model()->index(row, 0)); }

  std::unique_ptr<RecordingSheetWindow> nifty, reliance;
  QPointer<frmTrack> w;
};

// Opens a new dialog for each of four active windows. The key is matched without regard to case or
// surrounding blanks, and with no active sheet or an unknown key the first sheet is chosen.
TEST(frmTrack, OpensOnTheActiveSheetWithEveryFilterAtAllAndItsTradesListed) {
  TrackWindow f;
  f.trade("r1", "15/01/2007", "FUT", 0, 5, "RELIANCEJAN");
  f.trade("r2", "12/01/2007", "FUT", 0, 6, "RELIANCEJAN");
  struct Case {
    const char* activeKey;  // nullptr: the active child is no sheet window
    const char* chosen;
    const char* list;
  };
  const Case cases[] = {
      {" reliancejan  ", "RELIANCEJAN", "r1 r2"},
      {"TCSFEB", "TCSFEB", ""},
      {nullptr, "NIFTYJAN", ""},
      {"INFYJAN", "NIFTYJAN", ""},  // no such sheet: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.activeKey ? c.activeKey : "none");
    RecordingSheetWindow active(f.ctx, c.activeKey ? c.activeKey : "");
    f.main.active = c.activeKey ? &active : nullptr;
    f.open();
    EXPECT_EQ(f.w->windowTitle(), "Trade Track");
    ASSERT_EQ(f.combo("comSheet")->count(), 3);
    EXPECT_EQ(f.combo("comSheet")->itemText(2), "TCSFEB");
    EXPECT_EQ(f.combo("comSheet")->currentText(), c.chosen);
    for (const char* name : {"comView", "comSelect", "comDated", "comStrike", "comTrade"}) {
      EXPECT_EQ(f.combo(name)->currentText(), "ALL") << name;
    }
    for (const char* name : {"comSelect", "comDated", "comStrike", "comTrade"}) {
      EXPECT_FALSE(f.combo(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(f.get<QLineEdit>("txtStrike")->isEnabled());
    EXPECT_EQ(f.get<QLineEdit>("txtStrike")->text(), "2400");
    EXPECT_EQ(f.get<QDateEdit>("txtDate")->date(), QDate(2007, 1, 15));
    EXPECT_EQ(f.listed(), c.list);
    const bool any = *c.list != '\0';
    EXPECT_EQ(f.count(), any ? "2" : "0");
    EXPECT_EQ(f.get<QPushButton>("cmdDelete")->isEnabled(), any);
    if (!any) {
      EXPECT_EQ(f.t.app.status[1], "Record Not Found!");
    }
    // The dialog goes here, before the local active window does at the end of the pass and before
    // open() overwrites w. The QPointer then reads null, so the fixture's destructor has nothing
    // left to delete.
    delete f.w.data();
  }
}

TEST(frmTrack, ChoicesEnableTheBoxesTheyGovern) {
  TrackWindow f;
  f.open();
  // Each step: the box, the entry, then the enabled state of comSelect, comDated, comStrike,
  // txtStrike and comTrade that follows.
  struct Step {
    const char* box;
    const char* entry;
    const char* enabled;
  };
  // The steps run on one dialog and build on each other. CE and PE enable both strike boxes, ALL
  // disables both, and OPT and EQ disable comStrike but leave txtStrike enabled here; comStrike
  // itself switches txtStrike. Turning comView to SELECTED enables all five even when comStrike
  // stands at ALL, as the last step shows.
  const Step steps[] = {
      {"comView", "SELECTED", "11111"}, {"comSelect", "ALL", "11001"},
      {"comSelect", "CE", "11111"},     {"comStrike", "ALL", "11101"},
      {"comSelect", "FUT", "11101"},    {"comStrike", "STRIKE", "11111"},
      {"comSelect", "OPT", "11011"},    {"comSelect", "EQ", "11011"},
      {"comSelect", "PE", "11111"},     {"comView", "ALL", "00000"},
      {"comStrike", "ALL", "00000"},    {"comView", "SELECTED", "11111"},
  };
  for (const Step& s : steps) {
    choose(f.combo(s.box), s.entry);
    const std::string state = {f.combo("comSelect")->isEnabled() ? '1' : '0',
                               f.combo("comDated")->isEnabled() ? '1' : '0',
                               f.combo("comStrike")->isEnabled() ? '1' : '0',
                               f.get<QLineEdit>("txtStrike")->isEnabled() ? '1' : '0',
                               f.combo("comTrade")->isEnabled() ? '1' : '0'};
    EXPECT_EQ(state, s.enabled) << s.box << " " << s.entry;
  }
  EXPECT_TRUE(f.combo("comSheet")->isEnabled());
  EXPECT_TRUE(f.get<QDateEdit>("txtDate")->isEnabled());
}

// The fixture book of NIFTYJAN, labelled by trade number text; newest date first, then the
// highest trade number:
//   15/01: c CE 2400 (102), a FUT (101), b FUT manual (0), k PE 2400 reversal (-1)
//   12/01: h EQ (202), f PE 2400 (201), g CE 2400 manual (0)
//   10/01: n CE 2400 (302), m PE 2500 (301), e CE 2500 manual (0)
// and x, a futures trade of RELIANCEJAN on 15/01, which no choice lists.
TEST(frmTrack, TheQueryRuleOverAllFortyEightChoices) {
  TrackWindow f;
  f.trade("c", "15/01/2007", "CE", 2400, 102);
  f.trade("a", "15/01/2007", "FUT", 0, 101);
  f.trade("b", "15/01/2007", "FUT", 0, 0);
  // Trade number -1 counts as TRADE: MANUAL takes number 0 and TRADE takes the rest, so k appears
  // under TRADE and not under MANUAL.
  f.trade("k", "15/01/2007", "PE", 2400, -1);
  f.trade("h", "12/01/2007", "EQ", 0, 202);
  f.trade("f", "12/01/2007", "PE", 2400, 201);
  f.trade("g", "12/01/2007", "CE", 2400, 0);
  f.trade("n", "10/01/2007", "CE", 2400, 302);
  f.trade("m", "10/01/2007", "PE", 2500, 301);
  f.trade("e", "10/01/2007", "CE", 2500, 0);
  // With number 103 on the newest date, x would head the list if the query lost its sheet
  // condition.
  f.trade("x", "15/01/2007", "FUT", 0, 103, "RELIANCEJAN");
  f.open();
  EXPECT_EQ(f.listed(), "c a b k h f g n m e");

  struct Case {
    const char* select;
    const char* dated;   // "ALL", or "DATED" (15/01/2007)
    const char* strike;  // "ALL", or "STRIKE" (2400); only with CE and PE
    const char* trade;
    const char* list;
  };
  // The 48 rows are 4 kinds without a strike choice (ALL, FUT, EQ, OPT) x 2 dates x 3 trade
  // choices = 24, plus CE and PE x 2 dates x 2 strikes x 3 trade choices = 24. For example, CE
  // with STRIKE drops e at 2500 and leaves c g n.
  const Case cases[] = {
      {"ALL", "ALL", "ALL", "ALL", "c a b k h f g n m e"},
      {"ALL", "ALL", "ALL", "MANUAL", "b g e"},
      {"ALL", "ALL", "ALL", "TRADE", "c a k h f n m"},
      {"ALL", "DATED", "ALL", "ALL", "c a b k"},
      {"ALL", "DATED", "ALL", "MANUAL", "b"},
      {"ALL", "DATED", "ALL", "TRADE", "c a k"},
      {"FUT", "ALL", "ALL", "ALL", "a b"},
      {"FUT", "ALL", "ALL", "MANUAL", "b"},
      {"FUT", "ALL", "ALL", "TRADE", "a"},
      {"FUT", "DATED", "ALL", "ALL", "a b"},
      {"FUT", "DATED", "ALL", "MANUAL", "b"},
      {"FUT", "DATED", "ALL", "TRADE", "a"},
      {"EQ", "ALL", "ALL", "ALL", "h"},
      {"EQ", "ALL", "ALL", "MANUAL", ""},
      {"EQ", "ALL", "ALL", "TRADE", "h"},
      {"EQ", "DATED", "ALL", "ALL", ""},
      {"EQ", "DATED", "ALL", "MANUAL", ""},
      {"EQ", "DATED", "ALL", "TRADE", ""},
      {"OPT", "ALL", "ALL", "ALL", "c k f g n m e"},
      {"OPT", "ALL", "ALL", "MANUAL", "g e"},
      {"OPT", "ALL", "ALL", "TRADE", "c k f n m"},
      {"OPT", "DATED", "ALL", "ALL", "c k"},
      {"OPT", "DATED", "ALL", "MANUAL", ""},
      {"OPT", "DATED", "ALL", "TRADE", "c k"},
      {"CE", "ALL", "ALL", "ALL", "c g n e"},
      {"CE", "ALL", "ALL", "MANUAL", "g e"},
      {"CE", "ALL", "ALL", "TRADE", "c n"},
      {"CE", "DATED", "ALL", "ALL", "c"},
      {"CE", "DATED", "ALL", "MANUAL", ""},
      {"CE", "DATED", "ALL", "TRADE", "c"},
      {"CE", "ALL", "STRIKE", "ALL", "c g n"},
      {"CE", "ALL", "STRIKE", "MANUAL", "g"},
      {"CE", "ALL", "STRIKE", "TRADE", "c n"},
      {"CE", "DATED", "STRIKE", "ALL", "c"},
      {"CE", "DATED", "STRIKE", "MANUAL", ""},
      {"CE", "DATED", "STRIKE", "TRADE", "c"},
      {"PE", "ALL", "ALL", "ALL", "k f m"},
      {"PE", "ALL", "ALL", "MANUAL", ""},
      {"PE", "ALL", "ALL", "TRADE", "k f m"},
      {"PE", "DATED", "ALL", "ALL", "k"},
      {"PE", "DATED", "ALL", "MANUAL", ""},
      {"PE", "DATED", "ALL", "TRADE", "k"},
      {"PE", "ALL", "STRIKE", "ALL", "k f"},
      {"PE", "ALL", "STRIKE", "MANUAL", ""},
      {"PE", "ALL", "STRIKE", "TRADE", "k f"},
      {"PE", "DATED", "STRIKE", "ALL", "k"},
      {"PE", "DATED", "STRIKE", "MANUAL", ""},
      {"PE", "DATED", "STRIKE", "TRADE", "k"},
  };
  ASSERT_EQ(std::size(cases), 48u);
  choose(f.combo("comView"), "SELECTED");
  f.get<QLineEdit>("txtStrike")->setText("2400");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.select) + " " + c.dated + " " + c.strike + " " + c.trade);
    // A date with no trade at all first, so that a choice that ignores the date shows it.
    f.get<QDateEdit>("txtDate")->setDate(QDate(2007, 1, 15));
    choose(f.combo("comSelect"), c.select);
    choose(f.combo("comDated"), c.dated);
    choose(f.combo("comStrike"), c.strike);
    choose(f.combo("comTrade"), c.trade);
    // Drops the status text left by an earlier case, so a "Record Not Found!" seen below comes
    // from this View.
    f.t.app.status.erase(1);
    f.view();
    EXPECT_EQ(f.listed(), c.list);
    const bool any = *c.list != '\0';
    EXPECT_EQ(f.get<QPushButton>("cmdDelete")->isEnabled(), any);
    if (any) {
      // Labels are one letter with one blank between them, so n labels take 2n - 1 characters: "c
      // a b k" has 7, and (7 + 1) / 2 = 4.
      EXPECT_EQ(f.count().toStdString(), std::to_string((std::string(c.list).size() + 1) / 2));
      EXPECT_EQ(f.t.app.status.count(1), 0u);
    } else {
      EXPECT_EQ(f.count(), "0");
      EXPECT_EQ(f.t.app.status[1], "Record Not Found!");
    }
  }
  // "ALL" ignores every choice made under "SELECTED".
  choose(f.combo("comView"), "ALL");
  f.view();
  EXPECT_EQ(f.listed(), "c a b k h f g n m e");
  // The strike box's number is compared as a number: 2400.00 is 2400.
  choose(f.combo("comView"), "SELECTED");
  choose(f.combo("comTrade"), "ALL");
  choose(f.combo("comDated"), "ALL");
  // comSelect and comStrike still hold PE and STRIKE from the last case, so of k, f and m the
  // strike 2400 keeps k and f. The leading blank must be tolerated as well.
  f.get<QLineEdit>("txtStrike")->setText(" 2400.00");
  f.view();
  EXPECT_EQ(f.listed(), "k f");
}

// Covers two failures with different results: a strike that cannot be read stops View before the
// query and keeps the old list, while a query that fails empties the list. In both cases View can
// be used again.
TEST(frmTrack, AStrikeThatIsNoNumberAndAFailingQueryLeaveTheWindowUsable) {
  TrackWindow f;
  f.trade("a", "15/01/2007", "FUT", 0, 101);
  f.open();
  choose(f.combo("comView"), "SELECTED");
  choose(f.combo("comSelect"), "CE");
  choose(f.combo("comStrike"), "STRIKE");
  f.get<QLineEdit>("txtStrike")->setText("24OO");
  f.view();
  EXPECT_EQ(f.t.app.boxTexts(), std::vector<std::string>{"Invalid Strike"});
  EXPECT_EQ(f.listed(), "a");  // no query ran: the list stays
  EXPECT_TRUE(f.get<QPushButton>("cmdOK")->isEnabled());

  choose(f.combo("comView"), "ALL");
  // Renaming the table makes the query fail without losing the rows, so the list can come back
  // once the name is restored.
  f.t.db.exec("ALTER TABLE [TempTrack] RENAME TO [Away]");
  f.view();
  EXPECT_EQ(f.t.app.status[1].rfind("Trade Track : ", 0), 0u) << f.t.app.status[1];
  EXPECT_NE(f.t.logText().find("TRACKVIEW"), std::string::npos);
  EXPECT_EQ(f.listed(), "");
  EXPECT_EQ(f.count(), "0");
  EXPECT_FALSE(f.get<QPushButton>("cmdDelete")->isEnabled());
  EXPECT_TRUE(f.get<QPushButton>("cmdOK")->isEnabled());
  f.t.db.exec("ALTER TABLE [Away] RENAME TO [TempTrack]");
  f.view();
  EXPECT_EQ(f.listed(), "a");
}

// Shows that a delete is a reversal: quantity and charge both go back to 0 and the trade row goes
// too, instead of the row alone being removed.
TEST(frmTrack, DeletingABoughtFutureReversesItAndTakesItOffTheList) {
  TrackWindow f;
  // Bought 50 at 1000, charged 50 x 1000 x 0.0005 = 25.
  ASSERT_TRUE(ModifyFuture(
      f.t.state, Posting{"NIFTYJAN", 0, "", 50, 1000, 7001, "7001", "15/01/2007 10:00:00"}));
  ASSERT_EQ(test::scalar(f.t.db, "SELECT ExpFuture FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"),
            25);
  f.open();
  ASSERT_EQ(f.listed(), "7001");
  f.current(0);
  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::Yes};
  f.del();
  EXPECT_EQ(
      f.t.app.boxTexts(),
      (std::vector<std::string>{" Are U Sure", "Selected Record (Yes)\r\nViewed Records (No)"}));
  EXPECT_EQ(f.t.app.boxes[0].buttons, MsgButtons::OK);
  EXPECT_EQ(f.t.app.boxes[1].buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(test::scalar(f.t.db, "SELECT Future FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"), 0);
  EXPECT_EQ(test::scalar(f.t.db, "SELECT ExpFuture FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"),
            0);
  // Zero rows also means that the reversal left no row of its own behind in TempTrack.
  EXPECT_EQ(test::scalar(f.t.db, "SELECT COUNT(*) FROM TempTrack"), 0);
  EXPECT_EQ(f.listed(), "");
  EXPECT_EQ(f.t.app.status[1], "Record Not Found!");
  EXPECT_FALSE(f.get<QPushButton>("cmdDelete")->isEnabled());
  EXPECT_EQ(f.nifty->refreshes, 1);
  EXPECT_EQ(f.nifty->flagsAtRefresh, (std::vector<bool>{true, true, false}));
}

// The row that counts is the current one, not the whole selection: trades of 10, 20 and 30 make
// 60, and removing the last row of the drag, trade 1, leaves 50. Had the row where the drag began
// been taken, 30 would remain.
TEST(frmTrack, YesTakesTheRowWhereADraggedSelectionEnds) {
  TrackWindow f;
  for (int no : {1, 2, 3}) {
    ASSERT_TRUE(
        ModifyFuture(f.t.state, Posting{"NIFTYJAN", 0, "", 10 * no, 1000, no, std::to_string(no),
                                        "15/01/2007 10:00:0" + std::to_string(no)}));
  }
  f.open();
  ASSERT_EQ(f.listed(), "3 2 1");
  // A drag with the left button from the first row down to the third.
  QWidget* port = f.grid()->viewport();
  // Centre of a row's first cell in viewport coordinates, as visualRect() gives them; the mouse
  // events are therefore sent to the viewport.
  const auto at = [&](int row) {
    return QPointF(f.grid()->visualRect(f.grid()->model()->index(row, 0)).center());
  };
  QMouseEvent press(QEvent::MouseButtonPress, at(0), port->mapToGlobal(at(0)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(port, &press);
  QMouseEvent move(QEvent::MouseMove, at(2), port->mapToGlobal(at(2)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(port, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, at(2), port->mapToGlobal(at(2)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(port, &release);
  ASSERT_EQ(f.grid()->selectionModel()->selectedIndexes().size(), 3);  // rows 0 to 2

  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::Yes};
  f.del();
  EXPECT_EQ(f.listed(), "3 2");
  EXPECT_EQ(test::scalar(f.t.db, "SELECT Future FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"), 50);
}

TEST(frmTrack, NoTakesExactlyTheListedTradesAndIdenticalRowsEachOnce) {
  TrackWindow f;
  const auto post = [&](int qty, int no, const char* timed) {
    ASSERT_TRUE(ModifyFuture(f.t.state,
                             Posting{"NIFTYJAN", 0, "", qty, 1000, no, std::to_string(no), timed}));
  };
  post(10, 0, "15/01/2007 10:00:00");  // two manual trades equal in every column
  post(10, 0, "15/01/2007 10:00:00");
  post(20, 0, "12/01/2007 10:00:00");  // manual, another day
  post(40, 9, "15/01/2007 10:05:00");  // loaded
  f.open();
  // The total is now 10 + 10 + 20 + 40 = 80. This view lists the two manual trades of 15/01 and
  // leaves out the 20 by its date and the 40 by its trade number.
  choose(f.combo("comView"), "SELECTED");
  choose(f.combo("comDated"), "DATED");
  choose(f.combo("comTrade"), "MANUAL");
  f.view();
  ASSERT_EQ(f.listed(), "0 0");

  // Yes on one of the two equal rows removes that one only.
  f.current(1);
  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::Yes};
  f.del();
  EXPECT_EQ(f.listed(), "0");
  EXPECT_EQ(test::scalar(f.t.db, "SELECT Future FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"), 70);

  post(10, 0, "15/01/2007 10:00:00");
  f.view();
  ASSERT_EQ(f.listed(), "0 0");
  // No also needs a current row, though it then takes the whole list; without one the delete ends
  // with "Record Not Found".
  f.current(0);
  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::No};
  f.del();
  // Both listed rows went, each reversed once (80 - 20); the other day's and the loaded stay.
  EXPECT_EQ(f.listed(), "");
  EXPECT_EQ(test::scalar(f.t.db, "SELECT Future FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"), 60);
  EXPECT_EQ(test::scalar(f.t.db, "SELECT COUNT(*) FROM TempTrack"), 2);
}

TEST(frmTrack, DeleteChangesNothingWithoutAnOpenWindowACurrentRowOrOnCancel) {
  TrackWindow f;
  f.trade("a", "15/01/2007", "FUT", 0, 101);
  f.trade("z", "15/01/2007", "FUT", 0, 102, "TCSFEB");
  f.open();

  // TCSFEB has no open window.
  choose(f.combo("comSheet"), "TCSFEB");
  f.view();
  f.current(0);
  f.del();
  // One box and no question: the open window is checked before the user is asked anything.
  EXPECT_EQ(f.t.app.boxTexts(),
            std::vector<std::string>{"No open sheet window for TCSFEB : nothing was deleted"});
  EXPECT_EQ(f.listed(), "z");

  choose(f.combo("comSheet"), "NIFTYJAN");
  f.view();
  // Cancel, then a Delete with no current row: the window is refreshed all the same.
  f.current(0);
  f.t.app.boxes.clear();
  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::Cancel};
  f.del();
  // An invalid index takes the current row away while the list still holds a trade, so Delete
  // stays enabled and the click gets through.
  f.grid()->setCurrentIndex(QModelIndex());
  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::No};
  f.del();
  EXPECT_EQ(f.t.app.boxTexts(),
            (std::vector<std::string>{" Are U Sure", "Selected Record (Yes)\r\nViewed Records (No)",
                                      " Are U Sure", "Selected Record (Yes)\r\nViewed Records (No)",
                                      "Record Not Found"}));
  EXPECT_EQ(f.listed(), "a");
  EXPECT_EQ(test::scalar(f.t.db, "SELECT COUNT(*) FROM TempTrack"), 2);
  EXPECT_EQ(f.nifty->refreshes, 2);
}

// A message box waits for the user, and a write transaction held open meanwhile would keep its
// lock on the database, so the messages have to wait until the work has finished. The test checks
// this by looking at the connection each time a box appears.
TEST(frmTrack, MessagesOfTheDeleteAreShownAfterItsUnitOfWork) {
  TrackWindow f;
  ASSERT_TRUE(
      ModifyFuture(f.t.state, Posting{"NIFTYJAN", 0, "", 10, 1000, 1, "1", "15/01/2007 10:00:00"}));
  // Written straight into TempTrack, so the sheet has no option row at strike 2400.125 for the
  // reversal to find. That makes this trade fail while the future posted above can be reversed.
  f.t.db.exec(
      "INSERT INTO TempTrack VALUES ('15/01/2007', 'CE', 2400.125, 30, 12, 2, '2', "
      "'15/01/2007 10:02:00', 20070115, 0, 'NIFTYJAN')");
  f.open();
  std::vector<bool> insideAUnit;
  f.t.app.onMsgBox = [&] {
    // sqlite3_get_autocommit() returns 0 while a transaction is open, so true here means a box
    // shown inside the unit of work.
    insideAUnit.push_back(sqlite3_get_autocommit(f.t.db.sql().getHandle()) == 0);
  };
  f.current(0);
  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::No};
  f.del();
  const auto boxes = f.t.app.boxTexts();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[2], "Record Not Found :\rStrike = 2400.125\rOption = CE");
  EXPECT_EQ(boxes[3].rfind("Trades Kept : 1\r", 0), 0u);
  EXPECT_EQ(insideAUnit, (std::vector<bool>{false, false, false, false}));
  // The future is gone and the option trade is kept: a trade that cannot be reversed does not undo
  // the other.
  EXPECT_EQ(f.listed(), "2");
}

// The room a cell of `grid` needs to show `text` whole: the text, the style's text margin on
// either side and the grid line.
int roomFor(const QTableView& grid, const QString& text) {
  const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
  return QFontMetrics(grid.font()).horizontalAdvance(text) + 2 * margin + 1;
}

// The widths of columns 0 to 7 hold at every View, whatever the list held before, as the least
// width: a column whose heading or trades in view they would cut is as wide as they need; the
// others keep the grid's default.
TEST(frmTrack, EveryViewGivesTheColumnsTheirWidthsWidenedToShowTheirTextWhole) {
  TrackWindow f;
  f.trade("TRD0000000000000001", "15/01/2007", "FUT", 0, 101);
  f.trade("r1", "15/01/2007", "FUT", 0, 5, "RELIANCEJAN");
  f.trade("r2", "28/12/2008", "FUT", 0, 6, "RELIANCEJAN");
  f.open();
  ASSERT_EQ(f.w->logicalDpiX(), 96);
  const int twips[] = {1000, 500, 700, 1000, 1000, 1200, 1500, 2000};
  const int standard = f.grid()->horizontalHeader()->defaultSectionSize();
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    QAbstractItemModel& m = *f.grid()->model();
    ASSERT_EQ(m.columnCount(), 11);
    for (int c = 0; c < 8; ++c) {
      const int width = f.grid()->columnWidth(c);
      const int specified = twipsToPixelsX(twips[c], f.w);
      EXPECT_GE(width, specified) << c;
      // What the column shows, each whole.
      int needed = f.grid()->horizontalHeader()->sectionSizeHint(c);
      for (int r = 0; r < m.rowCount(); ++r) {
        const QString text = m.index(r, c).data().toString();
        EXPECT_GE(width, roomFor(*f.grid(), text)) << "row " << r << " cuts " << text.toStdString();
        needed = std::max(needed, roomFor(*f.grid(), text));
      }
      // No wider than that (give or take the style's rounding of a text's width), nor than the
      // specified width.
      EXPECT_LE(width, std::max(specified, needed + 2)) << c;
    }
    for (int c = 8; c < 11; ++c) EXPECT_EQ(f.grid()->columnWidth(c), standard) << c;
  };
  check("at opening");
  EXPECT_GT(f.grid()->columnWidth(0), twipsToPixelsX(1000, f.w)) << "the dates need more";
  choose(f.combo("comSheet"), "TCSFEB");
  f.view();  // nothing found
  choose(f.combo("comSheet"), "RELIANCEJAN");
  f.view();
  ASSERT_EQ(f.grid()->model()->rowCount(), 2);
  check("after an empty list and another sheet");
}

// After View the first trade is the current row, so Delete acts without a click into the list:
// Yes takes that trade, No every listed one.
TEST(frmTrack, DeleteStraightAfterViewTakesTheFirstRowOrTheWholeList) {
  TrackWindow f;
  for (int no : {1, 2, 3}) {
    ASSERT_TRUE(
        ModifyFuture(f.t.state, Posting{"NIFTYJAN", 0, "", 10 * no, 1000, no, std::to_string(no),
                                        "15/01/2007 10:00:0" + std::to_string(no)}));
  }
  f.open();
  ASSERT_EQ(f.listed(), "3 2 1");
  EXPECT_EQ(f.grid()->currentIndex().row(), 0);
  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::Yes};
  f.del();
  EXPECT_EQ(
      f.t.app.boxTexts(),
      (std::vector<std::string>{" Are U Sure", "Selected Record (Yes)\r\nViewed Records (No)"}));
  // Trade 3 (30 units) is reversed and taken off.
  EXPECT_EQ(test::scalar(f.t.db, "SELECT Future FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"), 30);
  EXPECT_EQ(f.listed(), "2 1");
  EXPECT_EQ(f.grid()->currentIndex().row(), 0);

  f.view();
  f.t.app.boxes.clear();
  f.t.app.answers = {MsgAnswer::OK, MsgAnswer::No};
  f.del();
  EXPECT_EQ(
      f.t.app.boxTexts(),
      (std::vector<std::string>{" Are U Sure", "Selected Record (Yes)\r\nViewed Records (No)"}));
  EXPECT_EQ(test::scalar(f.t.db, "SELECT Future FROM TempSheetList WHERE Sheet = 'NIFTYJAN'"), 0);
  EXPECT_EQ(test::scalar(f.t.db, "SELECT COUNT(*) FROM TempTrack"), 0);
  EXPECT_EQ(f.listed(), "");
}

TEST(frmTrack, CopyEscAndEnter) {
  TrackWindow f;
  f.trade("a", "15/01/2007", "FUT", 0, 101);
  f.open();
  f.current(0);
  // Releasing the right button over the list opens the pop-up menu.
  QWidget* port = f.grid()->viewport();
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), port->mapToGlobal(QPointF(5, 5)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(port, &release);
  auto* menu = f.get<QMenu>("mnuHidden");
  EXPECT_TRUE(menu->isVisible());
  menu->close();
  f.get<QAction>("mnuCopy")->trigger();
  // Cells are parted by tabs and lines by a carriage return, with the headings first and no return
  // at the end. The strike 0 and price 100 come out without decimals.
  EXPECT_EQ(
      QGuiApplication::clipboard()->text(),
      "Dated\tF_O\tStrike\tUnits\tTraded\tTradeNo\tTradeNum\tTimed\tDatedSort\tUnits_CF\tSheet"
      "\r15/01/2007\tFUT\t0\t10\t100\t101\ta\t15/01/2007 10:00:00\t20070115\t0\tNIFTYJAN");
  EXPECT_FALSE(f.grid()->currentIndex().isValid());  // back on the heading

  // Enter runs View, from any box; from the Select box it then moves on to the Dated box.
  f.trade("b", "15/01/2007", "FUT", 0, 102);
  // Trade b was added behind the open dialog, as c is further down, so its appearance in the list
  // proves that the key ran a new query.
  choose(f.combo("comView"), "SELECTED");
  f.w->activateWindow();
  f.combo("comSelect")->setFocus();
  test::pressKey(f.combo("comSelect"), Qt::Key_Return);
  EXPECT_EQ(f.listed(), "b a");
  EXPECT_EQ(QApplication::focusWidget(), f.combo("comDated"));
  f.trade("c", "15/01/2007", "FUT", 0, 103);
  test::pressKey(f.get<QLineEdit>("txtStrike"), Qt::Key_Enter);
  EXPECT_EQ(f.listed(), "c b a");

  test::pressKey(f.grid(), Qt::Key_Escape);
  // Lets a deferred deletion run; the QPointer turns null when the dialog object is destroyed, not
  // when it is just hidden.
  test::settle();
  EXPECT_TRUE(f.w.isNull());
}

}  // namespace
}  // namespace quillon
