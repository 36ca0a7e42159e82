#include "applaunchers.h"

#include <QWidget>

#include "frmaddstrike.h"
#include "frmmanual.h"
#include "frmnew.h"

namespace quillon {

AppWindowLaunchers::AppWindowLaunchers() = default;

AppWindowLaunchers::~AppWindowLaunchers() {
  delete new_.data();
  delete manual_.data();
  delete addStrike_.data();
}

void AppWindowLaunchers::attach(ShellContext& ctx) { ctx_ = &ctx; }

template <typename Window>
Window* AppWindowLaunchers::bringUp(QPointer<Window>& slot) {
  if (!slot) {
    // Owned by the main window so that it stays above it and goes with it, but a window of its
    // own, not one of the main window's children.
    slot = new Window(*ctx_, ctx_->main.mainWidget());
  }
  if (slot->isMinimized()) slot->showNormal();
  slot->show();
  slot->raise();
  slot->activateWindow();
  return slot.data();
}

bool AppWindowLaunchers::show(WindowId id) {
  if (!ctx_) return false;
  switch (id) {
    case WindowId::New:
      bringUp(new_);
      return true;
    case WindowId::Manual:
      bringUp(manual_);
      return true;
    case WindowId::AddStrike:
      bringUp(addStrike_);
      return true;
    default:
      return false;
  }
}

bool AppWindowLaunchers::showManual(const ManualPreset& preset) {
  if (!ctx_) return false;
  bringUp(manual_)->preset(preset);
  return true;
}

QWidget* AppWindowLaunchers::openWindow(WindowId id) const {
  switch (id) {
    case WindowId::New:
      return new_.data();
    case WindowId::Manual:
      return manual_.data();
    case WindowId::AddStrike:
      return addStrike_.data();
    default:
      return nullptr;
  }
}

}  // namespace quillon
