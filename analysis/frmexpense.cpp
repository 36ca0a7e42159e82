/*
 * Shows charges as a four by four block of boxes and as a grid of rows. Work runs along one chain:
 * FillListBox fills the combo for the sheet or symbol mode and selects the first entry,
 * comSheet_Click sets the three month pickers from that entry, and cmdOK_Click computes the block
 * from the pickers and then refreshes the grid. The OK button enters the chain at its last step,
 * so dates the user has changed are kept. The combo text, the mode buttons and the pickers are the
 * shared state, read afresh at each step.
 */
#include "frmexpense.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "comboentries.h"
#include "expenseview.h"
#include "gridcopymenu.h"
#include "gridhelpers.h"
#include "numbers.h"
#include "ownedwindow.h"

namespace quillon {

namespace {

QDate toQDate(const Date& d) {
  // std::chrono months and days convert explicitly to unsigned only, so a second cast is needed to
  // reach the int that QDate takes.
  return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
               static_cast<int>(static_cast<unsigned>(d.day())));
}

Date toDate(const QDate& d) {
  return Date{std::chrono::year{d.year()}, std::chrono::month{static_cast<unsigned>(d.month())},
              std::chrono::day{static_cast<unsigned>(d.day())}};
}

// In the order of the block's rows, as is the label table below; both are indexed by the same r,
// so a row moved in one must move in the other.
constexpr const char* kRowNames[] = {"Future", "Equity", "Option", "Total"};
constexpr const char* kRowLabels[][2] = {{"lblExpenseF", "Exp. Future"},
                                         {"lblExpenseE", "Exp. Equity"},
                                         {"Label1", "Exp. Option"},
                                         {"Label3", "Exp. Total"}};

}  // namespace

