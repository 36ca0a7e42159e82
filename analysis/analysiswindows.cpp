/*
 * Enters four window classes under window ids and SpanRun under a command id in the caller's
 * table; a new analysis window needs its own line here.
 */
#include "analysiswindows.h"

#include "frmaggregate.h"
#include "frmautosquareoff.h"
#include "frmexpense.h"
#include "frmsimulation.h"
#include "spanrun.h"
#include "windowtable.h"

namespace quillon {

void registerAnalysisWindows(WindowTable& table) {
  table.add<frmSimulation>(WindowId::Simulation);
  table.add<frmAggregate>(WindowId::Aggregate);
  table.add<frmExpense>(WindowId::Expense);
  table.add<frmAutoSquareOff>(WindowId::AutoSquareOff);
  table.add<SpanRun>(CommandId::SpanLoad);
}

}  // namespace quillon
