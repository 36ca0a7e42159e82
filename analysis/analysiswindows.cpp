#include "analysiswindows.h"

#include "frmaggregate.h"
#include "frmexpense.h"
#include "frmsimulation.h"
#include "windowtable.h"

namespace quillon {

void registerAnalysisWindows(WindowTable& table) {
  table.add<frmSimulation>(WindowId::Simulation);
  table.add<frmAggregate>(WindowId::Aggregate);
  table.add<frmExpense>(WindowId::Expense);
}

}  // namespace quillon
