#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frmsheetlist.h"
#include "sheetlistrow.h"
#include "shellcontext.h"
#include "strikegridmodel.h"
#include "testdb.h"

namespace quillon::test {

// The main window as the sheet windows see it, recording what they ask of it.
class SheetWindowMain : public MainWindowPort {
 public:
  void QuitApplication() override { ++quits; }
  void RefreshSheetList() override { ++sheetListRefreshes; }
  std::string selectedSheet() const override { return {}; }
  void OpenSheetWindow() override {}
  QMdiArea* mdiArea() override { return nullptr; }
  QWidget* mainWidget() override { return nullptr; }
  SheetWindow* activeSheetWindow() override { return active; }
  // No dialog ever comes over this main window: its active child is the active window.
  SheetWindow* applicationSheetWindow() override { return active; }
  void DeleteSheet(const std::string& key) override { deleted.push_back(key); }
  void ShowSheetList() override { ++sheetListShown; }
  void ToggleSheetList(int slot, std::optional<bool>& toggle) override {
    toggledFrom.push_back(slot);
    listHidden = !listHidden;
    toggle = !listHidden;
  }
  void SwitchSheetListHeight(std::optional<bool>& toggle) override {
    if (listHidden) return;
    toggle = !toggle.value_or(false);
    ++heightSwitches;
  }

  int quits = 0;
  int sheetListRefreshes = 0;
  int sheetListShown = 0;
  int heightSwitches = 0;
  bool listHidden = false;
  std::vector<int> toggledFrom;
  std::vector<std::string> deleted;
  // Not owned. open() points it at the newest window, and a test may set it to null to act as if
  // no sheet window were active.
  frmSheetList* active = nullptr;
};

// Records the windows the sheet window opens and the presets of the manual trade dialog.
class SheetWindowLaunchers : public WindowLaunchers {
 public:
  // Answers true, as if the window had opened, so the caller carries on.
  bool show(WindowId id) override {
    shown.push_back(id);
    return true;
  }
  bool showManual(const ManualPreset& preset) override {
    manual.push_back(preset);
    return true;
  }
  std::vector<WindowId> shown;
  std::vector<ManualPreset> manual;
};

// An installation with sheets written straight into the working copies, and sheet windows opened
// over them the way the opener does it.
struct SheetWindowFixture : ::testing::Test {
  TestInstallation inst;
  SheetWindowMain main;
  SheetWindowLaunchers launchers;
  ShellContext ctx{inst.state, launchers, main};
  // Declared last and so destroyed first, while the context, ports and installation the windows
  // work with still exist.
  std::vector<std::unique_ptr<frmSheetList>> windows;

  void addSymbol(const std::string& symbol, double lotSize, double expMargin) {
    // No columns are named, so the values must match the table's columns in number and order; the
    // same holds for the two inserts below.
    SQLite::Statement q(inst.db.sql(), "INSERT INTO [ScriptMaster] VALUES (?, ?, ?, 12, 12, 0)");
    q.bind(1, symbol);
    q.bind(2, lotSize);
    q.bind(3, expMargin);
    q.exec();
  }

  // One TempSheetList row; every number 0 unless named in `values` (column name to value).
  void addSheet(const std::string& key, const std::string& symbol, const std::string& expiry,
                const std::map<std::string, double>& values = {}) {
    insertSheetListRow(inst.db, {key, symbol, expiry, "01/01/2007", values});
  }

  // One TempSheets row.
  void addRow(const std::string& key, double strike, const std::string& type, double units,
              double traded, double price = 0) {
    std::string sql = "INSERT INTO [TempSheets] VALUES (?, ?";
    for (int i = 3; i <= 19; ++i) sql += ", ?";
    sql += ")";
    SQLite::Statement q(inst.db.sql(), sql);
    // Stops at 18 because position 19 takes the sheet key. Of the zeros set here, units, traded
    // and price are replaced below.
    for (int i = 3; i <= 18; ++i) q.bind(i, 0);
    q.bind(1, strike);
    q.bind(2, type);
    q.bind(3, units);
    q.bind(4, traded);
    q.bind(5, price);
    q.bind(19, key);
    q.exec();
  }

  // The column name becomes part of the SQL, since SQLite binds values but not names. A key
  // without a row changes nothing and raises no error.
  void setSheetValue(const std::string& key, const std::string& column, double v) {
    SQLite::Statement q(inst.db.sql(),
                        "UPDATE [TempSheetList] SET " + bracket(column) + " = ? WHERE [Sheet] = ?");
    q.bind(1, v);
    q.bind(2, key);
    q.exec();
  }

  double sheetValue(const std::string& key, const std::string& column) {
    SQLite::Statement q(inst.db.sql(),
                        "SELECT " + bracket(column) + " FROM [TempSheetList] WHERE [Sheet] = ?");
    q.bind(1, key);
    EXPECT_TRUE(q.executeStep()) << key;
    return q.getColumn(0).getDouble();
  }

  // The strike is compared as a number for equality, so pass it just as addRow stored it.
  double rowValue(const std::string& key, double strike, const std::string& type,
                  const std::string& column) {
    SQLite::Statement q(inst.db.sql(), "SELECT " + bracket(column) +
                                           " FROM [TempSheets] WHERE [Sheet] = ? AND "
                                           "[Strike] = ? AND [C_P] = ?");
    q.bind(1, key);
    q.bind(2, strike);
    q.bind(3, type);
    EXPECT_TRUE(q.executeStep()) << strike << type;
    return q.getColumn(0).getDouble();
  }

  // A new window for the sheet, in the next free slot, loaded and shown.
  frmSheetList& open(const std::string& key) {
    // Held by pointer, so the reference returned here stays valid when more windows are opened.
    windows.push_back(std::make_unique<frmSheetList>(ctx));
    frmSheetList& w = *windows.back();
    const int slot = inst.state.registry.AllocateSheetWindowSlot();
    // The window is in the registry before Load runs, so code reached from Load can already find
    // it under its slot.
    inst.state.registry.setWindow(slot, &w);
    w.Load(key, slot);
    w.show();
    main.active = &w;
    return w;
  }

  static std::string text(frmSheetList& w, const std::string& box) { return w.boxText(box); }

  static QColor textColour(frmSheetList& w, const std::string& box) {
    // Reads the colour of the active group, so the answer does not depend on whether the window
    // has the focus.
    return w.box(box)->palette().color(QPalette::Active, QPalette::Text);
  }

  // Types into a box and leaves it by Enter.
  static void typeAndEnter(QLineEdit* box, const QString& text) {
    // The focus is set first, so the box is the one being edited when Enter comes. The text goes
    // in whole, without key events for its characters.
    box->setFocus();
    box->setText(text);
    keyUp(box, Qt::Key_Return);
  }

  static void keyUp(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    // sendEvent delivers at once, so the key's handlers have run when this returns, and the event
    // can live on the stack.
    QCoreApplication::sendEvent(target, &release);
  }
  static void keyDown(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
  }

  std::vector<std::string> messages() const { return inst.app.boxTexts(); }

  // Lets queued events run until `done` holds or the time is up.
  template <typename F>
  static bool waitFor(F done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asks once more, so a condition met by the last round of events still counts. `done` may thus
    // be called again after it held and must give the same answer.
    return done();
  }
};

}  // namespace quillon::test
