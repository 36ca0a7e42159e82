/*
 * Enters seven window classes in the caller's table, each under its WindowId. A further window
 * needs its include and its own add line here; an id goes with one class in this list.
 */
#include "adminwindows.h"

#include "frmabout.h"
#include "frmcharges.h"
#include "frmcolumnprofile.h"
#include "frmlockworkstation.h"
#include "frmscriptmaster.h"
#include "frmsettings.h"
#include "frmshortcuts.h"
#include "windowtable.h"

namespace quillon {

void registerAdminWindows(WindowTable& table) {
  table.add<frmCharges>(WindowId::Charges);
  table.add<frmSettings>(WindowId::Settings);
  table.add<frmLockWorkstation>(WindowId::Lock);
  table.add<frmAbout>(WindowId::About);
  table.add<frmShortCuts>(WindowId::ShortCuts);
  table.add<frmScriptMaster>(WindowId::ScriptMaster);
  table.add<frmColumnProfile>(WindowId::ColumnProfile);
}

}  // namespace quillon
