#include "analysiswindows.h"

#include "frmautosquareoff.h"
#include "frmnetposition.h"
#include "frmreports.h"
#include "spanrun.h"
#include "windowtable.h"

namespace quillon {

void registerAnalysisWindows(WindowTable& table) {
  table.add<frmAutoSquareOff>(WindowId::AutoSquareOff);
  table.add<SpanRun>(CommandId::SpanLoad);
  table.add<frmNetPosition>(WindowId::NetPosition);
  table.add<frmReports>(WindowId::Reports);
}

}  // namespace quillon
