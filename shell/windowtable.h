#pragma once

#include <functional>
#include <map>

#include "windowlaunchers.h"

class QObject;
class QWidget;

namespace quillon {

struct ShellContext;
class ShellCommand;

// Builds one top-level window of a higher layer: with the program's context, owned by `owner` (the
// main window), so that it goes with the main window (see SetUpOwnedWindow).
using WindowFactory = std::function<QWidget*(ShellContext& ctx, QWidget* owner)>;
// Builds the object of one command (see ShellCommand), owned by `owner`.
using CommandFactory = std::function<ShellCommand*(ShellContext& ctx, QObject* owner)>;

// Which window each WindowId opens. Each layer fills it in its registration function
// (registerSheetsWindows, registerAnalysisWindows, registerAdminWindows), which app/ calls once at
// the start; a new window is one line there.
class WindowTable {
 public:
  void add(WindowId id, WindowFactory factory) { factories_[id] = std::move(factory); }

  // The usual case: a window built as `Window(ctx, owner)`.
  template <typename Window>
  void add(WindowId id) {
    add(id, [](ShellContext& ctx, QWidget* owner) -> QWidget* { return new Window(ctx, owner); });
  }

  // The factory of `id`, or nullptr when this build has no such window.
  const WindowFactory* find(WindowId id) const {
    const auto it = factories_.find(id);
    return it == factories_.end() ? nullptr : &it->second;
  }

  void add(CommandId id, CommandFactory factory) { commands_[id] = std::move(factory); }
  // The usual case: a command built as `Command(ctx, owner)`.
  template <typename Command>
  void add(CommandId id) {
    add(id, CommandFactory([](ShellContext& ctx, QObject* owner) -> ShellCommand* {
          return new Command(ctx, owner);
        }));
  }
  const CommandFactory* find(CommandId id) const {
    const auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : &it->second;
  }

 private:
  std::map<WindowId, WindowFactory> factories_;
  std::map<CommandId, CommandFactory> commands_;
};

}  // namespace quillon