frmExpense::frmExpense(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmExpense");
  setWindowTitle("Expenses");
  SetUpOwnedWindow(*this, TitleButtons::MinimiseMaximiseClose);

  const auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };

  comSheet_ = new QComboBox(this);
  comSheet_->setObjectName("comSheet");
  comSheet_->setMinimumContentsLength(14);
  lblExpiry_ = label("lblExpiry", QString());
  lblExpiry_->setMinimumWidth(80);
  optSheetWise_ = new QRadioButton("&Sheet Wise", this);
  optSheetWise_->setObjectName("optSheetWise");
  optSheetWise_->setChecked(true);
  optSymbolWise_ = new QRadioButton("Sy&mbol Wise", this);
  optSymbolWise_->setObjectName("optSymbolWise");

  auto* blockGrid = new QGridLayout;
  // Grid column 0 holds the captions and columns 1 to 3 the months; row 0 has the check boxes and
  // row 1 the pickers. The block therefore starts at row 2, column 1, and its total column lands
  // in column 4.
  blockGrid->addWidget(label("Label2", "Expiry :"), 1, 0);
  for (int m = 0; m < 3; ++m) {
    auto* chk = new QCheckBox(this);
    chk->setObjectName(QString("chkMonth%1").arg(m + 1));
    // Left without a caption here: comSheet_Click writes the month's name once the picker has its
    // date.
    chkMonth_[static_cast<size_t>(m)] = chk;
    auto* picker = new QDateEdit(this);
    picker->setObjectName(QString("DTPickerMonth%1").arg(m + 1));
    picker->setDisplayFormat("dd/MM/yyyy");
    picker->setCalendarPopup(true);
    DTPickerMonth_[static_cast<size_t>(m)] = picker;
    blockGrid->addWidget(chk, 0, m + 1);
    blockGrid->addWidget(picker, 1, m + 1);
  }
  for (int r = 0; r < 4; ++r) {
    blockGrid->addWidget(label(kRowLabels[r][0], kRowLabels[r][1]), r + 2, 0);
    for (int c = 0; c < 4; ++c) {
      auto* box = new QLineEdit("0", this);
      // The name joins the row and the column: r = 0, c = 0 gives "txtExpFuture1", and r = 1, c =
      // 3 gives "txtExpEquityTotal".
      box->setObjectName(QString("txtExp%1%2")
                             .arg(kRowNames[r])
                             .arg(c < 3 ? QString::number(c + 1) : QString("Total")));
      box->setAlignment(Qt::AlignRight);
      box->setReadOnly(true);
      block_[static_cast<size_t>(r)][static_cast<size_t>(c)] = box;
      blockGrid->addWidget(box, r + 2, c + 1);
    }
  }

  cmdOK_ = new QPushButton("&OK", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdExit_ = new QPushButton("E&xit", this);
  cmdExit_->setObjectName("cmdExit");

  MSHFlexGrid1_ = new FlexGrid(this);
  MSHFlexGrid1_->setObjectName("MSHFlexGrid1");
  InstallCopyMenu(*MSHFlexGrid1_);

  auto* scope = new QHBoxLayout;
  scope->addWidget(label("Label4", "Sheet :"));
  scope->addWidget(comSheet_);
  scope->addSpacing(12);
  scope->addWidget(label("Label5", "Expiry :"));
  scope->addWidget(lblExpiry_);
  scope->addStretch(1);
  scope->addWidget(optSheetWise_);
  scope->addWidget(optSymbolWise_);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdExit_);
  auto* middle = new QHBoxLayout;
  middle->addLayout(blockGrid);
  middle->addSpacing(12);
  middle->addLayout(buttons);
  middle->addStretch(1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(scope);
  all->addLayout(middle);
  all->addWidget(MSHFlexGrid1_, 1);
  resize(760, 560);

  connect(comSheet_, &QComboBox::activated, this, &frmExpense::comSheet_Click);
  connect(cmdOK_, &QPushButton::clicked, this, &frmExpense::cmdOK_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
  for (QRadioButton* option : {optSheetWise_, optSymbolWise_}) {
    // clicked comes once for the button the user presses, where toggled would also fire for the
    // button that goes off and fill the list twice.
    connect(option, &QRadioButton::clicked, this, &frmExpense::FillListBox);
  }

  Form_Load();
}

frmExpense::~frmExpense() = default;

void frmExpense::Form_Load() {
  try {
    FillListBox();
    // The fill has already computed the view for all sheets. It stays when no sheet is active or
    // the active one is not in the list; otherwise the sheet's entry is selected and computed in
    // its place.
    if (const auto key = ctx_.main.activeSheetKey()) {
      const int i = FindEntryIgnoringCase(*comSheet_, *key);
      if (i >= 0) selectEntry(i);
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "EXPLOAD");
  }
}

void frmExpense::FillListBox() {
  comSheet_->clear();
  // Added first and without a lookup, so entry 0 exists for selectEntry(0) even when the database
  // gives no entries.
  comSheet_->addItem(kAll);
  for (const std::string& entry : ExpenseListEntries(ctx_.state.db, optSymbolWise_->isChecked())) {
    comSheet_->addItem(QString::fromStdString(entry));
  }
  selectEntry(0);
}

void frmExpense::selectEntry(int index) {
  comSheet_->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, so the handler that a user's choice would trigger is
  // called directly.
  comSheet_Click();
}

void frmExpense::comSheet_Click() {
  try {
    const std::string entry = comSheet_->currentText().toStdString();
    const Date today = ctx_.state.today();
    // Stays empty when no month ends can be worked out, and the pickers are then left alone.
    std::optional<std::array<Date, 3>> ends;
    if (entry == kAll) {
      // The entry for all sheets has no expiry of its own, so the month ends are worked out from
      // today's date alone.
      ends = ExpenseMonthEnds(std::nullopt, today);
    } else if (const auto expiry =
                   ExpenseEntryExpiry(ctx_.state.db, entry, optSymbolWise_->isChecked())) {
      lblExpiry_->setText(QString::fromStdString(*expiry));
      // An expiry text that does not parse is still shown in the label, but the pickers keep their
      // dates.
      if (const auto d = parseDate(*expiry)) ends = ExpenseMonthEnds(*d, today);
    } else {
      // The entry has left the sheet list since it was filled: nothing to show for it, and the
      // pickers keep their dates.
      lblExpiry_->clear();
    }
    if (ends) {
      for (size_t m = 0; m < 3; ++m) DTPickerMonth_[m]->setDate(toQDate((*ends)[m]));
    }
    for (size_t m = 0; m < 3; ++m) {
      // Read back from the picker rather than from ends, so the caption matches the date even when
      // the pickers were not changed.
      chkMonth_[m]->setText(QLocale().monthName(DTPickerMonth_[m]->date().month()));
    }
    // Runs on all the paths above. It catches its own errors, so a failed computation is logged as
    // EXPOK and not under this handler's tag.
    cmdOK_Click();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "EXPSHEETCLK");
  }
}

