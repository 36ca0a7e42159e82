#include "sheetswindows.h"

#include "frmaddstrike.h"
#include "frmmanual.h"
#include "frmnew.h"
#include "windowtable.h"

namespace quillon {

void registerSheetsWindows(WindowTable& table) {
  table.add<frmNew>(WindowId::New);
  table.add<frmManual>(WindowId::Manual);
  table.add<frmAddStrike>(WindowId::AddStrike);
}

}  // namespace quillon
