#pragma once

#include <string>

namespace quillon {

// Reads a written workbook back from the descriptor `fd` (from its start, whatever its offset):
// the zip's central directory, every part inflated against its CRC and size, and the worksheet
// xl/worksheets/sheet1.xml whole (ending in its closing tag) and holding the row numbered
// `lastRow` (counted from 1; 0 when the sheet has no rows). Empty when the workbook is sound,
// otherwise what is wrong with it.
std::string WorkbookFault(int fd, int lastRow);

}  // namespace quillon
