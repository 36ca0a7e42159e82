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
// widget): a top-level window of its own, not one of the main window's children, with a title
// bar, its system menu and `buttons`, and deleted when it closes. Without a minimise button it is
// transient for its owner (the window manager keeps it above the main window); with one it is an
// ordinary window, which minimises alone.
void SetUpOwnedWindow(QWidget& window, TitleButtons buttons = TitleButtons::Close);

// Gives the window of `asking` (when there is one) the focus back, as a message box does for its
// owner when it closes: once a file or print dialog has gone, the window system leaves no window
// of the program active, or another one. The window stays marked as the one the focus goes back
// to until it is active or the user presses a key or a mouse button (FocusBackDone).
void FocusBack(QWidget* asking);

// The shown window whose focus was given back last and that is not active yet, or none: the
// window system makes it active in its own time, and a box its handler asks for meanwhile belongs
// to it, whatever window the system has made active for the moment.
QWidget* WindowGettingFocusBack();

// The marks of FocusBack taken off `window` (when it is active now), or off every window (none).
void FocusBackDone(QWidget* window = nullptr);

// Runs a file or print dialog that `asking` opens over itself (`run` shows it and returns what
// was chosen), then gives `asking` the focus back.
template <typename Run>
auto AskOver(QWidget* asking, Run&& run) {
  auto chosen = run();
  FocusBack(asking);
  return chosen;
}

}  // namespace quillon
