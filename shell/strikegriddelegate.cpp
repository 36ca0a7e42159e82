/*
 * Paints grid cells straight from the model's text, colour and alignment, reusing one prepared
 * layout per distinct text so that repeated values are not laid out at every repaint.
 */
#include "strikegriddelegate.h"

#include <QPainter>

namespace quillon {

namespace {
constexpr int kMargin = 3;
constexpr qsizetype kMaxTexts = 20000;
}  // namespace

const QStaticText& StrikeGridDelegate::laidOut(const QString& text, const QFont& font) const {
  // Layouts fit a single font, so another font empties the cache. The size is tested before
  // inserting, which caps it at 20001 entries.
  if (font != font_ || texts_.size() > kMaxTexts) {
    texts_.clear();
    font_ = font;
  }
  auto it = texts_.find(text);
  if (it == texts_.end()) {
    QStaticText s(text);
    s.setTextFormat(Qt::PlainText);
    s.setPerformanceHint(QStaticText::AggressiveCaching);
    s.prepare(QTransform(), font);
    it = texts_.insert(text, s);
  }
  // The reference holds until the next call, which may clear or grow the cache.
  return it.value();
}

void StrikeGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const QRect r = option.rect;
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  if (selected) painter->fillRect(r, option.palette.brush(QPalette::Highlight));
  QColor colour;
  if (selected) {
    colour = option.palette.color(QPalette::HighlightedText);
  } else {
    const QVariant fg = index.data(Qt::ForegroundRole);
    colour = fg.isValid() ? fg.value<QColor>() : option.palette.color(QPalette::Text);
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  if (!text.isEmpty()) {
    const QStaticText& s = laidOut(text, option.font);
    const QSizeF size = s.size();
    const auto align = static_cast<Qt::Alignment>(index.data(Qt::TextAlignmentRole).toInt());
    // `right()` is the last pixel inside, hence the + 1: with left 10, width 50 and text 20 wide,
    // x is 59 - 3 - 20 + 1 = 37.
    const qreal x = align.testFlag(Qt::AlignRight) ? r.right() - kMargin - size.width() + 1
                                                   : r.left() + kMargin;
    const qreal y = r.top() + (r.height() - size.height()) / 2;
    painter->save();
    painter->setClipRect(r);
    painter->setFont(option.font);
    painter->setPen(colour);
    painter->drawStaticText(QPointF(x, y), s);
    painter->restore();
  }
  if (option.state.testFlag(QStyle::State_HasFocus)) {
    painter->setPen(QPen(option.palette.color(QPalette::HighlightedText), 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past its rectangle, so it is shrunk to stay inside the
    // cell.
    painter->drawRect(r.adjusted(0, 0, -1, -1));
  }
}

}  // namespace quillon
