#pragma once

namespace quillon::reliability {

// The child process of the signal tests (reliability_qt_tests --signal-child WAY FOLDER): the
// program's main window on a fresh installation in FOLDER, its launchers and its signal handling,
// as the program builds them. It opens a unit of work that writes a row, says "pumping" on its
// descriptor 3 and pumps events one WAY: "span" (the SPAN run waiting for the calculator
// FOLDER/spanit), "box" (a message box), "doevents" (a DoEvents loop) or "main" (the main loop).
// Should the way ever return, it says "returned" and ends with status 3.
int RunSignalChild(int argc, char** argv);

}  // namespace quillon::reliability
