#pragma once

#include <QString>
#include <memory>

#include "appstate.h"
#include "reportdocument.h"
#include "reports.h"

namespace quillon {

// The caption of a report's viewer window, which is also the printout's title.
QString reportCaption(ReportKind kind);
// The object name of a report's viewer window (frmReportSheetReport, ...).
QString reportWindowName(ReportKind kind);

// The printout of `kind` over the tables as they stand for `scope`: its tables grouped by sheet,
// with totals.
QString reportBodyHtml(AppState& state, ReportKind kind, const ReportScope& scope);
std::unique_ptr<ReportDocument> renderReport(AppState& state, ReportKind kind,
                                             const ReportScope& scope);

}  // namespace quillon
