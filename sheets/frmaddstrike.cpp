/*
 * Shows the Add Strike dialog, fills its sheet list from the database and hands what the user
 * entered to AddStrikes. The constructor builds the widgets, connects the signals and ends with
 * Form_Load(), which selects the active sheet. From then on sheetChosen() keeps the bound labels
 * and the price step in line with the sheet named in the list. cmdAdd1_Click() reads the labels
 * back as input, so they are part of the request and not mere display.
 */
#include "frmaddstrike.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <exception>

#include "numbers.h"
#include "ownedwindow.h"
#include "selectallonfocus.h"

namespace quillon {

namespace {

// Blank text gives an empty result; otherwise only the ends are trimmed, so " ab c " becomes "AB
// C". The cast to unsigned char is needed because std::toupper is undefined for negative values
// other than EOF, which bytes above 127 become where char is signed.
std::string trimmedUpper(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  s = s.substr(first, last - first + 1);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

frmAddStrike::frmAddStrike(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmAddStrike");
  setWindowTitle("Add Strike");
  SetUpOwnedWindow(*this);

  comSheet_ = new QComboBox(this);
  comSheet_->setObjectName("comSheet");
  // This must come first: only an editable box has the line edit that the completer setting and
  // the textEdited connection below rely on. NoInsert keeps Enter from adding the typed text to
  // the list.
  comSheet_->setEditable(true);
  comSheet_->setInsertPolicy(QComboBox::NoInsert);
  comSheet_->setCompleter(nullptr);
  comSheet_->setMinimumContentsLength(14);

  auto* frame = new QGroupBox("Above/Below", this);
  frame->setObjectName("Frame1");
  optAbove_ = new QRadioButton("Above", frame);
  optAbove_->setObjectName("optAbove");
  optAbove_->setChecked(true);
  optBelow_ = new QRadioButton("Below", frame);
  optBelow_->setObjectName("optBelow");
  lblAbove_ = new QLabel(frame);
  lblAbove_->setObjectName("lblAbove");
  lblBelow_ = new QLabel(frame);
  lblBelow_->setObjectName("lblBelow");
  for (QLabel* l : {lblAbove_, lblBelow_}) {
    l->setMinimumWidth(70);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
  }
  auto* sides = new QGridLayout(frame);
  sides->addWidget(optAbove_, 0, 0);
  sides->addWidget(lblAbove_, 0, 1);
  sides->addWidget(optBelow_, 1, 0);
  sides->addWidget(lblBelow_, 1, 1);

  txtStrikes_ = new QLineEdit("10", this);
  txtStrikes_->setObjectName("txtStrikes");
  txtPriceDiff_ = new QLineEdit("10", this);
  txtPriceDiff_->setObjectName("txtPriceDiff");
  for (QLineEdit* box : {txtStrikes_, txtPriceDiff_}) box->setAlignment(Qt::AlignRight);

  cmdAdd1_ = new QPushButton("&Add", this);
  cmdAdd1_->setObjectName("cmdAdd1");
  cmdAdd1_->setDefault(true);
  cmdCancel1_ = new QPushButton("&Cancel", this);
  cmdCancel1_->setObjectName("cmdCancel1");

  auto* boxes = new QGridLayout;
  const auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setBuddy(buddy);
    return l;
  };
  boxes->addWidget(label("Sheet", comSheet_), 0, 0);
  boxes->addWidget(comSheet_, 0, 1);
  boxes->addWidget(label("Strikes", txtStrikes_), 1, 0);
  boxes->addWidget(txtStrikes_, 1, 1);
  boxes->addWidget(label("Price Diff", txtPriceDiff_), 2, 0);
  boxes->addWidget(txtPriceDiff_, 2, 1);

  auto* middle = new QHBoxLayout;
  middle->addLayout(boxes);
  middle->addWidget(frame);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdAdd1_);
  buttons->addWidget(cmdCancel1_);

  auto* all = new QVBoxLayout(this);
  all->addLayout(middle);
  all->addLayout(buttons);

