#pragma once

#include <functional>
#include <string>

namespace quillon {

// The windows of the higher layers (new sheet, manual trade, trade track, analysis, settings,
// login and lock, ...) that the main window and the sheet windows open. The shell declares them by
// name; app/ wires in the concrete windows. A window that is not built yet is simply not shown.
enum class WindowId {
  New,            // frmNew, "Create New Sheet"
  Manual,         // frmManual, "Manual Trade" (use showManual for its presets)
  Track,          // frmTrack
  AddStrike,      // frmAddStrike, "Add Strike"
  Unload,         // frmUnload
  AtOnce,         // frmAtonce, bulk trade-file import
  LoadFile,       // single trade-file load window
  Aggregate,      // frmAggregate
  Expense,        // frmExpense, "Expenses"
  NetPosition,    // frmNetPosition
  Reports,        // frmReports, "Select Report"
  Simulation,     // frmSimulation
  AutoSquareOff,  // frmAutoSquareOff
  About,          // frmAbout
  Settings,       // frmSettings
  Charges,        // frmCharges
  Lock,           // frmLockWorkstation, "Lock WorkStation"
  ShortCuts,      // frmShortCuts
  ScriptMaster,   // frmScriptMaster
  ColumnProfile,  // frmColumnProfile
};

// The commands of the higher layers that the sheet windows run (see ShellCommand).
enum class CommandId {
  SpanLoad,  // mnuSpanLoad, the SPAN margin run
};

// What a launcher of the manual trade dialog presets: one instrument chosen, three boxes' texts.
struct ManualPreset {
  enum class Instrument { Call, Put, Future, Equity };
  Instrument instrument = Instrument::Future;
  std::string strike;
  std::string quantity;
  std::string price;
};

class WindowLaunchers {
 public:
  virtual ~WindowLaunchers() = default;
  // Shows the window modeless (or brings it forward when it is open). False when this build has
  // no such window.
  virtual bool show(WindowId id) = 0;
  // Shows the manual trade dialog, presets it and gives its quantity box the focus.
  virtual bool showManual(const ManualPreset& preset) = 0;
  // Runs a command of a higher layer. False when this build has no such command.
  virtual bool run(CommandId id) {
    (void)id;
    return false;
  }
  // A way out of the program asks the commands under way first (ShellCommand::holdExit): true
  // when one of them holds it.
  virtual bool holdExit(const std::function<void()>& goOn) {
    (void)goOn;
    return false;
  }
  // The program ends at once: every command's outside program is ended (ShellCommand::endAtOnce).
  virtual void endCommandsAtOnce() {}
};

// Launchers that open nothing: for tests and for windows that come later.
class NoWindowLaunchers : public WindowLaunchers {
 public:
  bool show(WindowId) override { return false; }
  bool showManual(const ManualPreset&) override { return false; }
};

}  // namespace quillon
