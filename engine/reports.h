#pragma once

#include <string>

#include "appstate.h"
#include "rowset.h"

namespace quillon {

// The reports of "Select Report". The last three have no printout: choosing them only rebuilds
// TempSheet.
enum class ReportKind {
  SheetSummaryOnePage,
  SheetSummary,
  SheetReport,
  OpenPosition,
  Simulation,
  Expenses,
  Margin,
  CallPutDetails,
  CallPutSummary,
};

// Whether a report has a printout and a viewer.
bool hasPrintout(ReportKind kind);

// The sheets a report covers: every sheet, or the one sheet named by its key.
struct ReportScope {
  bool allSheets = true;
  std::string sheet;
};

// Prepares the tables `kind` reads for `scope`: TempSheet becomes the open strike rows of the
// scope's sheets (a sheet without open strikes gets one filler row of zeros bearing its key), in
// one unit of work; then the simulation report has its simulation rows rebuilt, the expense
// report TempExp for every sheet. False when nothing is to be shown: the report has no printout,
// or the all-sheets scope finds no sheet. Failures pass to the caller.
bool PrepareReport(AppState& state, ReportKind kind, const ReportScope& scope);

// The simulation rows of the simulation report: FillSimMin in "AUTO" over the scope, each sheet
// centred on its own market level; TempSim then holds the rows of every sheet simulated so far.
void PrepareSimulationForReport(AppState& state, const ReportScope& scope);

// The tables a printout reads.
enum class ReportTable { TempSheetList, TempSheet, TempSim, TempExp };

// The rows of `table` for the scope's sheets, in the order of the sheets (expiry, symbol, key)
// and, within a sheet, as they were written; a linked table's rows only for sheets that exist.
// The sheet key reaches the statement as a bound value. TempSheetList's NetBalance is the
// sheet's net balance as its window computes it from the row's Balance and Expense
// (SheetNetBalance), not the stored column, which the totals never write.
RowSet ReadReportTable(AppState& state, ReportTable table, const ReportScope& scope);

}  // namespace quillon
