#pragma once

// The trader's day that the end-to-end tests share: the program started on a fresh installation
// folder with the day's clock, its windows driven through their real widgets, and the book the day
// leaves worked out by hand. Each test of tests/endtoend/ plays the day with playTheDay() and goes
// on from there.
//
// The day's clock stands at 15/01/2007 10:30:00 (a Monday). Both sheets expire on the last
// Thursday of January 2007, 25/01/2007: ten days ahead.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "applaunchers.h"
#include "form1.h"
#include "frmaddstrike.h"
#include "frmlogin.h"
#include "frmmanual.h"
#include "frmmdi.h"
#include "frmnew.h"
#include "frmsheetlist.h"
#include "frmsplash.h"
#include "frmtrack.h"
#include "gridhelpers.h"
#include "installation.h"
#include "screen.h"
#include "startuproad.h"
#include "strikegridmodel.h"
#include "testdb.h"
#include "trackgridmodel.h"

namespace quillon::endtoend {

using test::RecordingAppPort;

inline const std::string kTradeFile = std::string(QUILLON_FIXTURES) + "/endtoend/day_trades.txt";
inline const QString kUser = "trader";
inline const QString kPassword = "Nifty#2007";

inline void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

inline void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &up);
}

// Types into a box as a user does: the focus, everything selected, then key by key.
inline void typeInto(QLineEdit* box, const QString& text) {
  ASSERT_NE(box, nullptr);
  box->setFocus();
  box->selectAll();
  if (text.isEmpty()) {
    box->del();
    return;
  }
  for (QChar c : text) {
    QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &down);
  }
}

// Types into one of the sheet window's input boxes and leaves it with Enter.
inline void typeAndEnter(QLineEdit* box, const QString& text) {
  typeInto(box, text);
  pressKey(box, Qt::Key_Return);
  settle();
}

// The one action of `window` with this object name.
inline QAction* action(QWidget* window, const char* name) {
  QAction* found = nullptr;
  for (QAction* a : window->findChildren<QAction*>()) {
    if (a->objectName() == QLatin1String(name)) {
      EXPECT_EQ(found, nullptr) << "two actions named " << name;
      found = a;
    }
  }
  EXPECT_NE(found, nullptr) << "no action named " << name;
  return found;
}

template <typename T>
T* child(QWidget* window, const char* name) {
  T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
  EXPECT_NE(found, nullptr) << "no child named " << name;
  return found;
}

inline std::string text(QLineEdit* box) { return box ? box->text().toStdString() : "<none>"; }

// Picks `entry` in a combo box as a click on it does.
inline void choose(QComboBox* combo, const QString& entry) {
  ASSERT_NE(combo, nullptr);
  const int i = combo->findText(entry);
  ASSERT_GE(i, 0) << entry.toStdString();
  combo->setCurrentIndex(i);
  emit combo->activated(i);
}

// The trade numbers the trade track lists, top to bottom.
inline std::string listed(frmTrack* track) {
  std::string s;
  for (int r = 0; r < track->model().rowCount(); ++r) {
    s += (s.empty() ? "" : " ") + track->model().text(r, 6).toStdString();
  }
  return s;
}

// What a box of a sheet window should read.
struct BoxText {
  const char* box;
  const char* text;
};

class TraderDay : public ::testing::Test {
 protected:
  TraderDay() : inst(Installation::inFolder(folder.path())) {
    startLog = std::make_unique<clsLog>(inst.home, [this] { return now; });
    startLog->FileName(inst.logPath);
    // No box and no event pump of the day runs inside a unit of work of the program's database.
    const auto unitOpen = [this] {
      return mdi && mdi->hasState() && mdi->state().db.inUnitOfWork();
    };
    app.checkUnits(unitOpen, test::TestInstallation::failInsideAUnit);
    roadPort.checkUnits(unitOpen, test::TestInstallation::failInsideAUnit);
  }

  ~TraderDay() override { stopProgram(); }

  // The program's start as app/main.cpp builds it, with the main window's message boxes going
  // to `app` and the day's clock.
  void startProgram() {
    road = std::make_unique<StartupRoad>(inst, roadPort, *startLog, [this](const std::string& u) {
      launchers = std::make_unique<AppWindowLaunchers>();
      mdi = std::make_unique<frmMDI>(inst, *launchers, &app, [this] { return now; });
      mdi->setEndProgram([this] { ++ended; });
      mdi->setUserName(u);
      if (!mdi->Load()) return false;
      launchers->attach(mdi->context());
      return true;
    });
    QObject::connect(road.get(), &StartupRoad::finished, [this](int code) { finished = code; });
    road->start();
    settle();
  }

