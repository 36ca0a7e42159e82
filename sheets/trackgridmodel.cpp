/*
 * Holds one query result and serves it to a table view as read-only text. reset() swaps the whole
 * result between the begin and end calls that tell views to forget their indexes; the other
 * methods only read it, for display or for the clipboard.
 */
#include "trackgridmodel.h"

#include <QStringList>

namespace quillon {

TrackGridModel::TrackGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void TrackGridModel::reset(TrackedTrades trades) {
  // Indexes, selection and current cell of attached views are void after this, so callers must
  // take row numbers before a reset.
  beginResetModel();
  trades_ = std::move(trades);
  endResetModel();
}

// Goes through reset() so that the views are told.
void TrackGridModel::clear() { reset({}); }

// Does not check its arguments here; row and column are expected to lie inside the present result.
QString TrackGridModel::text(int row, int column) const {
  return QString::fromStdString(trades_.rows.text(static_cast<std::size_t>(row), column));
}

// Columns A and B with one row 1, 2 give "A\tB\r1\t2": no carriage return follows the last row,
// and without columns the text is empty.
QString TrackGridModel::copyText() const {
  const int cols = columnCount();
  if (cols == 0) return {};
  QStringList lines;
  QStringList cells;
  for (int c = 0; c < cols; ++c) cells << QString::fromStdString(trades_.rows.columns[c]);
  lines << cells.join(QChar('\t'));
  for (int r = 0; r < rowCount(); ++r) {
    cells.clear();
    for (int c = 0; c < cols; ++c) cells << text(r, c);
    lines << cells.join(QChar('\t'));
  }
  return lines.join(QChar('\r'));
}

int TrackGridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a table have no children.
  return parent.isValid() ? 0 : static_cast<int>(trades_.rows.rows.size());
}

int TrackGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(trades_.rows.columns.size());
}

QVariant TrackGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return text(index.row(), index.column());
}

QVariant TrackGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(trades_.rows.columns[static_cast<std::size_t>(section)]);
  }
  // Row headings count from 1, so row 0 is headed 1.
  return section + 1;
}

Qt::ItemFlags TrackGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace quillon
