/*
 * Draws an item in two passes: the style paints it with its text blanked, then the text goes on
 * top through a QTextOption that carries the tab stop. The size hint measures the same text with
 * the same stop, so the width asked for covers the unwrapped line that paint draws.
 */
#include "tabstopdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <algorithm>

namespace quillon {

TabStopDelegate::TabStopDelegate(qreal tabStop, QObject* parent)
    : QStyledItemDelegate(parent), tabStop_(tabStop) {}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QString text = item.text;
  item.text.clear();
  // The style draws the item's background, selection and focus; the text is drawn here.
  const QWidget* widget = item.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

  const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
  QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
  layout.setTabStopDistance(tabStop_);
  layout.setWrapMode(QTextOption::NoWrap);
  // The painter is shared with the items drawn next, so the font and pen set here must not outlast
  // this item.
  painter->save();
  painter->setFont(item.font);
  painter->setPen(item.palette.color(
      item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
      item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(QRectF(room), text, layout);
  painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const int stop = static_cast<int>(tabStop_);
  const int wide = item.fontMetrics.size(Qt::TextExpandTabs, item.text, stop).width() +
                   2 * (item.widget ? item.widget->style() : QApplication::style())
                           ->pixelMetric(QStyle::PM_FocusFrameHMargin, &item, item.widget) +
                   2;
  size.setWidth(std::max(size.width(), wide));
  return size;
}

}  // namespace quillon