  SelectAllOnFocus::install(this);
  // Both signals come from the user's actions only; setCurrentIndex in code does not raise them,
  // which is why Form_Load() calls sheetChosen() itself.
  connect(comSheet_, &QComboBox::activated, this, [this] { sheetChosen(true); });
  connect(comSheet_->lineEdit(), &QLineEdit::textEdited, this, [this] { sheetChosen(false); });
  connect(cmdAdd1_, &QPushButton::clicked, this, &frmAddStrike::cmdAdd1_Click);
  connect(cmdCancel1_, &QPushButton::clicked, this, &QWidget::close);

  Form_Load();
}

frmAddStrike::~frmAddStrike() = default;

std::string frmAddStrike::activeKey() { return ctx_.main.activeSheetKey().value_or(std::string()); }

void frmAddStrike::FillListBox() {
  comSheet_->clear();
  for (const std::string& key : SheetKeys(ctx_.state.db)) {
    comSheet_->addItem(QString::fromStdString(key));
  }
  if (comSheet_->count() > 0) comSheet_->setCurrentIndex(0);
}

void frmAddStrike::Form_Load() {
  try {
    FillListBox();
    const std::string active = trimmedUpper(activeKey());
    if (!active.empty()) {
      // Case and outer blanks do not count in the match. When no entry matches, the first sheet of
      // the list stays selected.
      for (int i = 0; i < comSheet_->count(); ++i) {
        if (trimmedUpper(comSheet_->itemText(i).toStdString()) == active) {
          comSheet_->setCurrentIndex(i);
          break;
        }
      }
    }
    if (comSheet_->count() > 0) sheetChosen(true);
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "ADDSTRIKELOAD");
  }
}

void frmAddStrike::sheetChosen(bool fromList) {
  try {
    const std::string key = comSheet_->currentText().toStdString();
    if (const auto bounds = SheetStrikeBounds(ctx_.state.db, key)) {
      lblAbove_->setText(QString::fromStdString(decimalText(bounds->highest)));
      lblBelow_->setText(QString::fromStdString(decimalText(bounds->lowest)));
    } else {
      // Not a sheet (yet): no bounds to show, so Add is refused until one is chosen.
      lblAbove_->clear();
      lblBelow_->clear();
    }
    if (const auto ladder = SheetLadderOf(ctx_.state.db, key)) {
      txtPriceDiff_->setText(QString::fromStdString(decimalText(ladder->priceDiff)));
      // While a name is being typed, the count the user entered stays; only a pick from the list
      // replaces it. The price step is replaced in both cases, once the text names a sheet with a
      // ladder.
      if (fromList) txtStrikes_->setText(QString::number(ladder->above));
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "ADDSTRIKECHOOSE");
  }
}

// The sheet named in the list is not passed on: the request carries the active sheet's key, read
// at the moment of the click, and the two bounds as shown. The number boxes go along as raw text,
// since nothing is parsed here.
void frmAddStrike::cmdAdd1_Click() {
  try {
    AddStrikeInput in;
    in.strikes = txtStrikes_->text().toStdString();
    in.priceDiff = txtPriceDiff_->text().toStdString();
    in.side = optAbove_->isChecked() ? AddSide::Above : AddSide::Below;
    in.shownHighest = lblAbove_->text().toStdString();
    in.shownLowest = lblBelow_->text().toStdString();
    in.activeKey = activeKey();
    AddStrikeOutcome out;
    try {
      out = AddStrikes(ctx_.state.db, in);
    } catch (...) {
      // Nothing was added; the user must hear it, not only the log.
      ctx_.state.poLog.LogError(std::current_exception(), "ADDSTRIKECLK");
      ctx_.state.app.MsgBox("Error : Strikes Not Added", MsgButtons::OK, MsgIcon::Critical);
      return;
    }
    // A refusal is an ordinary result and not an exception: its message is shown, then the focus
    // goes to the box it concerns. The dialog stays open after a success too.
    if (out.refusedAt) {
      ctx_.state.app.MsgBox(out.message);
      if (*out.refusedAt == AddStrikeField::Strikes) txtStrikes_->setFocus();
      if (*out.refusedAt == AddStrikeField::PriceDiff) txtPriceDiff_->setFocus();
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "ADDSTRIKECLK");
  }
}

// Escape arrives as reject(); sending it through close() makes it take the same path as Cancel,
// through closeEvent().
void frmAddStrike::reject() { close(); }

void frmAddStrike::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
