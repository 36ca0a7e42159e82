/*
 * Keeps at most one live window and one live command per id, built on first demand by the
 * factories the constructor registers. bringUp and command do the building; show, showManual and
 * run go through them and so return false until attach has supplied the context.
 */
#include "applaunchers.h"

#include <QWidget>

#include "adminwindows.h"
#include "analysiswindows.h"
#include "frmmanual.h"
#include "sheetswindows.h"

namespace quillon {

AppWindowLaunchers::AppWindowLaunchers() {
  registerSheetsWindows(table_);
  registerAnalysisWindows(table_);
  registerAdminWindows(table_);
}

AppWindowLaunchers::~AppWindowLaunchers() {
  // A QPointer turns null when its object is deleted elsewhere, as by its parent, so nothing is
  // deleted twice.
  for (auto& [id, window] : open_) delete window.data();
  for (auto& [id, command] : commands_) delete command.data();
}

void AppWindowLaunchers::attach(ShellContext& ctx) { ctx_ = &ctx; }

QWidget* AppWindowLaunchers::bringUp(WindowId id) {
  if (!ctx_) return nullptr;
  // Empty on first use and again after the window was deleted; either way it is built anew.
  QPointer<QWidget>& slot = open_[id];
  if (!slot) {
    const WindowFactory* factory = table_.find(id);
    if (!factory) return nullptr;
    // Owned by the main window so that it goes with it (and, without a minimise button, stays
    // above it), but a window of its own, not one of the main window's children.
    slot = (*factory)(*ctx_, ctx_->main.mainWidget());
    if (!slot) return nullptr;
  }
  if (slot->isMinimized()) slot->showNormal();
  slot->show();
  slot->raise();
  slot->activateWindow();
  return slot.data();
}

bool AppWindowLaunchers::show(WindowId id) { return bringUp(id) != nullptr; }

bool AppWindowLaunchers::showManual(const ManualPreset& preset) {
  // The window is built and shown before the preset is applied.
  auto* manual = qobject_cast<frmManual*>(bringUp(WindowId::Manual));
  if (!manual) return false;
  manual->preset(preset);
  return true;
}

ShellCommand* AppWindowLaunchers::command(CommandId id) {
  if (!ctx_) return nullptr;
  QPointer<ShellCommand>& slot = commands_[id];
  if (!slot) {
    const CommandFactory* factory = table_.find(id);
    if (!factory) return nullptr;
    slot = (*factory)(*ctx_, ctx_->main.mainWidget());
  }
  return slot.data();
}

bool AppWindowLaunchers::run(CommandId id) {
  ShellCommand* c = command(id);
  if (!c) return false;
  c->run();
  return true;
}

bool AppWindowLaunchers::holdExit(const std::function<void()>& goOn) {
  // Only commands built already can be under way.
  for (auto& [id, command] : commands_) {
    // The first command that holds the exit ends the search, so goOn reaches no later one and
    // cannot be queued twice. True means only that the exit must wait: SpanRun also returns it
    // when the user declines to stop.
    if (command && command->holdExit(goOn)) return true;
  }
  return false;
}

void AppWindowLaunchers::endCommandsAtOnce() {
  for (auto& [id, command] : commands_) {
    if (command) command->endAtOnce();
  }
}

QWidget* AppWindowLaunchers::openWindow(WindowId id) const {
  // find, unlike the subscript, adds no empty slot.
  const auto it = open_.find(id);
  return it == open_.end() ? nullptr : it->second.data();
}

}  // namespace quillon
