#pragma once

namespace quillon {

class WindowTable;

// The administration windows: charge rates, settings, symbol master, column profiles, the lock,
// About and the shortcut list.
void registerAdminWindows(WindowTable& table);

}  // namespace quillon
