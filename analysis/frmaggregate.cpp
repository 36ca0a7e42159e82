/*
 * Adds up the stored totals of a symbol's sheets and shows them in twelve read-only boxes. The
 * constructor builds the boxes from two tables and files them by name in boxes_, then Form_Load
 * fills the symbol list and picks a first symbol. From there control runs one way: symbolChosen
 * lists and selects the symbol's sheets, and cmdProcess_Click sums the selection and writes the
 * boxes by name. These three steps catch and log their own failures, so an error in one does not
 * reach its caller.
 */
#include "frmaggregate.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "aggregatesums.h"
#include "comboentries.h"
#include "numbers.h"
#include "ownedwindow.h"
#include "sheetkey.h"

namespace quillon {

namespace {

// The boxes, each with its label, in the two columns of the window.
struct SumBox {
  const char* label;
  const char* labelText;
  // Object name of the edit box and also its key in boxes_. cmdProcess_Click looks boxes up by the
  // same text and uses the result directly, so a name changed here must be changed there too.
  const char* box;
};
constexpr SumBox kGreekBoxes[] = {{"Label1", "DELTA Neutral", "txtDN"}, {"Label2", "Delta", "txtD"},
                                  {"Label3", "Gamma", "txtG"},          {"Label4", "Vega", "txtV"},
                                  {"Label5", "Theta", "txtT"},          {"Label6", "Rho", "txtR"}};
constexpr SumBox kMoneyBoxes[] = {
    {"Label9", "Future", "txtFut"},       {"Label12", "Equity", "txtEqu"},
    {"Label11", "Balance", "txtBal"},     {"Label10", "Expenses", "txtExp"},
    {"Label8", "SPAN Margin", "txtSPAN"}, {"Label7", "Exposure ( Cr.)", "txtExposure"}};

}  // namespace

frmAggregate::frmAggregate(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmAggregate");
  setWindowTitle("Aggregate");
  SetUpOwnedWindow(*this);

  comSymbol_ = new QComboBox(this);
  comSymbol_->setObjectName("comSymbol");
  comSymbol_->setEditable(true);
  // Enter in the edit field must not add the typed text to the list of symbols, and without a
  // completer the text stays exactly as typed, which matters because symbolChosen runs on each
  // edit.
  comSymbol_->setInsertPolicy(QComboBox::NoInsert);
  comSymbol_->setCompleter(nullptr);
  comSymbol_->setMinimumContentsLength(14);
  cmdProcess_ = new QPushButton(">>>", this);
  cmdProcess_->setObjectName("cmdProcess");
  cmdProcess_->setDefault(true);
  cmdExit_ = new QPushButton("E&xit", this);
  cmdExit_->setObjectName("cmdExit");
  lstSheets_ = new QListWidget(this);
  lstSheets_->setObjectName("lstSheets");
  lstSheets_->setSelectionMode(QAbstractItemView::MultiSelection);
  lstSheets_->setMinimumWidth(130);

  // The parameter is a reference to an array of six, so a table of another length does not
  // compile.
  const auto column = [this](const SumBox(&list)[6]) {
    auto* grid = new QGridLayout;
    int row = 0;
    for (const SumBox& b : list) {
      auto* l = new QLabel(QString::fromLatin1(b.labelText), this);
      l->setObjectName(QString::fromLatin1(b.label));
      auto* box = new QLineEdit(this);
      box->setObjectName(QString::fromLatin1(b.box));
      box->setAlignment(Qt::AlignRight);
      box->setReadOnly(true);
      box->setMinimumWidth(110);
      l->setBuddy(box);
      boxes_[b.box] = box;
      grid->addWidget(l, row, 0);
      grid->addWidget(box, row, 1);
      ++row;
    }
    // row is now one past the last box; that empty row takes the spare height and keeps the boxes
    // together at the top.
    grid->setRowStretch(row, 1);
    return grid;
  };

  auto* top = new QHBoxLayout;
  top->addWidget(comSymbol_, 1);
  top->addWidget(cmdProcess_);
  top->addWidget(cmdExit_);
  auto* body = new QHBoxLayout;
  body->addWidget(lstSheets_);
  body->addLayout(column(kGreekBoxes));
  body->addSpacing(12);
  body->addLayout(column(kMoneyBoxes));
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(body, 1);

  // Both signals come from the user only, not from setCurrentIndex, which is why Form_Load calls
  // symbolChosen itself.
  connect(comSymbol_, &QComboBox::activated, this, [this] { symbolChosen("AGGSYMCLK"); });
  connect(comSymbol_->lineEdit(), &QLineEdit::textEdited, this,
          [this] { symbolChosen("AGGSYMCHG"); });
  connect(cmdProcess_, &QPushButton::clicked, this, &frmAggregate::cmdProcess_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);

  // Comes last because it ends in cmdProcess_Click, which needs the boxes to exist.
  Form_Load();
}

frmAggregate::~frmAggregate() = default;

QLineEdit* frmAggregate::box(const char* name) const {
  const auto it = boxes_.find(name);
  return it == boxes_.end() ? nullptr : it->second;
}

void frmAggregate::Form_Load() {
  try {
    const std::vector<std::string> symbols = AggregateSymbols(ctx_.state.db);
    for (const std::string& s : symbols) comSymbol_->addItem(QString::fromStdString(s));
    if (symbols.empty()) return;
    int index = 0;
    if (const auto key = ctx_.main.activeSheetKey()) {
      // A symbol that is not in the list gives a negative index, and max(0, -1) falls back to the
      // first entry.
      index = std::max(0, FindEntryIgnoringCase(*comSymbol_, symbolOfKey(*key)));
    }
    comSymbol_->setCurrentIndex(index);
    symbolChosen("AGGSYMCLK");
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "AGGLOAD");
  }
}

