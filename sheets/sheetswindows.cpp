/*
 * Ties the ids of the trade windows to their classes in the caller's table; each id must go with
 * the class meant to open for it, as nothing here checks the pairing.
 */
#include "sheetswindows.h"

#include "frmaddstrike.h"
#include "frmatonce.h"
#include "frmmanual.h"
#include "frmnew.h"
#include "frmremoteload.h"
#include "frmtrack.h"
#include "frmunload.h"
#include "windowtable.h"

namespace quillon {

void registerSheetsWindows(WindowTable& table) {
  table.add<frmNew>(WindowId::New);
  table.add<frmManual>(WindowId::Manual);
  table.add<frmAddStrike>(WindowId::AddStrike);
  table.add<frmTrack>(WindowId::Track);
  table.add<frmUnload>(WindowId::Unload);
  table.add<frmAtonce>(WindowId::AtOnce);
  table.add<frmRemoteLoad>(WindowId::LoadFile);
}

}  // namespace quillon
