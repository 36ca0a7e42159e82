/*
 * Shows the list of sheets in a grid and runs the commands that act on it. Load prepares the
 * working copies, shows the window and fills the grid; RefreshFlexGrid then carries database rows
 * through a cache of formatted texts into the cells, and widenToContents fits the columns. Menu
 * actions, keys and double-clicks take the text of the grid's current cell as the sheet's key and
 * look up its window in the registry. The F11 and F12 layouts depend on the height that Load
 * records, so Load has to come first. Failures are caught and logged where Qt calls in, because
 * exceptions must not escape into its event loop.
 */
#include "form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>
#include <QVBoxLayout>
#include <bit>
#include <cmath>
#include <cstdint>

#include "database.h"
#include "gridhelpers.h"
#include "numbers.h"
#include "quillonerror.h"
#include "sheetlisttables.h"
#include "workingcopies.h"

namespace quillon {
namespace {

// Null when the window behind the interface is not a widget, so callers need a path for that case;
// DeleteSheet, for one, then updates the registry itself.
QWidget* asWidget(SheetWindow* window) { return dynamic_cast<QWidget*>(window); }

}  // namespace

// An MDI frame is the parent of the widget it holds. Null means the window stands on its own, and
// callers then work on the window itself.
QMdiSubWindow* childFrame(QWidget* window) {
  return window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
}

void closeChildWindow(QWidget* window) {
  if (!window) return;
  // Closing the frame makes Qt ask the inner widget first, and the frame stays open if that widget
  // refuses.
  if (QMdiSubWindow* frame = childFrame(window)) {
    frame->close();
  } else {
    window->close();
  }
}

void fillWindowListMenu(QMenu* menu, QMdiArea* area) {
  menu->clear();
  if (!area) return;
  int n = 0;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    // Hidden windows are skipped before the counter moves, so the numbers in the menu have no
    // gaps.
    if (sub->isHidden()) continue;
    QString title = sub->windowTitle();
    // A single ampersand would be taken as a shortcut mark: "P&L" has to become "P&&L" to be shown
    // as typed.
    title.replace('&', "&&");
    // The title is filled in last, so a "%1" inside it is not replaced by the number. The digit
    // after the ampersand is the shortcut, so the tenth entry, "&10", answers to 1 just as the
    // first does.
    QAction* a = menu->addAction(QString("&%1 %2").arg(++n).arg(title));
    a->setCheckable(true);
    a->setChecked(sub == area->currentSubWindow());
    QObject::connect(a, &QAction::triggered, area, [area, sub] { area->setActiveSubWindow(sub); });
  }
}

Form1::Form1(ShellContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setWindowTitle("Form1");
  setObjectName("Form1");
  grid_ = new FlexGrid(this);
  grid_->setObjectName("MSHFlexGrid2");
  // The column widths were laid out for an 8-point font.
  QFont font = grid_->font();
  // A font sized in pixels reports -1 points and is therefore left as it is.
  if (font.pointSizeF() > 8.0) font.setPointSizeF(8.0);
  grid_->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_);
  connect(grid_, &FlexGrid::keyReleased, this, &Form1::gridKeyUp);
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
    try {
      BringSheetForward();
    } catch (...) {
      ctx_.state.poLog.LogError(std::current_exception(), "FORM1MSHDBLCLK");
    }
  });
  buildMenus();
}

Form1::~Form1() = default;

Form1* Form1::find(MainWindowPort& main) {
  QMdiArea* area = main.mdiArea();
  if (!area) return nullptr;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    if (auto* f = qobject_cast<Form1*>(sub->widget())) return f;
  }
  return nullptr;
}

