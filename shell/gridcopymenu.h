#pragma once

namespace quillon {

class FlexGrid;

// Gives a grid its pop-up menu `mnuHidden` of one entry, "Copy" (`mnuCopy`), which puts the whole
// grid on the clipboard; it opens where the right mouse button is pressed over the grid.
void InstallCopyMenu(FlexGrid& grid);

}  // namespace quillon
