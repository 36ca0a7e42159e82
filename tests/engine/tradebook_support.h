/*
 * Test support that fills the working tables of a test installation directly with SQL, registers
 * sheet windows that count their repaints, and reads single values back for assertions. Rows and
 * windows are independent: adding a sheet opens no window, and opening a window writes no row, so
 * a test sets up each side it needs. The helpers all work on the installation's own database and
 * registry, the same state the tests hand to the engine.
 */
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <memory>
#include <string>
#include <vector>

#include "sheetlistrow.h"
#include "testdb.h"

namespace quillon::test {

// A sheet window that also counts its repaints.
class PaintCountingWindow : public FakeSheetWindow {
 public:
  using FakeSheetWindow::FakeSheetWindow;
  void repaint() override { ++repaints; }
  int repaints = 0;
};

// A trade book to post into: sheets inserted into the working copies the way the new-sheet window
// writes them, and their windows opened in the registry as the opener does.
struct TradeBook : TestInstallation {
  // One TempSheetList row; numbers 0.
  void addSheet(const std::string& key, const std::string& symbol, const std::string& expSort) {
    // Cuts expSort by position as yyyymmdd, so "20070125" is stored as the expiry "25/01/2007"; a
    // text shorter than six characters makes substr throw.
    insertSheetListRow(
        db, {key,
             symbol,
             expSort.substr(6, 2) + "/" + expSort.substr(4, 2) + "/" + expSort.substr(0, 4),
             "01/01/2007",
             {}});
  }

  // A CE and a PE row of one strike, all 19 columns in table order.
  void addStrike(const std::string& key, double strike) {
    for (const char* type : {"CE", "PE"}) {
      std::string sql = "INSERT INTO [TempSheets] VALUES (?, ?";
      // Two placeholders stand in the text above and this loop adds 17, which makes the 19
      // columns.
      for (int i = 3; i <= 19; ++i) sql += ", ?";
      sql += ")";
      SQLite::Statement q(db.sql(), sql);
      for (int i = 3; i <= 18; ++i) q.bind(i, 0);
      q.bind(1, strike);
      q.bind(2, type);
      q.bind(19, key);
      q.exec();
    }
  }

  PaintCountingWindow& open(const std::string& key) {
    // The window is owned here before the registry gets its raw pointer. Growth of the vector
    // moves only the unique_ptrs, so that pointer and the returned reference stay valid.
    windows.push_back(std::make_unique<PaintCountingWindow>(key));
    const int slot = state.registry.AllocateSheetWindowSlot();
    state.registry.setWindow(slot, windows.back().get());
    ++state.registry.OpenSheetCount;
    return *windows.back();
  }

  // Frees the slot but keeps the window object, so indexes into windows do not shift.
  void close(const std::string& key) {
    const int slot = state.registry.FindSheetWindow(key);
    state.registry.markFree(slot);
    --state.registry.OpenSheetCount;
  }

  // Gives -999999 when the sheet has no row, which keeps a missing sheet apart from a stored 0.
  // The column name is put into the text because SQL cannot bind identifiers.
  double sheetValue(const std::string& key, const std::string& column) {
    SQLite::Statement q(db.sql(),
                        "SELECT " + bracket(column) + " FROM [TempSheetList] WHERE [Sheet] = ?");
    q.bind(1, key);
    return q.executeStep() ? q.getColumn(0).getDouble() : -999999.0;
  }

  void setSheetValue(const std::string& key, const std::string& column, double value) {
    SQLite::Statement q(db.sql(),
                        "UPDATE [TempSheetList] SET " + bracket(column) + " = ? WHERE [Sheet] = ?");
    q.bind(1, value);
    q.bind(2, key);
    q.exec();
  }

  struct StrikeRow {
    int count = 0;
    double units = 0;
    double traded = 0;
  };
  // The aggregates yield one row even without a match, and TOTAL then gives 0.0, so only count
  // tells a missing strike from one with zero units.
  StrikeRow strikeRow(const std::string& key, double strike, const std::string& type) {
    SQLite::Statement q(db.sql(),
                        "SELECT COUNT(*), TOTAL([Units]), TOTAL([Traded]) FROM [TempSheets] "
                        "WHERE [Sheet] = ? AND [Strike] = ? AND [C_P] = ?");
    q.bind(1, key);
    q.bind(2, strike);
    q.bind(3, type);
    q.executeStep();
    return {q.getColumn(0).getInt(), q.getColumn(1).getDouble(), q.getColumn(2).getDouble()};
  }

  void setStrikeRow(const std::string& key, double strike, const std::string& type, double units,
                    double traded) {
    SQLite::Statement q(db.sql(),
                        "UPDATE [TempSheets] SET [Units] = ?, [Traded] = ? WHERE [Sheet] = ? AND "
                        "[Strike] = ? AND [C_P] = ?");
    q.bind(1, units);
    q.bind(2, traded);
    q.bind(3, key);
    q.bind(4, strike);
    q.bind(5, type);
    q.exec();
  }

  int count(const std::string& sqlText) {
    SQLite::Statement q(db.sql(), sqlText);
    q.executeStep();
    return q.getColumn(0).getInt();
  }

  int trackRows() { return count("SELECT COUNT(*) FROM [TempTrack]"); }

  std::vector<std::unique_ptr<PaintCountingWindow>> windows;
};

}  // namespace quillon::test
