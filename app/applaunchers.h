#pragma once

#include <QPointer>
#include <map>

#include "shellcommand.h"
#include "shellcontext.h"
#include "windowlaunchers.h"
#include "windowtable.h"

class QWidget;

namespace quillon {

// Opens the program's top-level windows by name for the main window, the sheet list and the sheet
// windows, from the window table the layers fill. Each window exists once: opening it again only
// brings it forward, with its boxes as they are. The windows need the shared state, so they open
// only once the launchers are attached to the main window's context; ids without a window in this
// build open nothing.
class AppWindowLaunchers : public WindowLaunchers {
 public:
  AppWindowLaunchers();
  ~AppWindowLaunchers() override;
  AppWindowLaunchers(const AppWindowLaunchers&) = delete;
  AppWindowLaunchers& operator=(const AppWindowLaunchers&) = delete;

  // The context the windows are built with (the main window's, once it has loaded).
  void attach(ShellContext& ctx);

  bool show(WindowId id) override;
  bool showManual(const ManualPreset& preset) override;
  bool run(CommandId id) override;
  bool holdExit(const std::function<void()>& goOn) override;
  void endCommandsAtOnce() override;

  // The object of command `id`, built when it does not exist yet (so that tests can replace its
  // dialogs before its first run); nullptr when the table has none or nothing is attached.
  ShellCommand* command(CommandId id);

  // The open window of `id`, or nullptr.
  QWidget* openWindow(WindowId id) const;

  const WindowTable& table() const { return table_; }

 private:
  // The window of `id`, built when it is not open, shown and brought forward; nullptr when the
  // table has none.
  QWidget* bringUp(WindowId id);

  ShellContext* ctx_ = nullptr;
  WindowTable table_;
  std::map<WindowId, QPointer<QWidget>> open_;
  std::map<CommandId, QPointer<ShellCommand>> commands_;
};

}  // namespace quillon
