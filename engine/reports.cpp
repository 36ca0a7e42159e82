/*
 * Fills the working tables behind the reports and reads them back in sheet order. PrepareReport
 * has to run first: it rebuilds TempSheet from TempSheets, then runs the extra step that the
 * simulation and expense reports need. ReadReportTable then returns the rows of one table. The two
 * are linked only through the database, so they should be given the same scope.
 */
#include "reports.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/Statement.h>

#include <vector>

#include "database.h"
#include "expenses.h"
#include "sheettotals.h"
#include "simulation.h"

namespace quillon {
namespace {

std::string textOf(const SQLite::Column& c) { return c.isNull() ? std::string() : c.getString(); }

void fillSheet(Database& db, const std::string& key) {
  SQLite::Statement open(db.sql(),
                         "SELECT COUNT(*) FROM [TempSheets] WHERE [Sheet] = ? AND [Units] <> 0");
  open.bind(1, key);
  open.executeStep();
  if (open.getColumn(0).getInt64() > 0) {
    // Without a column list the copy goes by position, so both tables need the same columns in the
    // same order. The sorting sets the order of insertion, which ReadReportTable later restores
    // through rowid.
    SQLite::Statement copy(db.sql(),
                           "INSERT INTO [TempSheet] SELECT * FROM [TempSheets] WHERE [Sheet] = ? "
                           "AND [Units] <> 0 ORDER BY [Strike], [C_P]");
    copy.bind(1, key);
    copy.exec();
  } else {
    // Eighteen zeros and the key: TempSheet must have exactly 19 columns, the sheet key last.
    SQLite::Statement filler(db.sql(),
                             "INSERT INTO [TempSheet] VALUES (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                             "0, 0, 0, 0, 0, 0, ?)");
    filler.bind(1, key);
    filler.exec();
  }
}

// Rebuilds TempSheet; false when the all-sheets scope has no sheet.
bool rebuildTempSheet(Database& db, const ReportScope& scope) {
  Savepoint work(db);
  db.exec("DELETE FROM [TempSheet]");
  if (scope.allSheets) {
    // The keys are collected first, and the inner block ends the listing statement before any
    // insert begins.
    std::vector<std::string> sheets;
    {
      SQLite::Statement list(db.sql(), "SELECT [Sheet] FROM [TempSheetList]");
      while (list.executeStep()) sheets.push_back(textOf(list.getColumn(0)));
    }
    if (sheets.empty()) {
      // Released here too, so TempSheet stays emptied instead of keeping an earlier report's rows.
      work.release();
      return false;
    }
    for (const std::string& key : sheets) fillSheet(db, key);
  } else {
    // The key is not looked up in TempSheetList; an unlisted one can get a filler row, which the
    // join in ReadReportTable leaves out.
    fillSheet(db, scope.sheet);
  }
  work.release();
  return true;
}

}  // namespace

bool hasPrintout(ReportKind kind) {
  return kind != ReportKind::Margin && kind != ReportKind::CallPutDetails &&
         kind != ReportKind::CallPutSummary;
}

void PrepareSimulationForReport(AppState& state, const ReportScope& scope) {
  // "AUTO": each sheet centred on its market, its own price step, 20 steps each way; the four
  // numbers are not used.
  FillSimMin(state, scope.allSheets ? "ALL" : scope.sheet, 2400, 10, 10, 10, "AUTO");
}

bool PrepareReport(AppState& state, ReportKind kind, const ReportScope& scope) {
  if (!rebuildTempSheet(state.db, scope)) return false;
  // The extra preparation runs after TempSheet's unit has ended: it may ask the user.
  switch (kind) {
    case ReportKind::Simulation:
      PrepareSimulationForReport(state, scope);
      break;
    case ReportKind::Expenses:
      // Built for every sheet whatever the scope; ReadReportTable narrows the rows down when they
      // are read.
      BuildExpenses(state, "ALL", "ALL", std::nullopt);
      break;
    default:
      break;
  }
  return hasPrintout(kind);
}

RowSet ReadReportTable(AppState& state, ReportTable table, const ReportScope& scope) {
  // Only these fixed names are joined into the SQL text, as a table name cannot be a bound value.
  const char* name = "[TempSheetList]";
  switch (table) {
    case ReportTable::TempSheetList:
      break;
    case ReportTable::TempSheet:
      name = "[TempSheet]";
      break;
    case ReportTable::TempSim:
      name = "[TempSim]";
      break;
    case ReportTable::TempExp:
      name = "[TempExp]";
      break;
  }
  std::string sql;
  if (table == ReportTable::TempSheetList) {
    sql =
        "SELECT * FROM [TempSheetList] AS l WHERE (?1 = 1 OR l.[Sheet] = ?2) "
        "ORDER BY l.[ExpSort], l.[Symbol], l.[Sheet]";
  } else {
    // Selecting t.* keeps the list's columns out of the result; the list only filters and sorts.
    sql = std::string("SELECT t.* FROM ") + name +
          " AS t JOIN [TempSheetList] AS l ON l.[Sheet] = t.[Sheet] WHERE (?1 = 1 OR l.[Sheet] = "
          "?2) ORDER BY l.[ExpSort], l.[Symbol], l.[Sheet], t.rowid";
  }
  SQLite::Statement q(state.db.sql(), sql);
  // With 1 the first half of the condition holds for every row, and the sheet key bound next has
  // no effect.
  q.bind(1, scope.allSheets ? 1 : 0);
  q.bind(2, scope.sheet);
  RowSet rows = readRowSet(q);
  if (table == ReportTable::TempSheetList) {
    const int balance = rows.column("Balance");
    const int expense = rows.column("Expense");
    const int net = rows.column("NetBalance");
    for (std::vector<CellValue>& row : rows.rows) {
      // Changes only the rows being returned; the table keeps its stored value.
      row[net] = SheetNetBalance(cellNumber(row[balance]), cellNumber(row[expense]));
    }
  }
  return rows;
}

}  // namespace quillon
