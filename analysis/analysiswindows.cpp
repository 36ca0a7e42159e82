#include "analysiswindows.h"

#include "frmnetposition.h"
#include "frmreports.h"
#include "windowtable.h"

namespace quillon {

void registerAnalysisWindows(WindowTable& table) {
  table.add<frmNetPosition>(WindowId::NetPosition);
  table.add<frmReports>(WindowId::Reports);
}

}  // namespace quillon
