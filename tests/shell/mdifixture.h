/*
 * Gives tests a real main window over a throwaway installation, with ports that record what the
 * window asks for. A test first writes sheets into the saved tables with seed(), then calls
 * start(), which builds the window and loads it. The accessors for state, list and grid and the
 * SQL helpers go through that window, so they need start() to have run. The installation, the
 * ports and the clock belong to the fixture and must outlive the window, which is why teardown
 * drops the window first.
 */
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appstate.h"
#include "database.h"
#include "fakeports.h"
#include "form1.h"
#include "frmmdi.h"
#include "frmsheetlist.h"
#include "gridhelpers.h"
#include "installation.h"
#include "testdb.h"

namespace quillon::test {

// Launchers that remember which windows were asked for.
class RecordingLaunchers : public WindowLaunchers {
 public:
  bool show(WindowId id) override {
    shown.push_back(id);
    return true;
  }
  bool showManual(const ManualPreset&) override { return true; }
  std::vector<WindowId> shown;
};

// One sheet as the saved tables hold it.
struct SeedSheet {
  std::string key;
  std::string symbol;
  std::string expiry;   // dd/mm/yyyy
  // Not derived from expiry, so keep the two in step by hand: 25/01/2007 goes with 20070125.
  std::string expSort;  // yyyymmdd
  // Also becomes the strike of both option rows and the fifth column of the trade row.
  double market = 3500;
  double gamma = 0;
  double traded = 0;
  double etraded = 0;
};

// A new installation in a temporary folder with the main window over it; the main window's
// message boxes go to `app` and its end of the program is counted in `ended`.
class MdiFixture : public ::testing::Test {
 protected:
  MdiFixture() : inst(Installation::inFolder(folder.path())) {
    // The window is null until start() and may have no state yet, so both are tested before its
    // database is asked.
    app.checkUnits([this] { return mdi && mdi->hasState() && mdi->state().db.inUnitOfWork(); },
                   TestInstallation::failInsideAUnit);
  }

