#include "ownedwindow.h"

#include <QApplication>
#include <QWidget>
#include <chrono>

namespace quillon {

void SetUpOwnedWindow(QWidget& window, TitleButtons buttons) {
  // Without a minimise button, a dialog to the window system: only then is it marked transient for
  // its owner, and the window manager keeps it above the main window (a plain window falls behind
  // the maximised main window as soon as that is activated). With one, a plain window: the window
  // manager iconifies a window together with the windows transient for it and its owner, so a
  // transient window could not be put aside alone.
  Qt::WindowFlags flags = buttons == TitleButtons::Close ? Qt::Dialog : Qt::Window;
  const Qt::WindowFlags titled = Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  switch (buttons) {
    case TitleButtons::Close:
      flags |= titled | Qt::WindowCloseButtonHint;
      break;
    case TitleButtons::MinimiseClose:
      flags |= titled | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
      break;
    case TitleButtons::MinimiseMaximiseClose:
      flags |= titled | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
      break;
    case TitleButtons::All:
      // What the platform gives a plain window; a dialog would be given fewer.
      flags |= titled | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
               Qt::WindowFullscreenButtonHint;
      break;
  }
  window.setWindowFlags(flags);
  window.setAttribute(Qt::WA_DeleteOnClose);
}

namespace {

// When the focus was given back to a window, on the steady clock, as a property of the window.
constexpr const char* kFocusBackSince = "quillonFocusBackSince";

}  // namespace

void FocusBack(QWidget* asking) {
  QWidget* window = asking ? asking->window() : nullptr;
  if (!window || !window->isVisible()) return;
  window->raise();
  window->activateWindow();
  if (QApplication::activeWindow() == window) return;
  const auto since = std::chrono::steady_clock::now().time_since_epoch().count();
  window->setProperty(kFocusBackSince, QVariant::fromValue<qint64>(since));
}

QWidget* WindowGettingFocusBack() {
  QWidget* latest = nullptr;
  qint64 latestSince = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const QVariant since = w->property(kFocusBackSince);
    if (!since.isValid() || !w->isVisible() || w->isMinimized()) continue;
    if (!latest || since.toLongLong() > latestSince) {
      latest = w;
      latestSince = since.toLongLong();
    }
  }
  return latest;
}

void FocusBackDone(QWidget* window) {
  if (window) {
    window->setProperty(kFocusBackSince, QVariant());
    return;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->property(kFocusBackSince).isValid()) w->setProperty(kFocusBackSince, QVariant());
  }
}

}  // namespace quillon