void frmExpense::cmdOK_Click() {
  try {
    for (auto& row : block_) {
      for (QLineEdit* box : row) {
        // Zeros replace the old entry's figures while the new ones are computed; the grand total
        // at row 3, column 3 alone keeps its value until the result is in.
        if (box != block_[3][3]) box->setText("0");
      }
    }
    // Draws at once instead of waiting for the event loop, so the zeros are seen before the
    // computation starts.
    repaint();
    const std::string entry = comSheet_->currentText().toStdString();
    const bool bySymbol = optSymbolWise_->isChecked();
    // The entry for all sheets is tested first, so it gives "ALL" whichever option button is on.
    const std::string mode = entry == kAll ? "ALL" : (bySymbol ? "SYMBOL" : "SHEET");
    const std::array<Date, 3> ends = {toDate(DTPickerMonth_[0]->date()),
                                      toDate(DTPickerMonth_[1]->date()),
                                      toDate(DTPickerMonth_[2]->date())};
    const ExpenseBlock b = ComputeExpenseBlock(ctx_.state, entry, mode, ends);
    // Reached only when the whole block has been computed. If that throws, no partial result is
    // shown, and the status text reports the failure.
    for (size_t r = 0; r < 4; ++r) {
      for (size_t c = 0; c < 4; ++c) {
        block_[r][c]->setText(QString::fromStdString(decimalText(b.cell[r][c])));
      }
    }
    repaint();
    RefreshFlexGrid();
    // The window is brought to the front only while this flag is set; closeEvent clears it.
    if (ctx_.state.boolFRMEXPLOADED) activateWindow();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "EXPOK");
    ctx_.state.app.setStatusText(1, "Error : Expenses Not Computed");
  }
}

void frmExpense::RefreshFlexGrid() {
  MSHFlexGrid1_->Clear();
  const std::string entry = comSheet_->currentText().toStdString();
  // Only a sheet's own entry can serve as a filter. For all sheets, and in symbol mode where the
  // entry is not a single sheet, ExpenseRows is given nullopt.
  const bool oneSheet = entry != kAll && optSheetWise_->isChecked();
  MSHFlexGrid1_->bind(
      ExpenseRows(ctx_.state.db, oneSheet ? std::optional<std::string>(entry) : std::nullopt));
  FormatFlexGrid(*MSHFlexGrid1_, "BROK,ST,SD,TC,TOC,IPF,STT,TOT", "DATED,Sheet", false);
}

// The base reject would hide the dialog and skip closeEvent, leaving boolFRMEXPLOADED set after
// Escape.
void frmExpense::reject() { close(); }

void frmExpense::closeEvent(QCloseEvent* event) {
  event->accept();
  // Cleared before DoEvents, so code run by the events handled there already finds the window
  // marked as gone.
  ctx_.state.boolFRMEXPLOADED = false;
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
