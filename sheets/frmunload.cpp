/*
 * Builds the dialog's controls in code and turns their state into unload calls on the shared
 * application state. The radio buttons choose which kinds of trade go, while the two check boxes
 * only steer the date field, which is the single source of the date used. The check box handlers
 * keep exactly one box ticked between them. Closing by button, Escape or window frame ends in the
 * same close event.
 */
#include "frmunload.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ownedwindow.h"
#include "unloading.h"

namespace quillon {

namespace {

QDate qdate(const Date& d) {
  return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
               static_cast<int>(static_cast<unsigned>(d.day())));
}

}  // namespace

frmUnload::frmUnload(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmUnload");
  setWindowTitle("Unload");
  SetUpOwnedWindow(*this);

  auto* lblUnload = new QLabel("---: Unload :---", this);
  lblUnload->setObjectName("lblUnload");
  lblUnload->setAlignment(Qt::AlignCenter);

  auto* kinds = new QGroupBox(this);
  optTrades_ = new QRadioButton("&Trades", kinds);
  optTrades_->setObjectName("optUnload0");
  optManual_ = new QRadioButton("&Manual", kinds);
  optManual_->setObjectName("optUnload1");
  optBoth_ = new QRadioButton("&Both", kinds);
  optBoth_->setObjectName("optUnload2");
  // Radio buttons under one parent exclude each other, so starting with one checked means
  // cmdUnload_Click finds exactly one kind set.
  optBoth_->setChecked(true);
  auto* kindRow = new QHBoxLayout(kinds);
  kindRow->addWidget(optTrades_);
  kindRow->addWidget(optManual_);
  kindRow->addWidget(optBoth_);

  chkTodays_ = new QCheckBox("T&odays File", this);
  chkTodays_->setObjectName("chkTodays");
  chkTodays_->setChecked(true);
  chkSelected_ = new QCheckBox("&Selected", this);
  chkSelected_->setObjectName("chkSelected");
  txtDate_ = new QDateEdit(this);
  txtDate_->setObjectName("txtDate");
  txtDate_->setDisplayFormat("dd/MM/yyyy");
  txtDate_->setCalendarPopup(true);
  txtDate_->setDate(qdate(ctx_.state.today()));

  cmdUnload_ = new QPushButton("&Unload", this);
  cmdUnload_->setObjectName("cmdUnload");
  cmdUnload_->setDefault(true);
  cmdCancel_ = new QPushButton("&Cancel", this);
  cmdCancel_->setObjectName("cmdCancel");
  // Without this, Cancel would become the default button while it has the focus, and Enter would
  // close the dialog instead of unloading.
  cmdCancel_->setAutoDefault(false);

  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(chkTodays_);
  dateRow->addWidget(chkSelected_);
  dateRow->addWidget(txtDate_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdUnload_);
  buttons->addWidget(cmdCancel_);
  auto* all = new QVBoxLayout(this);
  all->addWidget(lblUnload);
  all->addWidget(kinds);
  all->addLayout(dateRow);
  all->addLayout(buttons);

  // clicked comes from the user's action and not from setChecked, so one handler ticking the other
  // box does not start the other handler.
  connect(chkTodays_, &QCheckBox::clicked, this, &frmUnload::chkTodays_Click);
  connect(chkSelected_, &QCheckBox::clicked, this, &frmUnload::chkSelected_Click);
  connect(cmdUnload_, &QPushButton::clicked, this, &frmUnload::cmdUnload_Click);
  connect(cmdCancel_, &QPushButton::clicked, this, &QWidget::close);
}

frmUnload::~frmUnload() = default;

// The two boxes are a pair of switches; only "Todays File" puts the date back to today.
void frmUnload::chkTodays_Click() {
  const QSignalBlocker block(chkSelected_);
  if (chkTodays_->isChecked()) {
    chkSelected_->setChecked(false);
    txtDate_->setDate(qdate(ctx_.state.today()));
  } else {
    // The date stays as it was, today's at first, as a starting point for the user's own choice.
    chkSelected_->setChecked(true);
  }
}

void frmUnload::chkSelected_Click() {
  const QSignalBlocker block(chkTodays_);
  if (chkSelected_->isChecked()) {
    chkTodays_->setChecked(false);
  } else {
    chkTodays_->setChecked(true);
    txtDate_->setDate(qdate(ctx_.state.today()));
  }
}

void frmUnload::cmdUnload_Click() {
  const std::string dated = txtDate_->date().toString("dd/MM/yyyy").toStdString();
  if (optTrades_->isChecked() || optBoth_->isChecked()) {
    UnloadLoadedTradesAndRefresh(ctx_.state, dated);
  }
  if (optManual_->isChecked() || optBoth_->isChecked()) {
    UnloadManualTradesAndRefresh(ctx_.state, dated);
  }
  if (SheetWindow* active = ctx_.main.activeSheetWindow()) active->RefreshFlexGrids();
  // The dialog takes activation and focus back after the refresh, ready for another unload.
  activateWindow();
  setFocus();
}

// Escape arrives here and is sent through close(), so closeEvent runs for it too. QDialog's own
// closeEvent calls reject(), so closeEvent below must not call the base or the two would call each
// other.
void frmUnload::reject() { close(); }

void frmUnload::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
