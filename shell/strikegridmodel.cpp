#include "strikegridmodel.h"

namespace quillon {

void StrikeGridModel::bind(QStringList header, std::vector<std::vector<Cell>> rows) {
  beginResetModel();
  header_ = std::move(header);
  rows_ = std::move(rows);
  endResetModel();
}

void StrikeGridModel::clear() { bind({}, {}); }

int StrikeGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StrikeGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

QString StrikeGridModel::text(int row, int column) const {
  if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
  return cell(row, column).text;
}

QVariant StrikeGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const Cell& c = cell(index.row(), index.column());
  switch (role) {
    case Qt::DisplayRole:
      return c.text;
    case Qt::ForegroundRole:
      return c.colour.isValid() ? QVariant(c.colour) : QVariant();
    case Qt::TextAlignmentRole: {
      // Numbers stand to the right, texts (the option type and the sheet key) to the left.
      const QString& h = header_[index.column()];
      if (h == QLatin1String("C_P") || h == QLatin1String("Sheet")) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      }
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

QVariant StrikeGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    return section >= 0 && section < header_.size() ? QVariant(header_[section]) : QVariant();
  }
  return section + 1;
}

void StrikeGridModel::cellsChanged() {
  if (rows_.empty() || header_.isEmpty()) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                   {Qt::DisplayRole, Qt::ForegroundRole});
}

}  // namespace quillon
