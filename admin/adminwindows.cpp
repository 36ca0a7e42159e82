#include "adminwindows.h"

#include "windowtable.h"

namespace quillon {

void registerAdminWindows(WindowTable& table) { (void)table; }

}  // namespace quillon
