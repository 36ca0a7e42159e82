/*
 * Runs a price simulation for a chosen sheet or symbol and shows the result in a coloured grid.
 * Choosing or typing an entry loads its defaults into the four number boxes, runs the simulation
 * from those boxes and refreshes the grid; OK does the same with the user's own numbers after
 * checking them. Run passes its results on through the database, from which RefreshFlexGrid reads
 * the rows. The sheet or symbol option decides both what the list offers and which fill function
 * Run calls.
 */
#include "frmsimulation.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "comboentries.h"
#include "gridcopymenu.h"
#include "gridhelpers.h"
#include "numbers.h"
#include "ownedwindow.h"
#include "selectallonfocus.h"
#include "simulation.h"
#include "strikeaddition.h"

namespace quillon {

namespace {

// The box's text as a whole number (halves to even); nothing when it is no number or leaves the
// 32-bit range.
std::optional<int32_t> wholeOf(const QLineEdit* box) {
  const auto n = readNumber(box->text().toStdString());
  if (!n) return std::nullopt;
  try {
    // Rounds 2.5 to 2 and 3.5 to 4. A value that does not fit makes whole() throw, and the handler
    // turns that into "nothing".
    return whole(*n);
  } catch (...) {
    return std::nullopt;
  }
}

const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kCyan(0, 255, 255);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);

}  // namespace

