#pragma once

#include <QAbstractTableModel>
#include <QString>

#include "tradetrack.h"

namespace quillon {

// The trade track's list: a model over the copied result itself, each cell's text made when it
// is shown, so that a list of 100,000 trades costs no more than the copy. Each row keeps its
// trade's identity in the book, which is never shown.
class TrackGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TrackGridModel(QObject* parent = nullptr);

  void reset(TrackedTrades trades);
  void clear();
  const TrackedTrades& trades() const { return trades_; }

  // A data row's cell text, rows from 0.
  QString text(int row, int column) const;
  // The whole list as text, header first: cells separated by TAB, rows by a carriage return.
  QString copyText() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TrackedTrades trades_;
};

}  // namespace quillon