void Form1::buildMenus() {
  auto command = [this](const char* name, const char* caption, void (Form1::*slot)()) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  QAction* mnuNew = command("mnuNew", "&New", &Form1::mnuNew_Click);
  QAction* mnuOpen = command("mnuOpen", "&Open", &Form1::mnuOpen_Click);
  QAction* mnuDelete = command("mnuDelete", "&Delete", &Form1::mnuDelete_Click);

  mnuBackupRestore_ = new QMenu("&Backup/Restore", this);
  mnuBackupRestore_->setObjectName("mnuBackupRestore");
  mnuBackupRestore_->addAction(command("mnuBackup", "&Backup", &Form1::mnuBackup_Click));
  mnuBackupRestore_->addAction(command("mnuRestore", "&Retore", &Form1::mnuRestore_Click));

  mnuWindow_ = new QMenu("&Window", this);
  mnuWindow_->setObjectName("mnuWindow");
  // The entries are made anew whenever the menu opens, so no other code has to keep them in step
  // with the open windows.
  connect(mnuWindow_, &QMenu::aboutToShow, this, &Form1::fillWindowMenu);

  QAction* mnuAbout = command("mnuAbout", "&About", &Form1::mnuAbout_Click);
  // The submenus are stored through their menuAction, so commands and submenus share one list in
  // menu order.
  menuActions_ = {
      mnuNew,  mnuOpen, mnuDelete, mnuBackupRestore_->menuAction(), mnuWindow_->menuAction(),
      mnuAbout};
}

void Form1::fillWindowMenu() { fillWindowListMenu(mnuWindow_, ctx_.main.mdiArea()); }

QMdiSubWindow* Form1::subWindow() const { return childFrame(const_cast<Form1*>(this)); }

bool Form1::listShown() const {
  const QWidget* frame = subWindow();
  // isHidden tells whether the list itself was hidden; isVisible would also be false whenever the
  // main window is not showing.
  return frame ? !frame->isHidden() : !isHidden();
}

int Form1::listHeight() const {
  const QWidget* frame = subWindow();
  return frame ? frame->height() : height();
}

void Form1::setListHeight(int pixels) {
  QWidget* frame = subWindow();
  if (!frame) frame = this;
  // The floor of 0 matters to LayoutF12, whose height goes negative when there is no main window
  // to measure.
  frame->resize(frame->width(), std::max(pixels, 0));
}

bool Form1::Load() {
  try {
    // A common width first, then the exceptions. This precedes the fill because widenToContents
    // only enlarges columns and so treats these widths as minimums.
    for (int c = 0; c <= 28; ++c) grid_->setColWidth(c, 800);
    grid_->setColWidth(0, 1500);
    grid_->setColWidth(1, 900);
    grid_->setColWidth(2, 900);
    grid_->setColWidth(3, 780);
    grid_->setColWidth(4, 600);
    grid_->setColWidth(5, 600);
    grid_->setColWidth(8, 800);
    grid_->setColWidth(11, 0);

    // The copies are rebuilt before the list is first read; if that fails, Load logs it and
    // returns false with the window not yet shown by it.
    RebuildWorkingCopies(ctx_.state);

    if (QWidget* frame = subWindow()) frame->show();
    show();
    ctx_.state.app.DoEvents();
    RefreshFlexGrid();
    // Taken once the window is on screen. F12 returns the list to this height, and F11 takes it
    // off the main window's height when the list is hidden.
    Form1_Height = pixelsToTwipsY(listHeight(), this);
    return true;
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "FORM1LOAD");
    return false;
  }
}

namespace {

// The same stored value: the same storage class and, for a number, the same bits (0 and -0, or
// two NaNs, are told apart as their texts may be).
bool sameCell(const CellValue& a, const CellValue& b) {
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) {
    // Comparing bits also lets an unchanged NaN match itself, where == would call it different at
    // every read.
    return std::bit_cast<uint64_t>(*x) == std::bit_cast<uint64_t>(std::get<double>(b));
  }
  return a == b;
}

}  // namespace

