#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

namespace quillon {

// The rows of the strike grid: a copy of a query result (cell texts and column names) taken when
// the grid is bound or updated, with a text colour per cell.
class StrikeGridModel : public QAbstractTableModel {
 public:
  struct Cell {
    QString text;
    QColor colour;  // invalid: the grid's own text colour
  };

  explicit StrikeGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Replaces the header and the rows (each row as many cells as there are column names).
  void bind(QStringList header, std::vector<std::vector<Cell>> rows);
  // Shows the header and the rows: where they have the header and the number of rows shown, only
  // the cells whose text or colour differ change, and only they are repainted; otherwise as bind.
  // True when it bound the rows anew.
  bool update(QStringList header, std::vector<std::vector<Cell>> rows);
  void clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Data rows are counted from 0 here; the grid's header row is not one of them.
  Cell& cell(int row, int column) {
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  const Cell& cell(int row, int column) const {
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  QString text(int row, int column) const;

 private:
  QStringList header_;
  std::vector<std::vector<Cell>> rows_;
};

}  // namespace quillon