void frmAggregate::symbolChosen(const char* tag) {
  try {
    // Cleared before the lookup, so a half-typed symbol without rows shows no sheets; the boxes
    // keep their last sums until a symbol is found.
    lstSheets_->clear();
    const SymbolSheets found =
        AggregateSheetsOf(ctx_.state.db, comSymbol_->currentText().toStdString());
    if (!found.anyRow) return;
    for (const std::string& sheet : found.sheets) {
      lstSheets_->addItem(QString::fromStdString(sheet));
    }
    lstSheets_->selectAll();
    cmdProcess_Click();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), tag);
  }
}

void frmAggregate::cmdProcess_Click() {
  try {
    std::vector<std::string> selected;
    for (int i = 0; i < lstSheets_->count(); ++i) {
      if (lstSheets_->item(i)->isSelected())
        selected.push_back(lstSheets_->item(i)->text().toStdString());
    }
    // Every selected sheet is read before any box is written.
    const SheetTotalSums s = SumSheetTotals(ctx_.state.db, selected);
    // The names pair each sum with its box, so the order here is free. If the read above throws,
    // the boxes still hold the previous complete set of sums.
    const std::pair<const char*, double> shown[] = {
        {"txtDN", s.DNeutral}, {"txtD", s.Delta},         {"txtG", s.Gamma},
        {"txtV", s.Vega},      {"txtT", s.Theta},         {"txtR", s.Rho},
        {"txtFut", s.Future},  {"txtEqu", s.Equity},      {"txtBal", s.Balance},
        {"txtExp", s.Expense}, {"txtSPAN", s.SPANMargin}, {"txtExposure", s.Exposure}};
    for (const auto& [name, value] : shown) {
      box(name)->setText(QString::fromStdString(decimalText(value)));
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "AGGPROCESS");
  }
}

// Escape reaches a QDialog as reject, which would only hide it; going through close makes
// closeEvent run for that way out too.
void frmAggregate::reject() { close(); }

void frmAggregate::closeEvent(QCloseEvent* event) {
  // The base handler is not called, since it would call reject and so come back to close.
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
