#include "analysiswindows.h"

#include "frmautosquareoff.h"
#include "spanrun.h"
#include "windowtable.h"

namespace quillon {

void registerAnalysisWindows(WindowTable& table) {
  table.add<frmAutoSquareOff>(WindowId::AutoSquareOff);
  table.add<SpanRun>(CommandId::SpanLoad);
}

}  // namespace quillon