// Does as little as the change requires, in three stages: the database stamp decides whether to
// read again, the grid's revision whether the cells need writing at all, and the grid's shape
// whether they can be written in place or must be bound afresh.
void Form1::RefreshFlexGrid() {
  Database& db = ctx_.state.db;
  // Taken before the rows are read, so a change landing during the read leaves an older stamp
  // stored and the next call reads again.
  const ChangeStamp stamp = db.shownStamp();
  if (!listStamp_ || !(*listStamp_ == stamp)) {
    // Both marks are dropped first: if the read throws, the next call starts over instead of
    // trusting the old list.
    listStamp_.reset();
    filledRevision_.reset();
    RowSet read = SheetListRows(db);
    // A cell that holds what it held at the last read keeps its text; the others are formatted.
    const bool sameShape =
        read.columns == listRows_.columns && read.rows.size() == listRows_.rows.size();
    std::vector<QString> texts;
    texts.reserve(read.rows.size() * read.columns.size());
    // Runs through the cells row by row without restarting, matching the flat layout of the texts.
    // With 16 columns, row 2, column 3, both from 0, is entry 2 * 16 + 3 = 35.
    size_t at = 0;
    for (size_t r = 0; r < read.rows.size(); ++r) {
      const auto& row = read.rows[r];
      const bool sameRow = sameShape && row.size() == listRows_.rows[r].size();
      for (size_t c = 0; c < row.size(); ++c, ++at) {
        if (sameRow && at < listTexts_.size() && sameCell(row[c], listRows_.rows[r][c])) {
          // Moving empties the old entry, which is acceptable because the whole old list is
          // replaced after the loop.
          texts.push_back(std::move(listTexts_[at]));
        } else {
          texts.push_back(listText(cellText(row[c]), static_cast<int>(c)));
        }
      }
    }
    listRows_ = std::move(read);
    listTexts_ = std::move(texts);
    listStamp_ = stamp;
  }
  const RowSet& rows = listRows_;
  if (filledRevision_ && *filledRevision_ == grid_->gridModel().revision()) {
    // The grid still shows this read's texts: nothing was set into it since.
  } else if (grid_->holdsShapeOf(rows)) {
    // The same sheets: the texts are set in place, formatted as ColorFlexGrid formats them, and
    // only the cells whose text changed are repainted (a price tick refreshes the list twice
    // for every sheet it moves).
    size_t at = 0;
    for (size_t r = 0; r < rows.rows.size(); ++r) {
      for (size_t c = 0; c < rows.rows[r].size(); ++c) {
        // Grid row 0 is the header, so data row r goes to grid row r + 1.
        grid_->setTextMatrix(static_cast<int>(r) + 1, static_cast<int>(c), listTexts_[at++]);
      }
    }
  } else {
    grid_->setRedraw(false);
    try {
      grid_->bind(rows);
    } catch (...) {
      // Painting is switched back on before the error travels on; otherwise the grid would stay
      // frozen after a failed bind.
      grid_->setRedraw(true);
      throw;
    }
    grid_->setRedraw(true);
    // bind was given the rows as read, so the number columns still need the format that the cached
    // texts already have.
    ColorFlexGrid();
  }
  // Recorded after this method's own writes, so that only later changes by other code cause a
  // refill.
  filledRevision_ = grid_->gridModel().revision();
  widenToContents();
}

std::vector<int> Form1::columnWidths() const {
  std::vector<int> widths(static_cast<size_t>(grid_->Cols()));
  for (int c = 0; c < grid_->Cols(); ++c) {
    // The -1 makes hiding or showing a column count as a changed width, which leads
    // widenToContents to fit again.
    widths[static_cast<size_t>(c)] = grid_->isColumnHidden(c) ? -1 : grid_->columnWidth(c);
  }
  return widths;
}

QString Form1::listText(const std::string& text, int column) {
  // Market keeps a whole number as it is; Gamma, Traded and ETraded show two decimals.
  const bool wholeAsIs = column == 3;
  if (column != 3 && column != 8 && column != 13 && column != 15)
    return QString::fromStdString(text);
  const auto v = readNumber(text);
  // Text that does not read as a number, such as a blank, is shown unchanged.
  if (!v) return QString::fromStdString(text);
  // In column 3 a value of 105 gets no decimals, while 105.5 goes on to the two-decimal format and
  // becomes 105.50.
  if (wholeAsIs && std::floor(*v) == *v) return QString::fromStdString(decimalText(*v));
  return QString::fromStdString(formatFixed(*v, 2));
}

