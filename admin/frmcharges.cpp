#include "frmcharges.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <array>

#include "ownedwindow.h"

namespace quillon {
namespace {

struct Row {
  const char* caption;
  const char* kind;
};
// The kind is the first half of a column name and an entry of kClasses the second, so these
// strings must match the keys that ChargeBoxes uses. The captions are for display and can change
// freely.
constexpr std::array<Row, 8> kRows = {{{"Brokerage", "BROK"},
                                       {"Stamp Duty", "SD"},
                                       {"Trans Chg", "TC"},
                                       {"IPF", "IPF"},
                                       {"TurnOver Chg", "TOC"},
                                       {"ST % on Brok", "ST"},
                                       {"STT", "STT"},
                                       {"Carry Fwd", "CARRYFW"}}};
constexpr std::array<const char*, 5> kClasses = {"F", "O_SP", "O_P", "E_SQUP", "E_CARRYFW"};
// Paired with kClasses by index, so both arrays must keep the same order.
constexpr std::array<const char*, 5> kClassCaptions = {"Future", "Strike+Prim", "Primium",
                                                       "Square Up", "Carry Fwd"};

QLineEdit* rateBox(QWidget* parent, const QString& name, int maxLength) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  // The limit also holds for text set by the program, not just for typing.
  box->setMaxLength(maxLength);
  box->setAlignment(Qt::AlignRight);
  box->setStyleSheet(
      "QLineEdit { background-color: black; color: rgb(0, 192, 192); font-weight: bold; }"
      "QLineEdit:disabled { background-color: rgb(48, 48, 48); color: rgb(0, 128, 128); }");
  box->setMinimumWidth(70);
  return box;
}

}  // namespace

frmCharges::frmCharges(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmCharges");
  setWindowTitle("Charges");
  SetUpOwnedWindow(*this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Base :", this), 0, 0);
  txtBase = rateBox(this, "txtBase", 8);
  grid->addWidget(txtBase, 0, 1);
  auto* options = new QLabel("Options", this);
  options->setAlignment(Qt::AlignCenter);
  grid->addWidget(options, 0, 2, 1, 2);
  auto* equity = new QLabel("Equity", this);
  equity->setAlignment(Qt::AlignCenter);
  grid->addWidget(equity, 0, 4, 1, 2);
  for (size_t c = 0; c < kClasses.size(); ++c) {
    auto* caption = new QLabel(kClassCaptions[c], this);
    caption->setAlignment(Qt::AlignCenter);
    grid->addWidget(caption, 1, static_cast<int>(c) + 1);
  }
  for (size_t r = 0; r < kRows.size(); ++r) {
    grid->addWidget(new QLabel(kRows[r].caption, this), static_cast<int>(r) + 2, 0);
    for (size_t c = 0; c < kClasses.size(); ++c) {
      const std::string column = std::string(kRows[r].kind) + "_" + kClasses[c];
      QLineEdit* box = rateBox(this, QString::fromStdString("txt" + column), 6);
      boxes_[column] = box;
      grid->addWidget(box, static_cast<int>(r) + 2, static_cast<int>(c) + 1);
    }
  }
  // The equity carry-forward rates are shown and stored, not typed.
  boxes_.at("CARRYFW_E_SQUP")->setEnabled(false);
  boxes_.at("CARRYFW_E_CARRYFW")->setEnabled(false);

  // Interest rates: shown for the user's own reference; nothing loads or stores them.
  auto* interest = new QHBoxLayout;
  interest->addWidget(new QLabel("Interest %", this));
  txtInterestSPAN = rateBox(this, "txtInterestSPAN", 5);
  txtInterestSPAN->setText("12");
  interest->addWidget(txtInterestSPAN);
  interest->addWidget(new QLabel("<< on Margin ( SPAN + Exp. + Adhoc )", this));
  interest->addStretch(1);
  interest->addWidget(new QLabel("on Stock in Hand >>", this));
  txtInterestSTOCK = rateBox(this, "txtInterestSTOCK", 5);
  txtInterestSTOCK->setText("12");
  interest->addWidget(txtInterestSTOCK);

  auto* cmdDefaults = new QPushButton("&Defaults", this);
  cmdDefaults->setObjectName("cmdDefaults");
  auto* cmdUpdate = new QPushButton("&Update", this);
  cmdUpdate->setObjectName("cmdUpdate");
  cmdUpdate->setDefault(true);
  auto* cmdExit = new QPushButton("E&xit", this);
  cmdExit->setObjectName("cmdExit");
  for (QPushButton* b : {cmdDefaults, cmdUpdate, cmdExit}) b->setAutoDefault(false);
  cmdUpdate->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdDefaults);
  buttons->addWidget(cmdUpdate);
  buttons->addWidget(cmdExit);

  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(interest);
  all->addLayout(buttons);

  connect(cmdDefaults, &QPushButton::clicked, this, &frmCharges::cmdDefaults_Click);
  connect(cmdUpdate, &QPushButton::clicked, this, &frmCharges::cmdUpdate_Click);
  connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

  Form_Load();
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

frmCharges::~frmCharges() = default;

void frmCharges::Form_Load() { showBoxes(ChargeBoxesOf(ctx_.state.rates)); }

void frmCharges::showBoxes(const ChargeBoxes& boxes) {
  txtBase->setText(QString::fromStdString(boxes.base));
  // A column without a box is skipped, and a box whose column is absent from the rates keeps its
  // text.
  for (const auto& [column, text] : boxes.rates) {
    if (const auto it = boxes_.find(column); it != boxes_.end()) {
      it->second->setText(QString::fromStdString(text));
    }
  }
}

// Only fills the boxes; the rates stay as they are until Update is pressed.
void frmCharges::cmdDefaults_Click() { showBoxes(DefaultChargeBoxes()); }

void frmCharges::cmdUpdate_Click() {
  ChargeBoxes boxes;
  boxes.base = txtBase->text().toStdString();
  // Takes the two disabled boxes along as well, so their shown text is passed on with the rest.
  // The interest boxes are not in boxes_ and stay out.
  for (const auto& [column, box] : boxes_) boxes.rates[column] = box->text().toStdString();
  try {
    UpdateCharges(ctx_.state, boxes);
  } catch (...) {
    // Nothing changed, neither the table nor the rates posting uses.
    ctx_.state.poLog.LogError(std::current_exception(), "CHARGESUPDATE");
    ctx_.state.app.MsgBox("Error : Charges Update Unsuccessfull", MsgButtons::OK, MsgIcon::None,
                          "Update Charges");
    return;
  }
  ctx_.state.app.MsgBox("Charges Updated Successfully", MsgButtons::OK, MsgIcon::None,
                        "Update Charges");
}

// Sends Esc through close(), so it takes the same path as Exit: closeEvent, then deletion.
void frmCharges::reject() { close(); }

// QDialog::closeEvent is not called, as it would call reject() and so ask for another close.
void frmCharges::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
