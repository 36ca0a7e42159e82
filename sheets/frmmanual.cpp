/*
 * Takes one trade typed by hand, checks its boxes and posts it to the sheet of the active sheet
 * window through the Modify function of the chosen instrument. A successful posting raises refresh
 * flags on that window, and RefreshFlexGrids is called after them. Much of the rest decides when
 * losing the focus closes the dialog: busy_ covers a running handler, reclaim_ covers the moment
 * in which the focus is being taken back, and a close is decided only after the activation change
 * has settled.
 */
#include "frmmanual.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "numbers.h"
#include "ownedwindow.h"
#include "quillonerror.h"
#include "selectallonfocus.h"
#include "tradeposting.h"

namespace quillon {

namespace {

// A box starts at 0, which post() accepts as a quantity or a price but refuses as the strike of an
// option.
QLineEdit* textBox(const char* name, QWidget* parent) {
  auto* box = new QLineEdit("0", parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setAlignment(Qt::AlignRight);
  return box;
}

// Counts a running handler for as long as it lives.
struct Busy {
  // The count falls in the destructor, so it is restored even when the handler leaves by an
  // exception. A counter rather than a flag keeps nested handlers right.
  explicit Busy(int& n) : n_(n) { ++n_; }
  ~Busy() { --n_; }
  int& n_;
};

}  // namespace

frmManual::frmManual(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmManual");
  setWindowTitle("Manual Trade");
  SetUpOwnedWindow(*this);
  try {
    auto* instruments = new QGroupBox(this);
    optFuture_ = new QRadioButton("&Future", instruments);
    optFuture_->setObjectName("optFuture");
    optEquity_ = new QRadioButton("&Equity", instruments);
    optEquity_->setObjectName("optEquity");
    optCall_ = new QRadioButton("&Call", instruments);
    optCall_->setObjectName("optCall");
    optPut_ = new QRadioButton("&Put", instruments);
    optPut_->setObjectName("optPut");
    auto* choice = new QHBoxLayout(instruments);
    for (QRadioButton* b : {optFuture_, optEquity_, optCall_, optPut_}) {
      choice->addWidget(b);
      // A change of choice toggles two buttons, the one going off and the one coming on. Only the
      // second is acted on, so the strike box is set once and from the final state.
      connect(b, &QRadioButton::toggled, this, [this](bool on) {
        if (on) instrumentChosen();
      });
    }

    txtStrike_ = textBox("txtStrike", this);
    txtQuantity_ = textBox("txtQuantity", this);
    txtPrice_ = textBox("txtPrice", this);

    cmdOK_ = new QPushButton("&OK", this);
    cmdOK_->setObjectName("cmdOK");
    cmdOK_->setDefault(true);
    cmdExit_ = new QPushButton("E&xit", this);
    cmdExit_->setObjectName("cmdExit");

    auto* boxes = new QGridLayout;
    const auto label = [this](const char* text, QWidget* buddy) {
      auto* l = new QLabel(QString::fromLatin1(text), this);
      l->setBuddy(buddy);
      return l;
    };
    boxes->addWidget(label("Stike", txtStrike_), 0, 0);
    boxes->addWidget(txtStrike_, 0, 1);
    boxes->addWidget(label("Quantity", txtQuantity_), 1, 0);
    boxes->addWidget(txtQuantity_, 1, 1);
    boxes->addWidget(label("Price", txtPrice_), 2, 0);
    boxes->addWidget(txtPrice_, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdExit_);

    auto* all = new QVBoxLayout(this);
    all->addWidget(instruments);
    all->addLayout(boxes);
    all->addLayout(buttons);

    SelectAllOnFocus::install(this);
    connect(cmdOK_, &QPushButton::clicked, this, &frmManual::cmdOK_Click);
    connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "MANUALLOAD");
  }
}

frmManual::~frmManual() = default;

// Checking a button fires its toggled signal, so the strike box is enabled or disabled before the
// texts are filled in. If the button was checked already no signal comes, but the box is then in
// the right state.
void frmManual::preset(const ManualPreset& p) {
  switch (p.instrument) {
    case ManualPreset::Instrument::Call:
      optCall_->setChecked(true);
      break;
    case ManualPreset::Instrument::Put:
      optPut_->setChecked(true);
      break;
    case ManualPreset::Instrument::Future:
      optFuture_->setChecked(true);
      break;
    case ManualPreset::Instrument::Equity:
      optEquity_->setChecked(true);
      break;
  }
  if (!p.strike.empty()) txtStrike_->setText(QString::fromStdString(p.strike));
  if (!p.quantity.empty()) txtQuantity_->setText(QString::fromStdString(p.quantity));
  if (!p.price.empty()) txtPrice_->setText(QString::fromStdString(p.price));
  txtQuantity_->setFocus();
}

void frmManual::instrumentChosen() {
  // Only a call or a put has a strike. For the others the box keeps its text, and post() does not
  // read it.
  txtStrike_->setEnabled(optCall_->isChecked() || optPut_->isChecked());
}

SheetWindow* frmManual::activeSheet() { return ctx_.main.activeSheetWindow(); }

void frmManual::cmdOK_Click() {
  {
    // The inner block ends the count before the focus is looked at below, so from there on
    // reclaim_ alone keeps the dialog open.
    Busy busy(busy_);
    post();
  }
  // A message box of the handler took the focus; the dialog takes it back rather than closing.
  if (isVisible() && !isActiveWindow()) {
    // Set before activateWindow(), because the activation may arrive later. changeEvent clears it
    // once the dialog is active again.
    reclaim_ = true;
    activateWindow();
  }
}

void frmManual::post() {
  AppState& state = ctx_.state;
  try {
    // Quantity: any number, taken as the nearest whole number (halves to even); one beyond the
    // 32-bit range is as wrong as text.
    int32_t qty = 0;
    bool qtyOk = false;
    if (const auto q = readNumber(txtQuantity_->text().toStdString())) {
      try {
        // whole() throws for a number it cannot hold, and the catch leaves qtyOk false, so
        // 3000000000 ends in the same message as text does. By the rounding above, 2.5 becomes 2
        // and 3.5 becomes 4.
        qty = whole(*q);
        qtyOk = true;
      } catch (const QuillonError&) {
      }
    }
    if (!qtyOk) {
      state.app.MsgBox("Wrong Quantity");
      return;
    }
    const auto price = readNumber(txtPrice_->text().toStdString());
    if (!price) {
      state.app.MsgBox("Wrong Price");
      return;
    }
    SheetWindow* sheetWindow = activeSheet();
    if (!sheetWindow) {
      // Thrown to the catch below: with no sheet window open the trade is logged as failed and
      // nothing is posted.
      throw QuillonError(91, "frmManual", "Object variable or With block variable not set");
    }
    const std::string sheet = ctx_.main.activeSheetKey().value_or(std::string());

    if (optCall_->isChecked() || optPut_->isChecked()) {
      const auto strike = readNumber(txtStrike_->text().toStdString());
      // The negated test also refuses a value that is not a number, which a plain "<= 0" would let
      // through.
      if (!strike || !(*strike > 0)) {
        state.app.MsgBox("Wrong Strike");
        return;
      }
      const std::string type = optCall_->isChecked() ? "CE" : "PE";
      // An option raises three flags on the window, a future or an equity trade only
      // boolRefreshMainForm. They are set only after a successful posting, so a failed one asks
      // for no extra refresh.
      if (ModifyOption(state,
                       Posting::manualOption(sheet, *strike, type, qty, *price, state.nowText()))) {
        sheetWindow->boolRefreshTempSheet = true;
        sheetWindow->boolRefreshMainForm = true;
        sheetWindow->boolOptionChanged = true;
      } else {
        state.app.MsgBox("Error : Manual Option");
      }
    } else if (optFuture_->isChecked()) {
      if (ModifyFuture(state, Posting::manual(sheet, qty, *price, state.nowText()))) {
        sheetWindow->boolRefreshMainForm = true;
      } else {
        state.app.MsgBox("Error : Manual Future");
      }
    } else if (optEquity_->isChecked()) {
      if (ModifyEquity(state, Posting::manual(sheet, qty, *price, state.nowText()))) {
        sheetWindow->boolRefreshMainForm = true;
      } else {
        state.app.MsgBox("Error : Manual Equity");
      }
    }
    // Reached after a failed posting as well, and also when no instrument is checked. The checks
    // that return early skip it.
    sheetWindow->RefreshFlexGrids();
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "MANUALOKCLK");
  }
}

void frmManual::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // This handler sees every kind of change event; only a change of activation matters to the rest
  // of it.
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    reclaim_ = false;
    return;
  }
  if (busy_ > 0 || reclaim_) return;
  // Judged once the activation has settled: a message box of this dialog's own takes the focus
  // only for as long as it is shown.
  QPointer<frmManual> self(this);
  // The zero timer runs the test from the event loop, after the events of the present change. The
  // guarded pointer covers a dialog deleted before then.
  QTimer::singleShot(0, this, [self] {
    if (self) self->closeUnlessActive();
  });
}

void frmManual::closeUnlessActive() {
  // All conditions are tested afresh, since a handler may have started, or the dialog been hidden
  // or activated again, after the timer was set.
  if (busy_ > 0 || reclaim_ || !isVisible() || isActiveWindow()) return;
  if (QApplication::activeModalWidget() != nullptr) return;
  // Only when another window took the focus, not while no window of the program has it.
  if (QApplication::activeWindow() == nullptr) return;
  close();
}

// Escape takes the same way out as Exit, so closeEvent runs for both.
void frmManual::reject() { close(); }

void frmManual::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
