/*
 * Collects the data of a new sheet and hands it to CreateNewSheet, which either writes it, refuses
 * it with a message and a field, or throws. The symbol, month and year lists drive the other
 * boxes: a month or year choice moves the calendar to the expiry, the calendar fills the date box,
 * and the name and key are rebuilt from what is shown. settingCalendar_ separates the program's
 * own calendar moves from the user's clicks. After a successful write the sheet list must be
 * refreshed before its windows are opened.
 */
#include "frmnew.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "form1.h"
#include "ownedwindow.h"
#include "quillonerror.h"
#include "selectallonfocus.h"

namespace quillon {

namespace {

// The calendar library converts month and day to unsigned only by an explicit cast, and QDate
// wants int, hence the two casts on each.
QDate toQDate(const Date& d) {
  return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
               static_cast<int>(static_cast<unsigned>(d.day())));
}

Date fromQDate(const QDate& d) {
  return Date{std::chrono::year{d.year()}, std::chrono::month{static_cast<unsigned>(d.month())},
              std::chrono::day{static_cast<unsigned>(d.day())}};
}

QLineEdit* textBox(const char* name, const char* text, QWidget* parent) {
  auto* box = new QLineEdit(QString::fromLatin1(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

frmNew::frmNew(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmNew");
  setWindowTitle("Create New Sheet");
  SetUpOwnedWindow(*this, TitleButtons::MinimiseClose);

  comSymbol_ = new QComboBox(this);
  comSymbol_->setObjectName("comSymbol");
  comSymbol_->setEditable(true);
  // Enter in an editable list would otherwise add the typed symbol to its entries.
  comSymbol_->setInsertPolicy(QComboBox::NoInsert);
  // Qt gives an editable list a completer that fills in the rest of an entry while typing. Without
  // it the symbol is exactly what was typed.
  comSymbol_->setCompleter(nullptr);
  comSymbol_->setMinimumContentsLength(12);

  comMonth_ = new QComboBox(this);
  comMonth_->setObjectName("comMonth");
  // January stands at index 0, so the index is the month number less one. Form_Load and
  // comMonth_Click count on this.
  for (unsigned m = 1; m <= 12; ++m) comMonth_->addItem(QString::fromStdString(monthAbbrev(m)));

  comYear_ = new QComboBox(this);
  comYear_->setObjectName("comYear");
  const int thisYear = static_cast<int>(ctx_.state.today().year());
  // The list runs from 2004 to five years ahead: with today in 2024 it ends at 2029. The minimum
  // keeps the current year in the list even if the clock stands before 2004, as Form_Load selects
  // it.
  for (int y = std::min(kFirstYear, thisYear); y <= thisYear + kYearsAhead; ++y) {
    comYear_->addItem(QString::number(y));
  }

  txtSymbol_ = textBox("txtSymbol", "", this);
  // The key is derived by nameAndKey() and cannot be typed; changing it means changing the symbol
  // or the month.
  txtSymbol_->setReadOnly(true);
  txtSymbol_->setToolTip("The sheet key: the symbol and the month");

  txtDate_ = new QDateEdit(this);
  txtDate_->setObjectName("txtDate");
  txtDate_->setDisplayFormat("dd/MM/yyyy");
  txtDate_->setCalendarPopup(true);

  calCalendar_ = new QCalendarWidget(this);
  calCalendar_->setObjectName("calCalendar");
  calCalendar_->setGridVisible(true);
  calCalendar_->setFirstDayOfWeek(Qt::Sunday);

  txtName_ = textBox("txtName", "", this);
  txtMiddle_ = textBox("txtMiddle", "3500", this);
  txtUp_ = textBox("txtUp", "10", this);
  txtDown_ = textBox("txtDown", "10", this);
  txtPriceDiff_ = textBox("txtPriceDiff", "10", this);
  txtIntRate_ = textBox("txtIntRate", "10", this);
  for (QLineEdit* box : {txtMiddle_, txtUp_, txtDown_, txtPriceDiff_, txtIntRate_}) {
    box->setAlignment(Qt::AlignRight);
  }

  cmdOK_ = new QPushButton("&OK", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdExit_ = new QPushButton("E&xit", this);
  cmdExit_->setObjectName("cmdExit");

  auto* boxes = new QGridLayout;
  int row = 0;
  const auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromLatin1(text), this);
    l->setBuddy(buddy);
    return l;
  };
  boxes->addWidget(label("Symbol", comSymbol_), row, 0);
  boxes->addWidget(comSymbol_, row, 1);
  auto* monthYear = new QHBoxLayout;
  monthYear->addWidget(comMonth_);
  monthYear->addWidget(comYear_);
  boxes->addLayout(monthYear, row++, 2, 1, 2);
  boxes->addWidget(txtSymbol_, row++, 1, 1, 3);
  boxes->addWidget(label("Date", txtDate_), row, 0);
  boxes->addWidget(txtDate_, row++, 1);
  boxes->addWidget(label("Name", txtName_), row, 0);
  boxes->addWidget(txtName_, row++, 1, 1, 3);
  boxes->addWidget(label("Middle", txtMiddle_), row, 0);
  boxes->addWidget(txtMiddle_, row, 1);
  boxes->addWidget(label("Price Diff", txtPriceDiff_), row, 2);
  boxes->addWidget(txtPriceDiff_, row++, 3);
  // txtUp_ stands under "Below" and is read into in.below, while txtDown_ stands under "Above" and
  // is read into in.above. Go by the labels, not the member names, when touching either.
  boxes->addWidget(label("Below", txtUp_), row, 0);
  boxes->addWidget(txtUp_, row, 1);
  boxes->addWidget(label("Above", txtDown_), row, 2);
  boxes->addWidget(txtDown_, row++, 3);
  boxes->addWidget(label("Interest (%)", txtIntRate_), row, 0);
  boxes->addWidget(txtIntRate_, row++, 1);
  boxes->setRowStretch(row, 1);

  auto* top = new QHBoxLayout;
  top->addLayout(boxes, 1);
  top->addWidget(calCalendar_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdExit_);

  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(buttons);

  // The order differs from the grid: Price Diff sits beside Middle but is reached after Below and
  // Above.
  setTabOrder(comSymbol_, comMonth_);
  setTabOrder(comMonth_, comYear_);
  setTabOrder(comYear_, txtDate_);
  setTabOrder(txtDate_, txtName_);
  setTabOrder(txtName_, txtMiddle_);
  setTabOrder(txtMiddle_, txtUp_);
  setTabOrder(txtUp_, txtDown_);
  setTabOrder(txtDown_, txtPriceDiff_);
  setTabOrder(txtPriceDiff_, txtIntRate_);
  setTabOrder(txtIntRate_, cmdOK_);
  setTabOrder(cmdOK_, cmdExit_);
  SelectAllOnFocus::install(this);
  // The calendar's day grid takes Enter for itself; here Enter runs OK, as from every other box.
  if (auto* days = calCalendar_->findChild<QAbstractItemView*>()) days->installEventFilter(this);

  // textEdited comes only from the user's typing. comSymbol_Change sets the text itself, and with
  // textChanged it would call itself again.
  connect(comSymbol_->lineEdit(), &QLineEdit::textEdited, this, &frmNew::comSymbol_Change);
  // activated is not emitted when the program sets the index, so Form_Load and other code must
  // call these handlers themselves.
  connect(comSymbol_, &QComboBox::activated, this, &frmNew::comSymbol_Click);
  connect(comMonth_, &QComboBox::activated, this, &frmNew::comMonth_Click);
  connect(comYear_, &QComboBox::activated, this, &frmNew::comYear_Click);
  // selectionChanged also comes from setSelectedDate. The flag keeps the date box from following
  // the first of the month on the way to the expiry.
  connect(calCalendar_, &QCalendarWidget::selectionChanged, this, [this] {
    if (!settingCalendar_) calCalendar_Click();
  });
  connect(txtDate_, &QDateEdit::dateChanged, this, &frmNew::txtDate_Change);
  connect(cmdOK_, &QPushButton::clicked, this, &frmNew::cmdOK_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);

  // Runs after the boxes exist and their signals are connected, since it fills them and relies on
  // both.
  Form_Load();
  // The window opens with the focus in the symbol box: a symbol typed at once replaces the
  // first one rather than being added to it.
  comSymbol_->lineEdit()->selectAll();
}

frmNew::~frmNew() {
  // The window's boxes are deleted after this part of it: a focus change among them then (the
  // active window closing) must not reach its handlers.
  for (QObject* box :
       {static_cast<QObject*>(comSymbol_), static_cast<QObject*>(comSymbol_->lineEdit()),
        static_cast<QObject*>(comMonth_), static_cast<QObject*>(comYear_)}) {
    box->disconnect(this);
  }
}

bool frmNew::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Both the main Enter key and the one on the number pad count. Returning true keeps the key
    // from the day grid; while OK is disabled the key goes on as usual.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && cmdOK_->isEnabled()) {
      cmdOK_->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmNew::Form_Load() {
  try {
    for (const std::string& symbol : ScriptSymbols(ctx_.state.db)) {
      comSymbol_->addItem(QString::fromStdString(symbol));
    }
    if (comSymbol_->count() == 0) {
      // Caught just below, so with no symbols the window still opens, but the date, month and year
      // are not set and the failure is logged.
      throw QuillonError(380, "frmNew", "Invalid property value");
    }
    comSymbol_->setCurrentIndex(0);
    comSymbol_Click();
    settingCalendar_ = true;
    calCalendar_->setSelectedDate(toQDate(ctx_.state.today()));
    settingCalendar_ = false;
    // Year and month are set first without a signal, then comMonth_Click reads both. On 15 March
    // 2024 the month index becomes 2 and the expiry is worked out for month 3, giving 28 March.
    comYear_->setCurrentText(QString::number(static_cast<int>(ctx_.state.today().year())));
    comMonth_->setCurrentIndex(static_cast<int>(static_cast<unsigned>(ctx_.state.today().month())) -
                               1);
    comMonth_Click();
  } catch (...) {
    // An exception between the two assignments above would otherwise leave the flag set, and the
    // user's calendar clicks would be ignored from then on.
    settingCalendar_ = false;
    ctx_.state.poLog.LogError(std::current_exception(), "NEWLOAD");
  }
}

void frmNew::comSymbol_Change() {
  QLineEdit* edit = comSymbol_->lineEdit();
  const QString upper = edit->text().toUpper();
  // The text is written back only when a lower-case letter was typed. The cursor then goes to the
  // end in either case, so it does not stay in the middle after an edit there.
  if (upper != edit->text()) edit->setText(upper);
  edit->setCursorPosition(static_cast<int>(upper.size()));
  nameAndKey();
  interestRate();
}

void frmNew::comSymbol_Click() {
  nameAndKey();
  interestRate();
}

// The first day exists in every month, so the date given to the calendar is valid. For 2024 and
// month 2 it goes to 1 February, then to Thursday 29 February, and only that last date is copied
// to the date box.
void frmNew::expiryFrom(int year, int month) {
  settingCalendar_ = true;
  calCalendar_->setSelectedDate(QDate(year, month, 1));
  LastThursday();
  settingCalendar_ = false;
  txtDate_->setDate(calCalendar_->selectedDate());
  // Called outright because setDate signals nothing when the date is unchanged, while the month
  // text may have changed.
  nameAndKey();
}

void frmNew::comMonth_Click() {
  bool ok = false;
  const int year = comYear_->currentText().toInt(&ok);
  if (!ok) return;
  expiryFrom(year, comMonth_->currentIndex() + 1);
}

void frmNew::comYear_Click() {
  bool ok = false;
  const int year = comYear_->currentText().toInt(&ok);
  if (!ok) return;
  // The month is that of the calendar's selected day, whereas comMonth_Click takes it from the
  // month list.
  expiryFrom(year, calCalendar_->selectedDate().month());
}

// A changed date signals txtDate_Change, which rebuilds the name and the key.
void frmNew::calCalendar_Click() { txtDate_->setDate(calCalendar_->selectedDate()); }

void frmNew::txtDate_Change() { nameAndKey(); }

// Called from outside expiryFrom, the flag is not set, so the calendar's signal carries the new
// date into the date box too.
void frmNew::LastThursday() {
  const QDate shown = calCalendar_->selectedDate();
  if (!shown.isValid()) return;
  calCalendar_->setSelectedDate(toQDate(quillon::LastThursday(fromQDate(shown))));
}

void frmNew::nameAndKey() {
  const QString symbol = comSymbol_->currentText();
  const QString month = comMonth_->currentText();
  // The key is symbol and month, the name adds the year of the calendar's selected day. Symbol ABC
  // in 2024 gives ABC, the month's text and 2024 as the name; a name typed by hand is replaced at
  // each such update.
  txtName_->setText(symbol + month + QString::number(calCalendar_->selectedDate().year()));
  txtSymbol_->setText(symbol + month);
}

void frmNew::interestRate() {
  // Replaces whatever rate stands in the box, so a rate typed before the symbol is changed is
  // lost.
  txtIntRate_->setText(
      QString::fromStdString(defaultInterestRate(comSymbol_->currentText().toStdString())));
}

QWidget* frmNew::boxOf(NewSheetField field) {
  switch (field) {
    case NewSheetField::Key:
      return txtSymbol_;
    case NewSheetField::Name:
      return txtName_;
    case NewSheetField::Middle:
      return txtMiddle_;
    case NewSheetField::Up:
      return txtUp_;
    case NewSheetField::Down:
      return txtDown_;
    case NewSheetField::PriceDiff:
      return txtPriceDiff_;
    case NewSheetField::IntRate:
      return txtIntRate_;
    case NewSheetField::Symbol:
      return comSymbol_;
    case NewSheetField::None:
      break;
  }
  // No box belongs to the refusal; the caller then shows the message and leaves the focus where it
  // is.
  return nullptr;
}

void frmNew::cmdOK_Click() {
  try {
    // The numbers go over as the text typed. This window checks none of them itself and depends on
    // the refusal for wrong input.
    NewSheetInput in;
    in.key = txtSymbol_->text().toStdString();
    in.symbol = comSymbol_->currentText().toStdString();
    in.name = txtName_->text().toStdString();
    in.middle = txtMiddle_->text().toStdString();
    in.below = txtUp_->text().toStdString();
    in.above = txtDown_->text().toStdString();
    in.priceDiff = txtPriceDiff_->text().toStdString();
    in.intRate = txtIntRate_->text().toStdString();
    in.expiry = fromQDate(txtDate_->date());

    std::optional<NewSheetRefusal> refusal;
    try {
      refusal = CreateNewSheet(ctx_.state.db, in, ctx_.state.today());
    } catch (...) {
      // Nothing of the sheet was written; the user must hear it, not only the log.
      ctx_.state.poLog.LogError(std::current_exception(), "NEWOKCLK");
      ctx_.state.app.MsgBox("Error : Sheet Not Created", MsgButtons::OK, MsgIcon::Critical);
      return;
    }
    if (refusal) {
      ctx_.state.app.MsgBox(refusal->message);
      if (QWidget* box = boxOf(refusal->field)) box->setFocus();
      return;
    }
    // The list must know the new sheet before mnuOpen_Click runs, or there would be no window to
    // open for it.
    ctx_.main.RefreshSheetList();
    ctx_.state.poLog.LogStamped("NEW SHEET CREATED : " + in.key);
    // The sheet list opens a window for every listed sheet that has none: the new one.
    if (Form1* list = Form1::find(ctx_.main)) list->mnuOpen_Click();
    // Opening the sheet window can take the focus; this window comes back to the front for the
    // next sheet.
    activateWindow();
    raise();
  } catch (...) {
    // Here the sheet has already been written, so a failure to list or open it is only logged,
    // without the "not created" message.
    ctx_.state.poLog.LogError(std::current_exception(), "NEWOKCLK");
  }
}

void frmNew::reject() { close(); }

void frmNew::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