frmSimulation::frmSimulation(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmSimulation");
  setWindowTitle("Simulation");
  SetUpOwnedWindow(*this, TitleButtons::MinimiseMaximiseClose);

  const auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  const auto box = [this](const char* name, const char* text) {
    auto* b = new QLineEdit(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAlignment(Qt::AlignRight);
    b->setMaximumWidth(110);
    return b;
  };

  comSheet_ = new QComboBox(this);
  comSheet_->setObjectName("comSheet");
  comSheet_->setEditable(true);
  // Typed text is not added to the list on Enter, and without a completer the box does not extend
  // what the user types into another key.
  comSheet_->setInsertPolicy(QComboBox::NoInsert);
  comSheet_->setCompleter(nullptr);
  comSheet_->setMinimumContentsLength(14);
  txtMiddle_ = box("txtMiddle", "2400");
  txtUp_ = box("txtUp", "10");
  txtDown_ = box("txtDown", "10");
  txtPriceDiff_ = box("txtPriceDiff", "10");

  // No signal of this box is connected. RefreshFlexGrid reads its text, so a new choice shows at
  // the next OK or sheet change.
  comChart_ = new QComboBox(this);
  comChart_->setObjectName("comChart");
  for (const std::string& chart : SimulationCharts()) {
    comChart_->addItem(QString::fromStdString(chart));
  }
  cmdOK_ = new QPushButton("&OK", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdExit_ = new QPushButton("E&xit", this);
  cmdExit_->setObjectName("cmdExit");

  optSheetWise_ = new QRadioButton("&Sheet Wise", this);
  optSheetWise_->setObjectName("optSheetWise");
  optSheetWise_->setChecked(true);
  optSymbolWise_ = new QRadioButton("Sy&mbol Wise", this);
  optSymbolWise_->setObjectName("optSymbolWise");

  MSHFlexGrid1_ = new FlexGrid(this);
  MSHFlexGrid1_->setObjectName("MSHFlexGrid1");
  InstallCopyMenu(*MSHFlexGrid1_);

  auto* boxes = new QGridLayout;
  boxes->addWidget(label("lblSymbol", "Sheet"), 0, 0);
  boxes->addWidget(label("lblMiddle", "Middle"), 0, 1);
  // The member names and captions run crosswise: txtUp_ holds the count below the middle and
  // txtDown_ the count above it. Run and comSheet_Click follow the captions.
  boxes->addWidget(label("lblUp", "Below"), 0, 2);
  boxes->addWidget(label("lblDown", "Above"), 0, 3);
  boxes->addWidget(label("lblPriceDiff", "Price Diff"), 0, 4);
  boxes->addWidget(comSheet_, 1, 0);
  boxes->addWidget(txtMiddle_, 1, 1);
  boxes->addWidget(txtUp_, 1, 2);
  boxes->addWidget(txtDown_, 1, 3);
  boxes->addWidget(txtPriceDiff_, 1, 4);
  boxes->addWidget(comChart_, 2, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdExit_);
  buttons->addStretch(1);
  boxes->addLayout(buttons, 2, 1, 1, 4);

  auto* scope = new QVBoxLayout;
  scope->addWidget(optSheetWise_);
  scope->addWidget(optSymbolWise_);
  scope->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addLayout(boxes);
  top->addStretch(1);
  top->addLayout(scope);

  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(MSHFlexGrid1_, 1);
  resize(720, 560);

  setTabOrder(comSheet_, txtMiddle_);
  setTabOrder(txtMiddle_, txtUp_);
  setTabOrder(txtUp_, txtDown_);
  setTabOrder(txtDown_, txtPriceDiff_);
  setTabOrder(txtPriceDiff_, cmdOK_);
  setTabOrder(cmdOK_, cmdExit_);
  setTabOrder(cmdExit_, comChart_);
  setTabOrder(comChart_, optSymbolWise_);
  setTabOrder(optSymbolWise_, optSheetWise_);

  SelectAllOnFocus::install(this);
  // activated and textEdited report user actions only, so filling the list or setting its index
  // from code does not start a simulation by itself. Typing calls the handler at each edit.
  connect(comSheet_, &QComboBox::activated, this, &frmSimulation::comSheet_Click);
  connect(comSheet_->lineEdit(), &QLineEdit::textEdited, this, &frmSimulation::comSheet_Click);
  connect(cmdOK_, &QPushButton::clicked, this, &frmSimulation::cmdOK_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
  for (QRadioButton* option : {optSheetWise_, optSymbolWise_}) {
    // clicked comes once, from the button pressed, whereas toggled would fire for both buttons at
    // each change.
    connect(option, &QRadioButton::clicked, this, &frmSimulation::FillListBox);
  }

  Form_Load();
}

frmSimulation::~frmSimulation() = default;

// The list must be filled before the active sheet can be looked up in it. FillListBox already
// selects and runs the first entry, and a match for the active sheet then replaces that choice.
void frmSimulation::Form_Load() {
  try {
    comChart_->setCurrentIndex(0);
    FillListBox();
    if (const auto key = ctx_.main.activeSheetKey()) {
      const int i = FindEntryIgnoringCase(*comSheet_, *key);
      if (i >= 0) selectEntry(i);
    }
    const int widths[] = {750, 1500, 1000, 1500, 1000};
    for (int c = 0; c < 5; ++c) MSHFlexGrid1_->setColWidth(c, widths[c]);
    // When the list is empty no entry has been selected, and this is the call that fills the grid.
    RefreshFlexGrid();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "SIMLOAD");
  }
}

// Signals are held back while the list is cleared and refilled, so nothing reacts to a half-filled
// box. The first entry is then selected, which runs its simulation; an empty list runs nothing.
void frmSimulation::FillListBox() {
  comSheet_->blockSignals(true);
  comSheet_->clear();
  const bool bySymbol = optSymbolWise_->isChecked();
  for (const std::string& entry :
       bySymbol ? SheetSymbols(ctx_.state.db) : SheetKeys(ctx_.state.db)) {
    comSheet_->addItem(QString::fromStdString(entry));
  }
  comSheet_->blockSignals(false);
  if (comSheet_->count() > 0) selectEntry(0);
}

// setCurrentIndex does not emit activated, so the handler is called directly, exactly once.
void frmSimulation::selectEntry(int index) {
  comSheet_->blockSignals(true);
  comSheet_->setCurrentIndex(index);
  comSheet_->blockSignals(false);
  comSheet_Click();
}

void frmSimulation::comSheet_Click() {
  try {
    const std::string key = comSheet_->currentText().toStdString();
    // A text that names no sheet (or symbol) runs nothing; the grid shows what SimMin holds.
    if (const auto d = SimulationDefaultsOf(ctx_.state.db, key, optSymbolWise_->isChecked())) {
      // The boxes must be set before Run, because Run reads its numbers from them and takes
      // nothing from the defaults directly. Numbers typed earlier are replaced.
      txtMiddle_->setText(QString::number(d->middle));
      txtPriceDiff_->setText(QString::fromStdString(decimalText(d->priceDiff)));
      txtUp_->setText(QString::number(d->below));
      txtDown_->setText(QString::number(d->above));
      Run();
    }
    RefreshFlexGrid();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "SIMSHEETCLK");
  }
}

// All four boxes are parsed before anything is filled, so one unreadable box leaves the stored
// simulation as it was and gives false.
bool frmSimulation::Run() {
  const auto middle = wholeOf(txtMiddle_);
  const auto below = wholeOf(txtUp_);
  const auto above = wholeOf(txtDown_);
  const auto step = wholeOf(txtPriceDiff_);
  if (!middle || !below || !above || !step) return false;
  const std::string key = comSheet_->currentText().toStdString();
  if (optSymbolWise_->isChecked()) {
    // Mind the argument order: middle, step, above, below, which is not the order of the boxes on
    // screen.
    FillSimMinBySymbol(ctx_.state, key, *middle, *step, *above, *below, "MANUAL", "SYMBOL");
  } else {
    FillSimMin(ctx_.state, key, *middle, *step, *above, *below, "MANUAL");
  }
  return true;
}

void frmSimulation::cmdOK_Click() {
  try {
    struct Check {
      QLineEdit* box;
      bool wholeAtLeastOne;  // otherwise: the number itself above 0
      const char* message;
    };
    const Check checks[] = {{txtMiddle_, false, "Middle! Invalid"},
                            {txtUp_, true, "Up! Invalid"},
                            {txtDown_, true, "Down! Invalid"},
                            {txtPriceDiff_, true, "Price Diff! Invalid"}};
    for (const Check& c : checks) {
      const auto n = readNumber(c.box->text().toStdString());
      const auto w = wholeOf(c.box);
      // The three counted boxes are tested after rounding: 0.5 becomes 0 and is refused, while 1.5
      // becomes 2 and passes. The middle is tested unrounded against 0, but must also fit a whole
      // number.
      const bool ok = n && w && (c.wholeAtLeastOne ? *w >= 1 : *n > 0);
      if (!ok) {
        ctx_.state.app.MsgBox(c.message);
        // The first box that fails gets the focus and ends the check, so the user sees one message
        // at a time and no simulation runs.
        c.box->setFocus();
        return;
      }
    }
    Run();
    RefreshFlexGrid();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "SIMOK");
  }
}