void Form1::widenToContents() {
  // The widths were laid out for a smaller font: a column never cuts a number or a key short.
  FlexGrid& g = *grid_;
  // The whole pass is skipped when texts, font and widths are those the last pass left. The widths
  // are included so that a column narrowed since then is widened again at the next refresh.
  if (fitted_ && fitted_->revision == g.gridModel().revision() && fitted_->font == g.font() &&
      fitted_->widths == columnWidths()) {
    return;
  }
  const QFontMetrics metrics(g.font());
  // Allows for the style's text margin plus one pixel on both sides, and two pixels to spare: a
  // style margin of 2 gives 2 * (2 + 1) + 2 = 8.
  const int margin =
      2 * (g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1) + 2;
  const size_t cells = static_cast<size_t>(g.Rows()) * static_cast<size_t>(g.Cols());
  // Measured widths hold for one font and one cell count. After a reset, an empty text paired with
  // width 0 is already correct, so blank cells are not measured.
  if (measuredTexts_.size() != cells || measuredFont_ != g.font()) {
    measuredTexts_.assign(cells, QString());
    measuredWidths_.assign(cells, 0);
    measuredFont_ = g.font();
  }
  for (int c = 0; c < g.Cols(); ++c) {
    if (g.isColumnHidden(c)) continue;
    int widest = 0;
    for (int r = 0; r < g.Rows(); ++r) {
      const size_t at =
          static_cast<size_t>(r) * static_cast<size_t>(g.Cols()) + static_cast<size_t>(c);
      QString text = g.TextMatrix(r, c);
      // Measuring text is the costly part, so a cell is measured again only when its text differs
      // from the one its stored width belongs to.
      if (text != measuredTexts_[at]) {
        measuredWidths_[at] = metrics.horizontalAdvance(text);
        measuredTexts_[at] = std::move(text);
      }
      widest = std::max(widest, measuredWidths_[at]);
    }
    if (widest + margin > g.columnWidth(c)) g.setColumnWidth(c, widest + margin);
  }
  // The widths are read again here, after the widening, so the next call compares with what this
  // pass really left.
  fitted_ = FittedWidths{g.gridModel().revision(), g.font(), columnWidths()};
}

void Form1::ColorFlexGrid() {
  FlexGrid& g = *grid_;
  // With no row below the header there is nothing to format.
  if (g.Rows() < 2) return;
  g.setRedraw(false);
  const int row = g.Row();
  const int col = g.Col();
  for (int r = 1; r < g.Rows(); ++r) {
    for (int c : {3, 8, 13, 15}) {  // Market, Gamma, Traded, ETraded
      if (c < g.Cols()) g.setTextMatrix(r, c, listText(g.TextMatrix(r, c).toStdString(), c));
    }
  }
  g.setCurrentCell(row, col);
  g.setRedraw(true);
}

// Rules out only an empty cell and the "Sheet" heading. The column is not checked, so callers must
// cope with a text that names no sheet.
bool Form1::selectedIsSheetCell() const {
  const QString t = grid_->Text();
  return !t.isEmpty() && t != "Sheet";
}

// Opens the sheets of all listed rows, not just the selected one; the selection only has to be a
// usable cell.
void Form1::mnuOpen_Click() {
  try {
    if (!selectedIsSheetCell()) return;
    const int row = grid_->Row();
    const int col = grid_->Col();
    for (int r = 1; r < grid_->Rows(); ++r) {
      // OpenSheetWindow takes no key, so the row is passed on by making its first cell the current
      // one.
      grid_->setCurrentCell(r, 0);
      ctx_.main.OpenSheetWindow();
    }
    grid_->setCurrentCell(row, col);
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "FORM1OPEN");
  }
}

