/*
 * Gathers the choices for squaring off and passes them to SquareOffLaterSheets. The picker's date
 * drives the rest: FillAutoSqareOff lists the sheets expiring on it, comExpirySheet_Click lists
 * the later sheets for the chosen one's symbol, and the path box gets a file name built from the
 * date. The user may then change the selection, the path and the check boxes before
 * cmdSquareOff_Click asks for confirmation and reads them all. The widgets themselves hold this
 * state, so a new fill replaces what the user had set in the lists and the path.
 */
#include "frmautosquareoff.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "ownedwindow.h"
#include "sheetkey.h"
#include "squareoff.h"

namespace quillon {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

frmAutoSquareOff::frmAutoSquareOff(ShellContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
  setObjectName("frmAutoSquareOff");
  setWindowTitle("Auto Square Off");
  SetUpOwnedWindow(*this);

  DTPicker1 = new QDateEdit(QDate(2006, 8, 30), this);
  DTPicker1->setObjectName("DTPicker1");
  DTPicker1->setDisplayFormat("dd/MM/yyyy");
  DTPicker1->setCalendarPopup(true);
  auto* lblExpiry = new QLabel("Expiry", this);
  lblExpiry->setObjectName("lblExpiry");
  lblExpiry->setBuddy(DTPicker1);

  comExpirySheet = new QComboBox(this);
  comExpirySheet->setObjectName("comExpirySheet");
  comExpirySheet->setMinimumContentsLength(14);
  lstSheets = new QListWidget(this);
  lstSheets->setObjectName("lstSheets");
  lstSheets->setSelectionMode(QAbstractItemView::MultiSelection);
  txtBhavcopyPath = new QLineEdit("Text1", this);
  txtBhavcopyPath->setObjectName("txtBhavcopyPath");
  txtBhavcopyPath->setMinimumWidth(360);
  // QLineEdit has no double-click signal, so eventFilter catches the event and calls
  // txtBhavcopyPath_DblClick.
  txtBhavcopyPath->installEventFilter(this);
  chkFutures = new QCheckBox("Futures", this);
  chkFutures->setObjectName("chkFutures");
  chkFutures->setChecked(true);
  chkOptions = new QCheckBox("Options", this);
  chkOptions->setObjectName("chkOptions");
  chkEquity = new QCheckBox("Equity", this);
  chkEquity->setObjectName("chkEquity");
  cmdSquareOff = new QPushButton("&Square Off", this);
  cmdSquareOff->setObjectName("cmdSquareOff");
  cmdSquareOff->setDefault(true);
  cmdSquareOff->setAutoDefault(true);
  cmdExit = new QPushButton("E&xit", this);
  cmdExit->setObjectName("cmdExit");
  // An autoDefault button becomes the default while it has the focus; switched off here, Enter
  // does not turn into Exit.
  cmdExit->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->addWidget(lblExpiry, 0, 0);
  grid->addWidget(DTPicker1, 0, 1);
  grid->addWidget(comExpirySheet, 0, 2);
  grid->addWidget(new QLabel("Later sheets", this), 1, 0, Qt::AlignTop);
  grid->addWidget(lstSheets, 1, 1, 1, 2);
  grid->addWidget(new QLabel("Settlement file", this), 2, 0);
  grid->addWidget(txtBhavcopyPath, 2, 1, 1, 2);
  auto* checks = new QHBoxLayout;
  checks->addWidget(chkFutures);
  checks->addWidget(chkOptions);
  checks->addWidget(chkEquity);
  checks->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdSquareOff);
  buttons->addWidget(cmdExit);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(checks);
  all->addLayout(buttons);

  // The folder and name are joined so that the dialog opens in the folder with the file name
  // filled in. Qt reports Cancel as an empty string, which becomes nullopt for the caller.
  chooseBhavcopy = [this](const std::string& folder,
                          const std::string& name) -> std::optional<std::string> {
    const QString file = AskOver(this, [&] {
      return QFileDialog::getOpenFileName(this, QString(), qs(folder + "/" + name),
                                          QStringLiteral("CSV Files (*.csv)"));
    });
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
  };

  connect(DTPicker1, &QDateEdit::dateChanged, this, &frmAutoSquareOff::DTPicker1_Click);
  // A click on the picker fills the lists too, when it leaves the date as it was: on its text,
  // on its button, or on a day of its calendar.
  DTPicker1->installEventFilter(this);
  // The picker's text is drawn by a child QLineEdit that receives the mouse events itself, so a
  // filter on the picker alone would miss clicks on the text.
  if (QLineEdit* text = DTPicker1->findChild<QLineEdit*>()) text->installEventFilter(this);
  // calendarWidget() gives null unless the calendar popup is switched on, so
  // setCalendarPopup(true) above has to come before this.
  connect(DTPicker1->calendarWidget(), &QCalendarWidget::clicked, this,
          &frmAutoSquareOff::DTPicker1_Click);
  connect(comExpirySheet, &QComboBox::activated, this, [this] { comExpirySheet_Click(); });
  connect(cmdSquareOff, &QPushButton::clicked, this, &frmAutoSquareOff::cmdSquareOff_Click);
  connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

  try {
    FillAutoSqareOff();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "AUTOSQUAREOFFLOAD");
  }
}

frmAutoSquareOff::~frmAutoSquareOff() = default;

