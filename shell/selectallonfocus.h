#pragma once

#include <QObject>

class QWidget;

namespace quillon {

// Makes the text boxes of a window select their whole text when they get the focus, so that a
// typed value replaces the old one.
class SelectAllOnFocus : public QObject {
  Q_OBJECT

 public:
  // Watches every plain text box inside `window` (not the edit parts of combo boxes or date
  // pickers).
  static void install(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit SelectAllOnFocus(QObject* parent) : QObject(parent) {}
};

}  // namespace quillon