void Form1::DeleteSheet(const std::string& varDeleteSheet) {
  AppState& s = ctx_.state;
  QApplication::beep();
  if (s.app.MsgBox("Delete : " + varDeleteSheet, MsgButtons::YesNo, MsgIcon::Question) !=
      MsgAnswer::Yes) {
    return;
  }
  if (s.registry.OpenSheetCount < 1) return;
  // The window is looked up before any data is touched: a name without a window in the registry
  // ends here with nothing deleted.
  const int slot = s.registry.FindSheetWindow(varDeleteSheet);
  if (slot < 0) return;
  SheetWindow* window = s.registry.window(slot);

  // The database goes first. If it fails, the window is still open and matches the data that was
  // kept.
  try {
    // The sheet goes from all six tables or from none.
    DeleteSheetRows(s, varDeleteSheet);
  } catch (...) {
    s.poLog.LogError(std::current_exception(), "FORM1DELETE");
    s.app.MsgBox("Delete Failed! The sheet is kept.", MsgButtons::OK, MsgIcon::Critical);
    return;
  }

  // Set before the close, so the mark is already in place while the window handles it.
  window->boolDeleted = true;
  if (QWidget* w = asWidget(window)) {
    closeChildWindow(w);
  } else {
    // With no widget to close, the slot and the count are corrected here together; LayoutF11 and
    // closeEvent both go by OpenSheetCount.
    s.registry.markFree(slot);
    --s.registry.OpenSheetCount;
  }
  s.poLog.LogStamped("DELETED SHEET : " + varDeleteSheet);
  RefreshFlexGrid();
}

void Form1::mnuDelete_Click() {
  try {
    if (selectedIsSheetCell()) DeleteSheet(grid_->Text().toStdString());
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "FORM1DELETE");
  }
}

void Form1::mnuBackup_Click() {
  AppState& s = ctx_.state;
  if (s.app.MsgBox("All Previous Backups will be Lost !\r\tContinue ?", MsgButtons::YesNo,
                   MsgIcon::Question, "Backup Continue ?") != MsgAnswer::Yes) {
    return;
  }
  try {
    BackupSheets(s);
  } catch (...) {
    s.poLog.LogError(std::current_exception(), "FORM1BACKUP");
    s.app.MsgBox("Backup Failed! The previous backup is kept.", MsgButtons::OK, MsgIcon::Critical);
    return;
  }
  s.app.MsgBox("Backup Successful!", MsgButtons::OK, MsgIcon::Information);
}

void Form1::mnuRestore_Click() {
  AppState& s = ctx_.state;
  if (s.app.MsgBox("All Current Data will be Lost !\r\tContinue ?", MsgButtons::YesNo,
                   MsgIcon::Question, "Restore Continue ?") != MsgAnswer::Yes) {
    return;
  }
  try {
    RestoreSheets(s);
  } catch (...) {
    s.poLog.LogError(std::current_exception(), "FORM1RESTORE");
    s.app.MsgBox("Restore Failed! The current data is kept.", MsgButtons::OK, MsgIcon::Critical);
    return;
  }
  s.app.MsgBox("Restore Successful!\r\nPlease Restart the Application Now !", MsgButtons::OK,
               MsgIcon::Information);
  // Nothing in memory is reloaded after a restore; the run is ended instead, provided a callback
  // for that has been set.
  if (endProgram) endProgram();
}

void Form1::mnuNew_Click() {
  try {
    ctx_.launchers.show(WindowId::New);
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "FORM1NEW");
  }
}

void Form1::mnuAbout_Click() {
  try {
    ctx_.launchers.show(WindowId::About);
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "FORM1ABOUT");
  }
}

void Form1::BringSheetForward() {
  if (!selectedIsSheetCell()) return;
  AppState& s = ctx_.state;
  const int slot = s.registry.FindSheetWindow(grid_->Text().toStdString());
  // An unknown key is raised as an error instead of being ignored; the double-click and key
  // handlers catch it and log it under their own names.
  if (slot < 0) throw QuillonError(9, "QUILLON2007", "Subscript out of range");
  QWidget* w = asWidget(s.registry.window(slot));
  if (!w) return;
  QMdiSubWindow* frame = childFrame(w);
  if (frame && ctx_.main.mdiArea()) ctx_.main.mdiArea()->setActiveSubWindow(frame);
  w->setFocus();
}

