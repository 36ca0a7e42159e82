/*
 * Holds the strike grid's cells for a Qt view and replaces them with as little repainting as it
 * can. New contents enter through update, which compares them with the stored cells and announces
 * the differing ones, or hands over to bind, a full model reset, when the header or the shape has
 * changed. The view then reads header_ and rows_ back through the count and data methods. The
 * column count comes from the header alone, so each row needs as many cells as the header has
 * names.
 */
#include "strikegridmodel.h"

namespace quillon {

void StrikeGridModel::bind(QStringList header, std::vector<std::vector<Cell>> rows) {
  beginResetModel();
  header_ = std::move(header);
  rows_ = std::move(rows);
  endResetModel();
}

bool StrikeGridModel::update(QStringList header, std::vector<std::vector<Cell>> rows) {
  // The loop runs only while sameShape holds, so rows_[r] is never read past its end when the row
  // counts differ.
  bool sameShape = header == header_ && rows.size() == rows_.size();
  for (size_t r = 0; sameShape && r < rows.size(); ++r) {
    sameShape = rows[r].size() == rows_[r].size();
  }
  if (!sameShape) {
    bind(std::move(header), std::move(rows));
    return true;
  }
  const QList<int> roles = {Qt::DisplayRole, Qt::ForegroundRole};
  // Consecutive rows whose changed cells span the same columns are told to the view as one range.
  int runFirst = -1, runLast = -1, fromColumn = -1, toColumn = -1;
  // Announces the open run, if there is one, and closes it.
  auto tell = [&] {
    if (runFirst >= 0) {
      emit dataChanged(index(runFirst, fromColumn), index(runLast, toColumn), roles);
    }
    runFirst = -1;
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    auto& shown = rows_[r];
    auto& next = rows[r];
    int first = -1, last = -1;
    for (size_t c = 0; c < next.size(); ++c) {
      if (next[c].text == shown[c].text && next[c].colour == shown[c].colour) continue;
      // The new cell is stored before tell emits its signal, so a view that reads at once gets the
      // new text.
      shown[c] = std::move(next[c]);
      if (first < 0) first = static_cast<int>(c);
      last = static_cast<int>(c);
    }
    const int row = static_cast<int>(r);
    if (first < 0) {
      // An unchanged row ends the run. If rows 2 and 3 change in columns 1 to 4 and row 5 in
      // column 2, two ranges are told.
      tell();
    } else if (runFirst >= 0 && runLast == row - 1 && first == fromColumn && last == toColumn) {
      runLast = row;
    } else {
      tell();
      runFirst = runLast = row;
      fromColumn = first;
      toColumn = last;
    }
  }
  // No later row closes the last run, so it is told here.
  tell();
  return false;
}

void StrikeGridModel::clear() { bind({}, {}); }

int StrikeGridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a table have no children.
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
      // An empty variant leaves the choice of colour to the view.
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

}  // namespace quillon
