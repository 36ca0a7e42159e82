#include "gridhelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "numbers.h"

namespace quillon {
namespace {

// A twip is 1/1440 inch: at 96 dpi a pixel is 15 twips, so 1500 twips give 100 pixels.
constexpr double kTwipsPerInch = 1440.0;

// Without a widget the primary screen decides, and 96 dpi stands in when there is no screen
// either.
double dpiX(const QWidget* widget) {
  if (widget) return widget->logicalDpiX();
  if (const QScreen* s = QGuiApplication::primaryScreen()) return s->logicalDotsPerInchX();
  return 96.0;
}

double dpiY(const QWidget* widget) {
  if (widget) return widget->logicalDpiY();
  if (const QScreen* s = QGuiApplication::primaryScreen()) return s->logicalDotsPerInchY();
  return 96.0;
}

// Plain substring test that ignores case: the list is not split at separators, so a header "Qty"
// also matches a list that holds only "QtyLong".
bool belongsTo(const QString& header, const std::string& list) {
  return QString::fromStdString(list).contains(header, Qt::CaseInsensitive);
}

std::optional<double> numberOf(const QString& text) { return readNumber(text.toStdString()); }

}  // namespace

int twipsToPixelsX(int twips, const QWidget* widget) {
  return qRound(twips * dpiX(widget) / kTwipsPerInch);
}
int twipsToPixelsY(int twips, const QWidget* widget) {
  return qRound(twips * dpiY(widget) / kTwipsPerInch);
}
int pixelsToTwipsX(int pixels, const QWidget* widget) {
  return qRound(pixels * kTwipsPerInch / dpiX(widget));
}
int pixelsToTwipsY(int pixels, const QWidget* widget) {
  return qRound(pixels * kTwipsPerInch / dpiY(widget));
}

// ---- GridModel ----

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

// Values become text here and stay text: later steps that need a number parse it back out of the
// cell.
void GridModel::copyFrom(const RowSet& result) {
  QStringList header;
  for (const std::string& name : result.columns) header << QString::fromStdString(name);
  std::vector<QStringList> rows;
  rows.reserve(result.rows.size());
  for (const std::vector<CellValue>& values : result.rows) {
    QStringList row;
    row.reserve(static_cast<int>(values.size()));
    for (const CellValue& v : values) row << QString::fromStdString(quillon::cellText(v));
    rows.push_back(std::move(row));
  }
  reset(std::move(header), std::move(rows));
}

void GridModel::setCellText(Cell& cell, QString text) {
  cell.number = numberOf(text).has_value();
  cell.text = std::move(text);
}

void GridModel::reset(QStringList header, std::vector<QStringList> rows) {
  beginResetModel();
  ++revision_;
  header_ = std::move(header);
  rows_.clear();
  rows_.reserve(rows.size());
  for (auto& r : rows) {
    std::vector<Cell> cells(static_cast<size_t>(header_.size()));
    for (int c = 0; c < header_.size() && c < r.size(); ++c)
      setCellText(cells[static_cast<size_t>(c)], r[c]);
    rows_.push_back(std::move(cells));
  }
  endResetModel();
}

void GridModel::clear() { reset({}, {}); }

bool GridModel::valid(int row, int column) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) && column >= 0 && column < header_.size();
}

QString GridModel::text(int row, int column) const {
  if (!valid(row, column)) return {};
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)].text;
}

void GridModel::setText(int row, int column, const QString& text) {
  if (!valid(row, column)) return;
  auto& cell = rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  if (cell.text == text) return;
  setCellText(cell, text);
  ++revision_;
  const QModelIndex i = index(row, column);
  emit dataChanged(i, i, {Qt::DisplayRole, Qt::TextAlignmentRole});
}

void GridModel::setForeground(int row, int column, const QColor& colour) {
  if (!valid(row, column)) return;
  rows_[static_cast<size_t>(row)][static_cast<size_t>(column)].fg = colour;
  ++revision_;
  const QModelIndex i = index(row, column);
  emit dataChanged(i, i, {Qt::ForegroundRole});
}

void GridModel::setBackground(int row, int column, const QColor& colour) {
  if (!valid(row, column)) return;
  rows_[static_cast<size_t>(row)][static_cast<size_t>(column)].bg = colour;
  ++revision_;
  const QModelIndex i = index(row, column);
  emit dataChanged(i, i, {Qt::BackgroundRole});
}

QColor GridModel::foreground(int row, int column) const {
  if (!valid(row, column)) return {};
  return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)].fg;
}

void GridModel::appendRow() {
  const int n = static_cast<int>(rows_.size());
  beginInsertRows(QModelIndex(), n, n);
  ++revision_;
  rows_.emplace_back(static_cast<size_t>(header_.size()));
  endInsertRows();
}

int GridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a cell, and cells of a table have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(header_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !valid(index.row(), index.column())) return {};
  const Cell& cell = rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return cell.text;
    case Qt::TextAlignmentRole:
      return cell.number ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
      return cell.fg.isValid() ? QVariant(cell.fg) : QVariant();
    case Qt::BackgroundRole:
      return cell.bg.isValid() ? QVariant(cell.bg) : QVariant();
    default:
      return {};
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    return section >= 0 && section < header_.size() ? QVariant(header_[section]) : QVariant();
  }
  return section + 1;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- FlexGrid ----

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent) {
  // The model must be set first: this creates the selection model that setCurrentCell() uses.
  setModel(&model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setWordWrap(false);
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Replaces the contents but keeps the user's place where it still exists. With the current cell at
// row 7, column 2 and a new result of three rows, Rows() is 4, so the cell becomes row 1, column
// 2.
void FlexGrid::bind(const RowSet& rows) {
  // Read before copyFrom(), whose reset drops the current index.
  const int row = Row();
  const int col = Col();
  const int vScroll = verticalScrollBar()->value();
  const int hScroll = horizontalScrollBar()->value();
  model_.copyFrom(rows);
  applyWidths();
  if (Rows() > 1) {
    const int r = (row >= 1 && row < Rows()) ? row : 1;
    const int c = (col >= 0 && col < Cols()) ? col : 0;
    setCurrentCell(r, c);
  } else {
    setCurrentCell(0, 0);
  }
  // Restored last, since making a cell current can scroll the view to it.
  verticalScrollBar()->setValue(vScroll);
  horizontalScrollBar()->setValue(hScroll);
}

// Compares row count, column count and header names, not values. The count check comes before the
// loop so that both header lists can be indexed safely.
bool FlexGrid::holdsShapeOf(const RowSet& rows) const {
  if (static_cast<int>(rows.rows.size()) != Rows() - 1) return false;
  if (static_cast<int>(rows.columns.size()) != Cols()) return false;
  for (int c = 0; c < Cols(); ++c) {
    if (model_.header()[c] != QString::fromStdString(rows.columns[static_cast<size_t>(c)])) {
      return false;
    }
  }
  return true;
}

// The widths set so far are kept and apply again at the next bind().
void FlexGrid::Clear() {
  model_.clear();
  headerCol_ = 0;
}

QString FlexGrid::TextMatrix(int row, int column) const {
  if (row == 0) return column >= 0 && column < Cols() ? model_.header()[column] : QString();
  return model_.text(row - 1, column);
}

// Row 0 is ignored: header texts change only through the model's reset.
void FlexGrid::setTextMatrix(int row, int column, const QString& text) {
  if (row >= 1) model_.setText(row - 1, column, text);
}

void FlexGrid::AddItem() { model_.appendRow(); }

int FlexGrid::Row() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

int FlexGrid::Col() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.column() : headerCol_;
}

void FlexGrid::setRow(int row) { setCurrentCell(row, Col()); }

void FlexGrid::setCol(int column) { setCurrentCell(Row(), column); }

// The model has no index for the header row, so a position outside the data clears the current
// cell and only the column is remembered. That lets row and column be set one after the other:
// from row 0, setCol(3) stores 3, and setRow(2) then lands on row 2, column 3.
void FlexGrid::setCurrentCell(int row, int column) {
  if (row >= 1 && row < Rows() && column >= 0 && column < Cols()) {
    selectionModel()->setCurrentIndex(model_.index(row - 1, column),
                                      QItemSelectionModel::ClearAndSelect);
    headerCol_ = column;
  } else {
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    headerCol_ = std::max(0, column);
  }
}

QString FlexGrid::Text() const { return TextMatrix(Row(), Col()); }

// The width is stored even if the column does not exist yet, and takes effect once a bind brings
// it in. Zero or less hides the column.
void FlexGrid::setColWidth(int column, int twips) {
  if (column < 0) return;
  widthTwips_[column] = std::max(0, twips);
  applyWidths();
}

int FlexGrid::ColWidth(int column) const {
  auto it = widthTwips_.find(column);
  if (it != widthTwips_.end()) return it->second;
  return pixelsToTwipsX(horizontalHeader()->defaultSectionSize(), this);
}

void FlexGrid::applyWidths() {
  for (const auto& [column, twips] : widthTwips_) {
    if (column >= Cols()) break;
    setColumnHidden(column, twips == 0);
    if (twips > 0)
      setColumnWidth(column, fittedColumnWidth(*this, column, twipsToPixelsX(twips, this)));
  }
}

void FlexGrid::setRedraw(bool on) { setUpdatesEnabled(on); }

void FlexGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  }
}

void FlexGrid::keyReleaseEvent(QKeyEvent* event) {
  QTableView::keyReleaseEvent(event);
  // A held key produces repeated releases; only the real one is signalled.
  if (!event->isAutoRepeat()) emit keyReleased(event->key(), event->modifiers());
}

// ---- FormatFlexGrid, CopyGridToClipboard ----