void Form1::gridKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  try {
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        BringSheetForward();
        break;
      case Qt::Key_Delete:
        // This handler catches its own errors, so a failed delete by key is logged as FORM1DELETE
        // and not under the key handler's name.
        mnuDelete_Click();
        break;
      case Qt::Key_F11:
        LayoutF11();
        break;
      case Qt::Key_F12:
        LayoutF12(toggle_);
        break;
      case Qt::Key_W:
        if (modifiers & Qt::ControlModifier) ctx_.launchers.show(WindowId::Lock);
        break;
      default:
        break;
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "FORM1MSHKEYUP");
  }
}

// Moves the open sheet windows to one top edge and keeps their horizontal positions. Slots count
// from 1, and free ones or those without a widget are passed over.
void Form1::moveSheetWindowsTop(int pixels) {
  const SheetRegistry& reg = ctx_.state.registry;
  for (int slot = 1; slot <= reg.lastSlot(); ++slot) {
    if (reg.isFree(slot)) continue;
    QWidget* w = asWidget(reg.window(slot));
    if (!w) continue;
    QWidget* frame = childFrame(w);
    if (!frame) frame = w;
    frame->move(frame->x(), pixels);
  }
}

// Hides or shows the list and moves the sheet windows to fill or clear its space. Returns false,
// changing nothing, when no sheet is open. The optional toggle receives whether the list is now
// shown; the F11 key passes none.
bool Form1::LayoutF11(std::optional<bool>* toggle) {
  if (ctx_.state.registry.OpenSheetCount <= 0) return false;
  QWidget* main = ctx_.main.mainWidget();
  QWidget* frame = subWindow();
  if (!frame) frame = this;
  // A maximised main window keeps its size; the rest of each step is done.
  if (main && (main->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) main = nullptr;
  if (listShown()) {
    frame->hide();
    if (toggle) *toggle = false;
    moveSheetWindowsTop(0);
    if (main) main->resize(main->width(), twipsToPixelsY(kMainHeightTwips - Form1_Height, main));
  } else {
    frame->show();
    if (toggle) *toggle = true;
    // The sheets start right below the list again, using its present height, which F12 may have
    // changed.
    moveSheetWindowsTop(listHeight());
    if (main) main->resize(main->width(), twipsToPixelsY(kMainHeightTwips, main));
  }
  return true;
}

void Form1::LayoutF12(std::optional<bool>& toggle) {
  if (!listShown()) return;
  QWidget* main = ctx_.main.mainWidget();
  // True means the list is enlarged. An unset toggle counts as normal height, so the first press
  // enlarges and the second restores the height recorded by Load.
  if (toggle.value_or(false)) {
    setListHeight(twipsToPixelsY(Form1_Height, this));
    toggle = false;
  } else {
    const int mainHeight = main ? main->height() : 0;
    // Leaves 1000 twips of the main window free. At 15 twips to a pixel that is about 67 pixels,
    // so a main window 900 high gives a list of about 833.
    setListHeight(mainHeight - twipsToPixelsY(1000, this));
    toggle = true;
  }
  focusList();
}

void Form1::ShowAndFocus() {
  QWidget* frame = subWindow();
  if (!frame) frame = this;
  if (frame->isHidden()) frame->show();
  focusList();
}

void Form1::focusList() {
  if (QMdiSubWindow* frame = subWindow(); frame && ctx_.main.mdiArea()) {
    ctx_.main.mdiArea()->setActiveSubWindow(frame);
  }
  // The focus is set after the frame is activated, because activation can itself move the focus to
  // another widget.
  grid_->setFocus();
}

void Form1::closeEvent(QCloseEvent* event) {
  try {
    // The list refuses to close while a sheet window is open, so the sheets have to go first.
    if (ctx_.state.registry.OpenSheetCount >= 1) {
      event->ignore();
    } else {
      event->accept();
    }
    ctx_.state.app.DoEvents();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "FORM1UNLOAD");
  }
}

}  // namespace quillon
