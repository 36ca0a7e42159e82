#pragma once

#include <QStyledItemDelegate>

namespace quillon {

// Paints a list's lines with their TABs expanded to stops a given number of pixels apart, so
// that TAB-separated columns of text line up.
class TabStopDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TabStopDelegate(qreal tabStop, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  qreal tabStop_;
};

}  // namespace quillon
