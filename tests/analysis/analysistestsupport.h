#pragma once

#include <QWidget>
#include <string>

#include "../engine/tradebook_support.h"
#include "shellcontext.h"

namespace quillon::test {

// The main window as the analysis windows see it: nothing but a parent for their dialogs.
class AnalysisMain : public MainWindowPort {
 public:
  void QuitApplication() override {}
  void RefreshSheetList() override {}
  std::string selectedSheet() const override { return {}; }
  void OpenSheetWindow() override {}
  QMdiArea* mdiArea() override { return nullptr; }
  QWidget* mainWidget() override { return nullptr; }
  frmSheetList* activeSheetWindow() override { return nullptr; }
};

// A trade book with the context the analysis windows are built with.
struct AnalysisBook : TradeBook {
  AnalysisMain main;
  NoWindowLaunchers launchers;
  ShellContext ctx{state, launchers, main};
};

}  // namespace quillon::test
