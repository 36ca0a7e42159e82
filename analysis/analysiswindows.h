#pragma once

namespace quillon {

class WindowTable;

// The analysis windows: simulation, net position, aggregates, expenses, SPAN margin, square-off
// and the reports.
void registerAnalysisWindows(WindowTable& table);

}  // namespace quillon
