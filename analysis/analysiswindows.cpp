#include "analysiswindows.h"

#include "windowtable.h"

namespace quillon {

void registerAnalysisWindows(WindowTable& table) { (void)table; }

}  // namespace quillon