// Colouring follows the bind because it depends on the new cell values and column count.
void frmSimulation::RefreshFlexGrid() {
  MSHFlexGrid1_->bind(SimulationRows(ctx_.state.db, comSheet_->currentText().toStdString(),
                                     comChart_->currentText().toStdString()));
  ColorSimulateMin();
}

// Column 0 stays white and the rest is treated as two equal halves, each with a leading column in
// its own colours. With 5 columns half is 2, so columns 1 and 3 are cyan, or red when negative,
// and columns 2 and 4 are yellow, or green when negative.
void frmSimulation::ColorSimulateMin() {
  FlexGrid& g = *MSHFlexGrid1_;
  GridModel& m = g.gridModel();
  // Redrawing is off while the cells are coloured one by one, and must be switched on again before
  // the final update.
  g.setRedraw(false);
  const int half = (g.Cols() - 1) / 2;
  for (int r = 0; r < m.rowCount(); ++r) {
    m.setBackground(r, 0, kWhite);
    for (int c = 1; c < g.Cols(); ++c) {
      const bool first = c == 1 || c == 1 + half;
      // A cell that is empty or holds no number counts as 0 and gets the colour for values that
      // are not negative.
      const bool negative = readNumber(m.text(r, c).toStdString()).value_or(0) < 0;
      m.setBackground(r, c, first ? (negative ? kRed : kCyan) : (negative ? kGreen : kYellow));
    }
  }
  g.setRedraw(true);
  g.viewport()->update();
}

// Escape arrives here and is sent through close(), as the Exit button is.
void frmSimulation::reject() { close(); }

// The base handler is left out because QDialog's version calls reject, which leads back to
// close().
void frmSimulation::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
