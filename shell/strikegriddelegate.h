#pragma once

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace quillon {

// Paints the strike grid's cells: the cell's text in its colour on the grid's black, the
// selected cells in the selection's text colour. The laid-out texts are kept between paints, since
// most cells show the same text after each re-pricing.
class StrikeGridDelegate : public QStyledItemDelegate {
 public:
  explicit StrikeGridDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  const QStaticText& laidOut(const QString& text, const QFont& font) const;

  mutable QHash<QString, QStaticText> texts_;
  mutable QFont font_;
};

}  // namespace quillon
