#pragma once

class QWidget;

namespace quillon {

// The buttons of a window's title bar beside its system menu.
enum class TitleButtons {
  Close,
  MinimiseClose,
  MinimiseMaximiseClose,
  All,  // whatever the platform gives a window by default
};

// Sets up a window of the higher layers, built with the main window as its owner (its parent
// widget): a top-level window of its own, not one of the main window's children, transient for
// its owner (the window manager keeps it above the main window), with a title bar, its system
// menu and `buttons`, and deleted when it closes.
void SetUpOwnedWindow(QWidget& window, TitleButtons buttons = TitleButtons::Close);

}  // namespace quillon
