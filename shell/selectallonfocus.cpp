#include "selectallonfocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace quillon {

void SelectAllOnFocus::install(QWidget* window) {
  auto* filter = new SelectAllOnFocus(window);
  for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
    QObject* owner = box->parent();
    if (qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractSpinBox*>(owner)) continue;
    box->installEventFilter(filter);
  }
}

bool SelectAllOnFocus::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // After the focus change has settled: a click would otherwise place the caret over the
    // selection.
    QPointer<QLineEdit> box = qobject_cast<QLineEdit*>(watched);
    QTimer::singleShot(0, box, [box] {
      if (box) box->selectAll();
    });
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quillon
