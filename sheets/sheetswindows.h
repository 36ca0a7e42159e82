#pragma once

namespace quillon {

class WindowTable;

// The trade windows: new sheet, add strike, manual trade and the trade-management windows.
void registerSheetsWindows(WindowTable& table);

}  // namespace quillon
