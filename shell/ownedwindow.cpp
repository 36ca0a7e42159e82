#include "ownedwindow.h"

#include <QWidget>

namespace quillon {

void SetUpOwnedWindow(QWidget& window, TitleButtons buttons) {
  Qt::WindowFlags flags = Qt::Window;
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
      break;
  }
  window.setWindowFlags(flags);
  window.setAttribute(Qt::WA_DeleteOnClose);
}

}  // namespace quillon
