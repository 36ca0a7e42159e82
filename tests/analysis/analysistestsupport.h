#pragma once

#include <QApplication>
#include <QColor>
#include <QPointer>
#include <memory>
#include <string>

#include "../engine/tradebook_support.h"
#include "../sheets/sheetstestsupport.h"

namespace quillon::test {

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