  // The program as main() starts it, the desktop's own message boxes included, logged in as a
  // fresh installation's first user, its main window maximised.
  void startWithRealBoxes() {
    road = std::make_unique<StartupRoad>(inst, roadPort, *startLog, [this](const std::string& u) {
      launchers = std::make_unique<AppWindowLaunchers>();
      mdi = std::make_unique<frmMDI>(inst, *launchers, nullptr, [this] { return now; });
      mdi->setEndProgram([this] { ++ended; });
      mdi->setUserName(u);
      if (!mdi->Load()) return false;
      launchers->attach(mdi->context());
      return true;
    });
    road->start();
    settle();
    ASSERT_NO_FATAL_FAILURE(agree());
    ASSERT_NO_FATAL_FAILURE(logIn(true));
    mdi->showMaximized();
    ASSERT_NO_FATAL_FAILURE(awaitMaximised(mdi.get()));
    ASSERT_NO_FATAL_FAILURE(awaitActive(mdi.get()));
  }

  // The program's objects go in the order main() lets them go.
  void stopProgram() {
    mdi.reset();
    launchers.reset();
    road.reset();
    settle();
  }

  void agree() {
    frmSplash* splash = road->splash();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(splash->isVisible());
    splash->Option1->click();
    splash->Command1->click();
    settle();
    ASSERT_NE(road->login(), nullptr);
  }

