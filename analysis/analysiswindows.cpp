#include "analysiswindows.h"

#include "frmaggregate.h"
#include "frmautosquareoff.h"
#include "frmexpense.h"
#include "frmnetposition.h"
#include "frmreports.h"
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
  table.add<frmNetPosition>(WindowId::NetPosition);
  table.add<frmReports>(WindowId::Reports);
}

}  // namespace quillon
