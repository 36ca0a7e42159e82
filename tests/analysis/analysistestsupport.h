#pragma once

#include <QApplication>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "../engine/tradebook_support.h"
#include "../sheets/sheetstestsupport.h"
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
  SheetWindow* activeSheetWindow() override { return nullptr; }
};

// A trade book with the context the analysis windows are built with.
struct AnalysisBook : TradeBook {
  AnalysisMain main;
  NoWindowLaunchers launchers;
  ShellContext ctx{state, launchers, main};
};

// A trade book with the shell context of the analysis windows; `activate` makes a (recording)
// sheet window of a key the main window's active child.
struct AnalysisFixture {
  AnalysisFixture() : ctx{b.state, launchers, main} {}

  void activate(const std::string& key) {
    active = std::make_unique<RecordingSheetWindow>(ctx, key);
    main.active = active.get();
  }

  TradeBook b;
  NoWindowLaunchers launchers;
  FakeMainWindow main;
  ShellContext ctx;
  std::unique_ptr<RecordingSheetWindow> active;
};

// Opens a window of the analysis layer shown, as the launchers show it; deleted at the end.
template <typename Window>
struct Opened {
  explicit Opened(ShellContext& ctx) : w(new Window(ctx)) {
    w->show();
    w->activateWindow();
    settle();
  }
  ~Opened() { delete w.data(); }
  Window* operator->() const { return w.data(); }
  template <typename T>
  T* child(const char* name) const {
    return w->template findChild<T*>(QString::fromLatin1(name));
  }
  QPointer<Window> w;
};

}  // namespace quillon::test
