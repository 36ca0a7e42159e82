#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QTableView>
#include <map>
#include <string>
#include <vector>

#include "rowset.h"

class QWidget;

namespace quillon {

// Sizes given in twips (1440 per inch of the screen the widget is on).
int twipsToPixelsX(int twips, const QWidget* widget = nullptr);
int twipsToPixelsY(int twips, const QWidget* widget = nullptr);
int pixelsToTwipsX(int pixels, const QWidget* widget = nullptr);
int pixelsToTwipsY(int pixels, const QWidget* widget = nullptr);

// A copy of a query result: the column names and the rows as cell texts, with per-cell text and
// background colours. It is not live: it shows what was copied until it is filled again.
class GridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit GridModel(QObject* parent = nullptr);

  // Replaces everything by a copied result's column names and cell texts.
  void copyFrom(const RowSet& rows);
  void reset(QStringList header, std::vector<QStringList> rows);
  void clear();

  const QStringList& header() const { return header_; }
  // Data rows from 0.
  QString text(int row, int column) const;
  void setText(int row, int column, const QString& text);
  void setForeground(int row, int column, const QColor& colour);
  void setBackground(int row, int column, const QColor& colour);
  QColor foreground(int row, int column) const;
  // Appends one data row of empty cells.
  void appendRow();
  // Counts every change of what the model shows (a text, a colour, a row, a reset): the same
  // revision means the same texts and colours.
  quint64 revision() const { return revision_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Cell {
    QString text;
    QColor fg;
    QColor bg;
    bool number = false;  // the text reads as a number: it stands to the right
  };
  bool valid(int row, int column) const;
  static void setCellText(Cell& cell, QString text);

  QStringList header_;
  std::vector<std::vector<Cell>> rows_;
  quint64 revision_ = 0;
};

// A read-only grid of text cells addressed as the program's grids always were: row 0 is the
// header with the column names, rows 1 and up are the data rows; the current cell is a row and a
// column (row 0 while the grid has no data rows).
class FlexGrid : public QTableView {
  Q_OBJECT

 public:
  explicit FlexGrid(QWidget* parent = nullptr);

  GridModel& gridModel() { return model_; }
  const GridModel& gridModel() const { return model_; }

  // Shows a copy of a query result the engine made. The current cell and the scroll position stay
  // where they were while they still exist.
  void bind(const RowSet& rows);
  // True when `rows` has the columns and the number of rows the grid shows, so that their texts
  // can be set in place (setTextMatrix repaints only the cells whose text changes).
  bool holdsShapeOf(const RowSet& rows) const;
  // Empties the grid (no header, no rows).
  void Clear();

  int Rows() const { return model_.rowCount() + 1; }
  int Cols() const { return model_.columnCount(); }
  QString TextMatrix(int row, int column) const;
  void setTextMatrix(int row, int column, const QString& text);
  // Appends an empty data row.
  void AddItem();

  int Row() const;
  int Col() const;
  void setRow(int row);
  void setCol(int column);
  void setCurrentCell(int row, int column);
  // The current cell's text.
  QString Text() const;

  // Column widths in twips; 0 hides the column. Kept across bindings.
  void setColWidth(int column, int twips);
  int ColWidth(int column) const;
  void setRedraw(bool on);

 signals:
  // A key was released over the grid (auto-repeats are not passed on).
  void keyReleased(int key, Qt::KeyboardModifiers modifiers);

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyWidths();

  GridModel model_;
  int headerCol_ = 0;
  std::map<int, int> widthTwips_;
};

// The room a grid cell's text loses to the style's margins, left and right together, in pixels.
int cellTextMargins(const QWidget& grid);

// The width in pixels that a column of `view` is given for its specified width of `pixels`: that
// width, or more where it would cut the column's header or the text of a row in view. Only the
// rows in view are measured, however many the model holds.
int fittedColumnWidth(const QTableView& view, int column, int pixels);

// Gives a filled grid "#0.00" number formats outside `TextColumns`, then a blank row and a
// "Total : " row with the totals of the columns named in `SumColumns`; `AutoSize` fits every
// column to its widest text. A column belongs to a list when its header occurs anywhere in the
// list's text, whatever the letter case. A grid with only its header row is left as it is.
void FormatFlexGrid(FlexGrid& grid, const std::string& SumColumns, const std::string& TextColumns,
                    bool AutoSize);

// The grid's text as shown, header first: cells separated by TAB, rows by a carriage return.
QString gridText(const FlexGrid& grid);
// Puts gridText on the clipboard; the current cell becomes the top-left cell.
void CopyGridToClipboard(FlexGrid& grid);

}  // namespace quillon