int cellTextMargins(const QWidget& grid) {
  return 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
}

namespace {

// The width of a cell that shows `text` whole: the text and the style's margins around it, as the
// view's item delegate measures a cell, and the grid line.
int cellWidthFor(const QTableView& view, const QString& text) {
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.fontMetrics = QFontMetrics(view.font());
  option.features = QStyleOptionViewItem::HasDisplay;
  option.text = text;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  const int width =
      view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width();
  return width + (view.showGrid() ? 1 : 0);
}

}  // namespace

int fittedColumnWidth(const QTableView& view, int column, int pixels) {
  const QAbstractItemModel* model = view.model();
  if (!model || column < 0 || column >= model->columnCount()) return pixels;
  int width = std::max(pixels, view.horizontalHeader()->sectionSizeHint(column));
  // The rows in view: from the top one as many as the viewport holds (the first ones while the
  // view has not been laid out yet).
  const int rows = model->rowCount();
  if (rows == 0) return width;
  const int top = std::max(0, view.rowAt(0));
  const int rowHeight = std::max(1, view.verticalHeader()->defaultSectionSize());
  const int inView = view.viewport()->height() / rowHeight + 2;
  for (int r = top; r < rows && r < top + inView; ++r) {
    width = std::max(width, cellWidthFor(view, model->index(r, column).data().toString()));
  }
  return width;
}

// Rounds the numbers to two decimals, then appends a blank row and a total row. Run it once per
// bind: a second run would add the first total into the new one. A grid without data rows gets no
// total.
void FormatFlexGrid(FlexGrid& grid, const std::string& SumColumns, const std::string& TextColumns,
                    bool AutoSize) {
  grid.setRedraw(false);
  const int cols = grid.Cols();
  // One total per column, however many columns the grid has.
  std::vector<double> totals(static_cast<size_t>(std::max(cols, 0)), 0.0);
  if (grid.Rows() >= 2) {
    for (int c = 0; c < cols; ++c) {
      const QString header = grid.TextMatrix(0, c);
      const bool text = belongsTo(header, TextColumns);
      const bool sum = belongsTo(header, SumColumns);
      for (int r = 1; r < grid.Rows(); ++r) {
        if (!text) {
          if (auto v = numberOf(grid.TextMatrix(r, c))) {
            grid.setTextMatrix(r, c, QString::fromStdString(formatFixed(*v, 2)));
          }
        }
        // A cell that holds no number adds nothing to its column's total.
        if (sum) {
          // Reads the cell again after rounding, so the total matches what is shown: two cells of
          // 1.004 become 1.00 each and total 2.00.
          if (auto v = numberOf(grid.TextMatrix(r, c))) totals[static_cast<size_t>(c)] += *v;
        }
      }
    }
    grid.AddItem();
    grid.AddItem();
    // With three data rows Rows() is now 6: row 4 stays blank and row 5 takes the totals.
    const int last = grid.Rows() - 1;
    grid.setTextMatrix(last, 0, "Total : ");
    const QFontMetrics metrics(grid.font());
    for (int c = 0; c < cols; ++c) {
      if (belongsTo(grid.TextMatrix(0, c), SumColumns)) {
        grid.setTextMatrix(last, c,
                           QString::fromStdString(formatFixed(totals[static_cast<size_t>(c)], 2)));
      }
      if (AutoSize) {
        int widest = 0;
        // Starts at the header and includes the total row, so both fit too. A column with no text
        // at all measures 0 and is thereby hidden.
        for (int r = 0; r < grid.Rows(); ++r) {
          widest = std::max(widest, metrics.horizontalAdvance(grid.TextMatrix(r, c)));
        }
        // The 6 pixels are room beside the text; a cell's text area is the column less the
        // style's text margins on both sides, so those are added or the text is cut short.
        int twips = pixelsToTwipsX(widest, &grid);
        // At 96 dpi, text 50 pixels wide with margins of 6 gives 62 pixels, or 930 twips.
        if (twips >= 1) twips = pixelsToTwipsX(widest + 6 + cellTextMargins(grid), &grid);
        grid.setColWidth(c, twips);
      }
    }
  }
  grid.setRedraw(true);
}

// Tabs part the cells and carriage returns the rows, header first and no trailing break:
// "A\tB\r1\t2".
QString gridText(const FlexGrid& grid) {
  QStringList lines;
  if (grid.Cols() == 0) return {};
  for (int r = 0; r < grid.Rows(); ++r) {
    QStringList cells;
    for (int c = 0; c < grid.Cols(); ++c) cells << grid.TextMatrix(r, c);
    lines << cells.join(QChar('\t'));
  }
  return lines.join(QChar('\r'));
}

void CopyGridToClipboard(FlexGrid& grid) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(gridText(grid));
  // Drops the selection, so Row() is 0 after a copy.
  grid.setCurrentCell(0, 0);
}

}  // namespace quillon