std::string frmAutoSquareOff::pickerSortKey() const {
  // Year first and fixed width, so comparing two keys as text gives date order: "20240105" sorts
  // before "20240201".
  return DTPicker1->date().toString("yyyyMMdd").toStdString();
}

std::string frmAutoSquareOff::proposedFileName() const {
  // "ddMMMyyyy" in upper case with the program's own month names, whatever the locale.
  static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // For 5 January 2024 the parts are "fo", "05", months[0] and "2024", giving
  // "fo05JAN2024bhav.csv". Month numbers start at 1, hence the - 1.
  const QDate d = DTPicker1->date();
  const std::string day = d.toString("dd").toStdString();
  return "fo" + day + months[d.month() - 1] + std::to_string(d.year()) + "bhav.csv";
}

std::string frmAutoSquareOff::outputsFolder() const {
  return ctx_.state.installFolder + "/Outputs";
}

void frmAutoSquareOff::FillAutoSqareOff() {
  comExpirySheet->clear();
  // This lookup may throw; the callers, the constructor and DTPicker1_Click, catch and log it.
  const std::vector<std::string> sheets = SheetsExpiringOn(ctx_.state.db, pickerSortKey());
  if (sheets.empty()) return;
  for (const std::string& s : sheets) comExpirySheet->addItem(qs(s));
  // Setting the index from code does not emit activated, so the handler is called by hand to fill
  // the later sheets.
  comExpirySheet->setCurrentIndex(0);
  comExpirySheet_Click();
  lstSheets->selectAll();
  // A proposal only: nothing here tests that the file exists, and a path picked earlier is
  // overwritten.
  txtBhavcopyPath->setText(qs(outputsFolder() + "/" + proposedFileName()));
}

void frmAutoSquareOff::comExpirySheet_Click() {
  try {
    lstSheets->clear();
    const std::string key = comExpirySheet->currentText().toStdString();
    // The combo holds sheet keys, and the symbol is cut from the key, so the list depends on both
    // the chosen sheet and the picker's date.
    const std::string symbol = symbolOfKey(key);
    for (const std::string& s : LaterSheetsOfSymbol(ctx_.state.db, symbol, pickerSortKey())) {
      lstSheets->addItem(qs(s));
    }
    // Every later sheet starts selected; the user may leave some out.
    lstSheets->selectAll();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "AUTOSQUAREOFFSYMCLK");
  }
}

void frmAutoSquareOff::txtBhavcopyPath_DblClick() {
  try {
    // An empty chooseBhavcopy counts as Cancel, because calling an empty std::function would
    // throw.
    const auto chosen =
        chooseBhavcopy ? chooseBhavcopy(outputsFolder(), proposedFileName()) : std::nullopt;
    if (!chosen) return;
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the path cannot be examined,
    // so that case gets the message too. A folder also fails the test, and the box keeps its old
    // path.
    if (std::filesystem::is_regular_file(*chosen, ec)) {
      txtBhavcopyPath->setText(qs(*chosen));
    } else {
      ctx_.state.app.MsgBox("File Doesn't Exists !", MsgButtons::OK);
    }
  } catch (...) {
    // Cancel and any failure of the pick end the handler silently.
  }
}

void frmAutoSquareOff::cmdSquareOff_Click() {
  try {
    // Asked before anything is read or changed; an answer other than Yes leaves the sheets as they
    // are.
    if (ctx_.state.app.MsgBox("Are you Sure ?", MsgButtons::YesNo, MsgIcon::Question,
                              "Auto Sqaur Off") != MsgAnswer::Yes) {
      return;
    }
    SquareOffChoice choice;
    choice.BhavcopyPath = txtBhavcopyPath->text().toStdString();
    choice.Futures = chkFutures->isChecked();
    choice.Options = chkOptions->isChecked();
    const std::string expiring = comExpirySheet->currentText().toStdString();
    // Only the selected lines are passed on, so a sheet the user deselected is left out of the
    // run.
    std::vector<std::string> later;
    for (int i = 0; i < lstSheets->count(); ++i) {
      if (lstSheets->item(i)->isSelected())
        later.push_back(lstSheets->item(i)->text().toStdString());
    }
    SquareOffLaterSheets(ctx_.state, expiring, later, choice);
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "AUTOSQUAREOFF");
  }
}

void frmAutoSquareOff::DTPicker1_Click() {
  try {
    FillAutoSqareOff();
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "AUTOSQUAREOFFLOAD");
  }
}

bool frmAutoSquareOff::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the picker, its inner text field and the path box, and the parent test
  // recognises the text field. The event type is tested before the cast, which is valid only for
  // mouse events.
  if ((watched == DTPicker1 || watched->parent() == DTPicker1) &&
      event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The event is not consumed: it goes on to the base filter below, so the picker still handles
    // the click in its own way.
    DTPicker1_Click();
  }
  if (watched == txtBhavcopyPath && event->type() == QEvent::MouseButtonDblClick) {
    txtBhavcopyPath_DblClick();
    // Consumed, so the line edit does not also select the word under the mouse.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Escape is turned into a close, since the base reject would hide the dialog without running
// closeEvent.
void frmAutoSquareOff::reject() { close(); }

void frmAutoSquareOff::closeEvent(QCloseEvent* event) {
  // Accepted without the base handler, which would lead back through reject into close.
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