  ~MdiFixture() override {
    mdi.reset();
    // Widgets released with deleteLater() are destroyed here, while the ports and the folder still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Writes sheets into the saved tables of the installation's database (before the start).
  void seed(const std::vector<SeedSheet>& sheets) {
    Database db(inst.databasePath, inst.home);
    for (const auto& s : sheets) insertSheet(db, s, "SheetList", "Sheets", "Track");
  }

  // The strike and trade inserts name no columns, so strikeTable must have 19 and trackTable 11,
  // in this order.
  static void insertSheet(Database& db, const SeedSheet& s, const std::string& listTable,
                          const std::string& strikeTable, const std::string& trackTable) {
    const std::map<std::string, std::string> texts = {
        {"Sheet", s.key}, {"Expiry", s.expiry}, {"CreatedOn", "01/01/2007"},
        {"Name", s.key},  {"Symbol", s.symbol}, {"ExpSort", s.expSort}};
    const std::map<std::string, double> numbers = {
        {"Market", s.market}, {"CallIV", 20},         {"PutIV", 22},     {"Gamma", s.gamma},
        {"Traded", s.traded}, {"ETraded", s.etraded}, {"IntRate", 7},    {"Days", 10},
        {"Below", 1},         {"Above", 1},           {"PriceDiff", 100}};
    std::string cols, marks;
    // The column list is read from the table itself, so a column added to it needs no change here
    // and gets 0.
    const auto names = db.columnNames(listTable);
    for (const auto& n : names) {
      cols += (cols.empty() ? "" : ", ") + bracket(n);
      marks += marks.empty() ? "?" : ", ?";
    }
    SQLite::Statement ins(
        db.sql(), "INSERT INTO " + bracket(listTable) + " (" + cols + ") VALUES (" + marks + ")");
    for (size_t i = 0; i < names.size(); ++i) {
      // SQLite numbers parameters from 1.
      const int at = static_cast<int>(i) + 1;
      if (auto t = texts.find(names[i]); t != texts.end()) {
        ins.bind(at, t->second);
      } else if (auto v = numbers.find(names[i]); v != numbers.end()) {
        ins.bind(at, v->second);
      } else {
        ins.bind(at, 0.0);
      }
    }
    ins.exec();
    for (const char* cp : {"CE", "PE"}) {
      SQLite::Statement strike(db.sql(), "INSERT INTO " + bracket(strikeTable) +
                                             " VALUES (?, ?, 0, 0, 0, 0.2, 0, 0, 0, 0, 0, 0, 0, 0, "
                                             "0, 0, 0, 0, ?)");
      // Only the question marks are numbered, so parameter 3 is the nineteenth column. NIFTYJAN
      // gets a CE and a PE row at 3500.
      strike.bind(1, s.market);
      strike.bind(2, cp);
      strike.bind(3, s.key);
      strike.exec();
    }
    SQLite::Statement trade(db.sql(), "INSERT INTO " + bracket(trackTable) +
                                          " VALUES ('10/01/2007', 'FUT', 0, 50, ?, 1, '1', "
                                          "'10/01/2007 10:00:00', 20070110, 0, ?)");
    trade.bind(1, s.market);
    trade.bind(2, s.key);
    trade.exec();
  }

  bool start() {
    // The clock reads `now` at each call, so a test can move time by assigning to it.
    mdi = std::make_unique<frmMDI>(inst, launchers, &app, [this] { return now; });
    // Set before Load() so that a program end during loading is counted too.
    mdi->setEndProgram([this] { ++ended; });
    return mdi->Load();
  }

  AppState& state() { return mdi->state(); }
  Form1& list() { return *mdi->sheetList(); }
  FlexGrid& grid() { return mdi->sheetList()->grid(); }

  int rows(const std::string& table, const std::string& sheet = "") {
    std::string sql = "SELECT COUNT(*) FROM " + bracket(table);
    if (!sheet.empty()) sql += " WHERE [Sheet] = ?";
    SQLite::Statement q(state().db.sql(), sql);
    if (!sheet.empty()) q.bind(1, sheet);
    // COUNT(*) yields a row even for an empty table, so the result needs no check.
    q.executeStep();
    return q.getColumn(0).getInt();
  }

  double number(const std::string& sql) {
    SQLite::Statement q(state().db.sql(), sql);
    // The query must return a row, since getColumn() throws without one.
    q.executeStep();
    return q.getColumn(0).getDouble();
  }

  std::string logText() const { return readFile(inst.logPath); }

  // The window of the sheet, or nullptr.
  frmSheetList* sheetWindow(const std::string& key) {
    const int slot = state().registry.FindSheetWindow(key);
    return slot < 0 ? nullptr : dynamic_cast<frmSheetList*>(state().registry.window(slot));
  }

  // Lets closed windows go.
  static void settle() {
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletes pending when no event loop runs, so they are sent
    // explicitly, after the queued events that may have requested them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static void releaseKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(w, &release);
  }

  // Selects the grid row whose Sheet cell reads `key`.
  void selectSheet(const std::string& key, int column = 0) {
    for (int r = 1; r < grid().Rows(); ++r) {
      if (grid().TextMatrix(r, 0).toStdString() == key) {
        grid().setCurrentCell(r, column);
        return;
      }
    }
    // FAIL() only leaves this helper; the calling test goes on with the old selection.
    FAIL() << "no row for " << key;
  }

  // Declared before inst, which is built from its path, and so removed after it.
  TempFolder folder;
  Installation inst;
  RecordingAppPort app;
  RecordingLaunchers launchers;
  DateTime now = TestInstallation::fixedNow();
  std::unique_ptr<frmMDI> mdi;
  int ended = 0;
};

inline const SeedSheet kNifty{"NIFTYJAN", "NIFTY", "25/01/2007", "20070125",
                              3500,       0.0012,  3510.25,      0};
inline const SeedSheet kInfy{"INFYFEB", "INFY", "22/02/2007", "20070222", 3500.5, 0.5, 0, 101.5};
inline const SeedSheet kReliance{
    "RELIANCEJAN", "RELIANCE", "25/01/2007", "20070125", 1320, 0, 0, 0};

}  // namespace quillon::test
