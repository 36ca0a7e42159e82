#pragma once

#include <QPointer>

#include "shellcontext.h"
#include "windowlaunchers.h"

class QWidget;

namespace quillon {

class frmAddStrike;
class frmManual;
class frmNew;

// Opens the program's top-level windows by name for the main window, the sheet list and the sheet
// windows. Each window exists once: opening it again only brings it forward, with its boxes as
// they are. The windows need the shared state, so they open only once the launchers are attached
// to the main window's context; ids without a window in this build open nothing.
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

  // The open window of `id`, or nullptr.
  QWidget* openWindow(WindowId id) const;

 private:
  template <typename Window>
  Window* bringUp(QPointer<Window>& slot);

  ShellContext* ctx_ = nullptr;
  QPointer<frmNew> new_;
  QPointer<frmManual> manual_;
  QPointer<frmAddStrike> addStrike_;
};

}  // namespace quillon
