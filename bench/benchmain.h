#pragma once

#include <string>

#include "shellcontext.h"

namespace quillon::bench {

// The main window as a benchmark's windows see it: no sheet list, no frame, and the sheet window
// a benchmark makes the active one.
class BenchMain : public MainWindowPort {
 public:
  void QuitApplication() override {}
  void RefreshSheetList() override {}
  std::string selectedSheet() const override { return {}; }
  void OpenSheetWindow() override {}
  QMdiArea* mdiArea() override { return nullptr; }
  QWidget* mainWidget() override { return nullptr; }
  SheetWindow* activeSheetWindow() override { return active; }

  SheetWindow* active = nullptr;
};

}  // namespace quillon::bench