  void logIn(bool firstUser) {
    frmLogin* login = road->login();
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->mode(), firstUser ? frmLogin::Mode::FirstUser : frmLogin::Mode::Login);
    typeInto(login->txtUserName, kUser);
    typeInto(login->txtPassword, kPassword);
    if (firstUser) typeInto(login->txtConfirmPassword, kPassword);
    pressKey(login->txtPassword, Qt::Key_Return);
    settle();
    ASSERT_NE(mdi, nullptr);
    ASSERT_TRUE(mdi->hasState());
    ASSERT_TRUE(mdi->isVisible());
    ASSERT_FALSE(finished.has_value());
  }

  AppState& state() { return mdi->state(); }

  frmSheetList* sheet(const std::string& key) {
    const int slot = state().registry.FindSheetWindow(key);
    return slot < 0 ? nullptr : dynamic_cast<frmSheetList*>(state().registry.window(slot));
  }

  // Makes the sheet's window the main window's active child, as a click on it does.
  frmSheetList* activate(const std::string& key) {
    frmSheetList* w = sheet(key);
    EXPECT_NE(w, nullptr) << key;
    if (!w) return nullptr;
    mdi->activateWindow();
    mdi->mdiArea()->setActiveSubWindow(childFrame(w));
    settle();
    EXPECT_EQ(mdi->activeSheetWindow(), w) << key;
    return w;
  }

  double number(const std::string& sql, const std::string& key) {
    SQLite::Statement q(state().db.sql(), sql);
    q.bind(1, key);
    EXPECT_TRUE(q.executeStep()) << sql << " " << key;
    return q.getColumn(0).getDouble();
  }
  double sheetValue(const std::string& key, const std::string& column) {
    return number("SELECT " + bracket(column) + " FROM [TempSheetList] WHERE [Sheet] = ?", key);
  }
  double strikeValue(const std::string& key, double strike, const char* type,
                     const std::string& column) {
    SQLite::Statement q(state().db.sql(), "SELECT " + bracket(column) +
                                              " FROM [TempSheets] WHERE [Sheet] = ? AND "
                                              "[Strike] = ? AND [C_P] = ?");
    q.bind(1, key);
    q.bind(2, strike);
    q.bind(3, type);
    EXPECT_TRUE(q.executeStep()) << key << " " << strike << type;
    return q.getColumn(0).getDouble();
  }
  int64_t count(const std::string& sql, const std::string& key) {
    return static_cast<int64_t>(number(sql, key));
  }
  int64_t count(const std::string& sql) {
    SQLite::Statement q(state().db.sql(), sql);
    EXPECT_TRUE(q.executeStep()) << sql;
    return q.getColumn(0).getInt64();
  }

  void expectBoxes(const std::string& key, const std::vector<BoxText>& expected) {
    frmSheetList* w = sheet(key);
    ASSERT_NE(w, nullptr) << key;
    for (const BoxText& e : expected) {
      EXPECT_EQ(w->boxText(e.box), e.text) << key << " " << e.box;
    }
  }

  // The new-sheet window, opened from the main window's menu bar while the sheet list is the
  // active child (as it is at the start).
  frmNew* openNewSheetWindow() {
    QAction* entry = nullptr;
    for (QAction* a : mdi->menuBar()->actions()) {
      if (a->objectName() == QLatin1String("mnuNew")) entry = a;
    }
    EXPECT_NE(entry, nullptr) << "no New in the menu bar";
    if (!entry) return nullptr;
    entry->trigger();
    settle();
    auto* w = qobject_cast<frmNew*>(launchers->openWindow(WindowId::New));
    EXPECT_NE(w, nullptr);
    if (w) {
      EXPECT_TRUE(w->isVisible());
    }
    return w;
  }

  void createSheet(frmNew* w, const QString& typedSymbol, const QString& middle,
                   const QString& below, const QString& above, const QString& step) {
    typeInto(child<QComboBox>(w, "comSymbol")->lineEdit(), typedSymbol);
    typeInto(child<QLineEdit>(w, "txtMiddle"), middle);
    typeInto(child<QLineEdit>(w, "txtUp"), below);
    typeInto(child<QLineEdit>(w, "txtDown"), above);
    typeInto(child<QLineEdit>(w, "txtPriceDiff"), step);
    child<QPushButton>(w, "cmdOK")->click();
    settle();
  }

  // NIFTYJAN (middle 3600, four strikes below and above, 50 apart) created through Create New
  // Sheet, which is closed again.
  void createNiftySheet() {
    ASSERT_TRUE(launchers->show(WindowId::New));
    auto* create = qobject_cast<frmNew*>(launchers->openWindow(WindowId::New));
    ASSERT_NE(create, nullptr);
    createSheet(create, "NIFTY", "3600", "4", "4", "50");
    create->close();
    settle();
  }

  // NIFTYJAN with one trade: 130 futures bought at 3610 through the manual trade dialog.
  void createNiftySheetWithAFuture() {
    ASSERT_NO_FATAL_FAILURE(createNiftySheet());
    ASSERT_NE(activate("NIFTYJAN"), nullptr);
    ManualPreset future;
    future.instrument = ManualPreset::Instrument::Future;
    ASSERT_TRUE(launchers->showManual(future));
    settle();
    ASSERT_NO_FATAL_FAILURE(enterManual("", "130", "3610"));
    manual()->close();
    settle();
  }

  frmManual* manual() { return qobject_cast<frmManual*>(launchers->openWindow(WindowId::Manual)); }

  void closeManual() {
    if (frmManual* m = manual()) m->close();
    settle();
    ASSERT_TRUE(manual() == nullptr || !manual()->isVisible());
  }

  // Fills the open manual trade dialog's boxes (an empty text leaves a box as the launcher
  // preset it) and presses its OK.
  void enterManual(const QString& strike, const QString& quantity, const QString& price) {
    frmManual* m = manual();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->isVisible());
    if (!strike.isEmpty()) typeInto(child<QLineEdit>(m, "txtStrike"), strike);
    if (!quantity.isEmpty()) typeInto(child<QLineEdit>(m, "txtQuantity"), quantity);
    if (!price.isEmpty()) typeInto(child<QLineEdit>(m, "txtPrice"), price);
    child<QPushButton>(m, "cmdOK")->click();
    settle();
  }

  void expectManualPreset(const char* instrument, const char* strike, const char* quantity,
                          const char* price) {
    frmManual* m = manual();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isVisible());
    EXPECT_TRUE(child<QRadioButton>(m, instrument)->isChecked()) << instrument;
    if (strike) {
      EXPECT_EQ(text(child<QLineEdit>(m, "txtStrike")), strike);
    }
    EXPECT_EQ(text(child<QLineEdit>(m, "txtQuantity")), quantity);
    EXPECT_EQ(text(child<QLineEdit>(m, "txtPrice")), price);
  }

  // Loads the day's trade file through the sheet window's "Load Trade File".
  void loadTradeFile(frmSheetList* w) {
    w->chooseTradeFile = [] { return std::optional<std::string>(kTradeFile); };
    action(w, "mnuLoadTradeFile")->trigger();
    settle();
  }

  // Both sheets as the day leaves them: positions, averages, results, charges and totals, each
  // worked out by hand below.
  void expectTheDaysBook();

  // The day from a fresh installation to the second load of the trade file: two sheets created,
  // their levels typed, manual trades, the day's file booked, and the book checked. The program is
  // left running with both sheet windows open and nothing saved.
  void playTheDay();

  // Saves a picture of the main window when QUILLON_SCREENSHOT names a file.
  void screenshot(const std::string& key);

  test::TempFolder folder;
  Installation inst;
  DateTime now = test::TestInstallation::fixedNow();
  RecordingAppPort roadPort;
  RecordingAppPort app;
  std::unique_ptr<clsLog> startLog;
  std::unique_ptr<StartupRoad> road;
  std::unique_ptr<AppWindowLaunchers> launchers;
  std::unique_ptr<frmMDI> mdi;
  std::optional<int> finished;
  int ended = 0;
  // The model values of the synthetic NIFTY position, seen before the program was quit.
  std::string niftyCallValue, niftyPutValue;
};
}  // namespace quillon::endtoend
