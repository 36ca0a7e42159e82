#pragma once

#include <optional>
#include <string>

#include "appstate.h"
#include "windowlaunchers.h"

class QMdiArea;
class QWidget;

namespace quillon {

// What the sheet windows and the other child windows need of the main window.
class MainWindowPort {
 public:
  virtual ~MainWindowPort() = default;
  // The sheet window's Exit: "Are U Sure?", "Save All Sheets ?", then the end of the program.
  virtual void QuitApplication() = 0;
  // The sheet list's RefreshFlexGrid.
  virtual void RefreshSheetList() = 0;
  // The sheet key selected in the sheet list's grid (the current cell's text).
  virtual std::string selectedSheet() const = 0;
  // Opens a window for the sheet selected in the sheet list, or brings its window forward.
  virtual void OpenSheetWindow() = 0;
  virtual QMdiArea* mdiArea() = 0;
  virtual QWidget* mainWidget() = 0;
  // The active child window when it is a sheet window, otherwise nullptr.
  virtual SheetWindow* activeSheetWindow() = 0;
  // The sheet key of the active sheet window, its txtSymbol box as it reads; none without one.
  std::optional<std::string> activeSheetKey() {
    const SheetWindow* w = activeSheetWindow();
    return w ? std::optional<std::string>(w->boxText("txtSymbol")) : std::nullopt;
  }
  // The sheet window that is the application's active window: the main window is the active
  // window and a sheet window its active child. Nullptr while any other window (a dialog, the
  // sheet list) is active. The timed trade load and the price feed act only on it, so that a
  // load's messages never come up over a dialog.
  virtual SheetWindow* applicationSheetWindow() { return nullptr; }

  // The sheet list's DeleteSheet: asks "Delete : " and the key, deletes the sheet everywhere and
  // closes its window. Failures pass to the caller.
  virtual void DeleteSheet(const std::string& key) { (void)key; }

  // The sheet list's layout keys pressed in a sheet window (the sheet list's own keys do the
  // same). `toggle` is the pressing window's own F12 state: unset at its load, then True or False.
  // Ctrl+S: make the sheet list visible when it is hidden, then give it the focus.
  virtual void ShowSheetList() {}
  // F11: hide the sheet list (toggle False, sheet windows to the top) or show it again (toggle
  // True, sheet windows below it) and give the focus back to the window of `slot`.
  virtual void ToggleSheetList(int slot, std::optional<bool>& toggle) {
    (void)slot;
    (void)toggle;
  }
  // F12 while the sheet list is visible: its saved height (toggle True) or nearly the whole main
  // window (toggle False or unset); the toggle flips and the sheet list takes the focus.
  virtual void SwitchSheetListHeight(std::optional<bool>& toggle) { (void)toggle; }

  // What the settings editor has the main window load again from the stored settings: the trade
  // folders, the file-name patterns, the trade-load timer, the price timer and its connection.
  virtual void ChangePath() {}
  virtual void ChangeFormat() {}
  virtual void CheckOnlineLoad() {}
  virtual void CheckOnlinePrice() {}
};

// Handed to every window of the program: the shared state, the launchers of the windows of the
// higher layers and the main window.
struct ShellContext {
  AppState& state;
  WindowLaunchers& launchers;
  MainWindowPort& main;
};

}  // namespace quillon
