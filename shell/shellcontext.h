#pragma once

#include <string>

#include "appstate.h"
#include "windowlaunchers.h"

class QMdiArea;
class QWidget;

namespace quillon {

class frmSheetList;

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
  virtual frmSheetList* activeSheetWindow() = 0;
};

// Handed to every window of the program: the shared state, the launchers of the windows of the
// higher layers and the main window.
struct ShellContext {
  AppState& state;
  WindowLaunchers& launchers;
  MainWindowPort& main;
};

}  // namespace quillon
