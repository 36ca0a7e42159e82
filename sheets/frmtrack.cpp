/*
 * Lists the trades that match a set of filters and deletes one or all of those listed. The filter
 * boxes are gathered into TrackChoices, turned into a query and read into the grid's model. The
 * deletion works from row numbers of that same model, so it must run before the grid is read
 * again. An event filter on the child widgets gives Enter, Escape and the right mouse button their
 * meaning throughout the window.
 */
#include "frmtrack.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cctype>
#include <exception>

#include "gridhelpers.h"
#include "ownedwindow.h"
#include "quillonerror.h"
#include "selectallonfocus.h"
#include "strikeaddition.h"
#include "trackdeletion.h"
#include "trackgridmodel.h"
#include "tradetrack.h"

namespace quillon {

namespace {

// A text of blanks only gives an empty one; " abc " gives "ABC". The cast to unsigned char is
// needed because toupper is undefined for negative values, which a plain char may hold.
std::string trimmedUpper(std::string s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  s = s.substr(first, last - first + 1);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

QDate qdate(const Date& d) {
  return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
               static_cast<int>(static_cast<unsigned>(d.day())));
}

Date dateOf(const QDate& d) {
  return Date{std::chrono::year{d.year()}, std::chrono::month{static_cast<unsigned>(d.month())},
              std::chrono::day{static_cast<unsigned>(d.day())}};
}

QComboBox* list(QWidget* parent, const char* name, std::initializer_list<const char*> entries) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (const char* e : entries) c->addItem(QString::fromLatin1(e));
  return c;
}

// The exception has to be thrown again to learn its type, as an exception_ptr offers no text
// itself. Anything not derived from std::exception gets the fixed wording.
std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

// The grid's widths at opening, in twips, for columns 0 to 7.
constexpr int kWidths[] = {1000, 500, 700, 1000, 1000, 1200, 1500, 2000};

}  // namespace

frmTrack::frmTrack(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmTrack");
  setWindowTitle("Trade Track");
  SetUpOwnedWindow(*this, TitleButtons::MinimiseMaximiseClose);

  comView_ = list(this, "comView", {"ALL", "SELECTED"});
  // Starts empty; Form_Load fills it with the sheet keys.
  comSheet_ = list(this, "comSheet", {});
  comSheet_->setMinimumContentsLength(14);
  comSelect_ = list(this, "comSelect", {"ALL", "FUT", "EQ", "OPT", "CE", "PE"});
  comDated_ = list(this, "comDated", {"ALL", "DATED"});
  txtDate_ = new QDateEdit(this);
  txtDate_->setObjectName("txtDate");
  txtDate_->setDisplayFormat("dd/MM/yyyy");
  txtDate_->setCalendarPopup(true);
  comStrike_ = list(this, "comStrike", {"ALL", "STRIKE"});
  txtStrike_ = new QLineEdit("2400", this);
  txtStrike_->setObjectName("txtStrike");
  txtStrike_->setAlignment(Qt::AlignRight);
  comTrade_ = list(this, "comTrade", {"ALL", "MANUAL", "TRADE"});

  auto* filters = new QGridLayout;
  const struct {
    const char* name;
    const char* caption;
    QWidget* box;
  } boxes[] = {
      {"lblView", "View", comView_},       {"lblSymbol", "Sheet", comSheet_},
      {"lblSelect", "Select", comSelect_}, {"lblDated", "Dated", comDated_},
      {"lblDate", "Date", txtDate_},       {"lblStrikeSel", "Strike/All", comStrike_},
      {"lblStrike", "Stike", txtStrike_},  {"lblTrade", "Trade", comTrade_},
  };
  int column = 0;
  for (const auto& b : boxes) {
    auto* l = new QLabel(QString::fromLatin1(b.caption), this);
    l->setObjectName(b.name);
    l->setBuddy(b.box);
    filters->addWidget(l, 0, column);
    filters->addWidget(b.box, 1, column);
    ++column;
  }

  cmdOK_ = new QPushButton("&View", this);
  cmdOK_->setObjectName("cmdOK");
  cmdDelete_ = new QPushButton("&Delete", this);
  cmdDelete_->setObjectName("cmdDelete");
  cmdExit_ = new QPushButton("E&xit", this);
  cmdExit_->setObjectName("cmdExit");
  // A QDialog would let Enter press an auto-default button. Here Enter belongs to the event
  // filter, which runs View even while Delete has the focus.
  for (QPushButton* b : {cmdOK_, cmdDelete_, cmdExit_}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdDelete_);
  buttons->addWidget(cmdExit_);
  buttons->addStretch(1);

  model_ = new TrackGridModel(this);
  FlexGridTrack_ = new QTableView(this);
  FlexGridTrack_->setObjectName("FlexGridTrack");
  FlexGridTrack_->setModel(model_);
  FlexGridTrack_->verticalHeader()->hide();
  FlexGridTrack_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FlexGridTrack_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  FlexGridTrack_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FlexGridTrack_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FlexGridTrack_->setWordWrap(false);
  // Mouse events over a table view go to its viewport, so the right click is caught there and not
  // on the view itself.
  FlexGridTrack_->viewport()->installEventFilter(this);

  lblCount_ = new QLabel("0", this);
  lblCount_->setObjectName("lblCount");
  auto* lblRecords = new QLabel("Records Found", this);
  lblRecords->setObjectName("lblRecords");
  auto* count = new QHBoxLayout;
  count->addWidget(lblCount_);
  count->addWidget(lblRecords);
  count->addStretch(1);

  mnuHidden_ = new QMenu(this);
  mnuHidden_->setObjectName("mnuHidden");
  mnuCopy_ = mnuHidden_->addAction("Copy");
  mnuCopy_->setObjectName("mnuCopy");

  auto* all = new QVBoxLayout(this);
  all->addLayout(filters);
  all->addLayout(buttons);
  all->addWidget(FlexGridTrack_, 1);
  all->addLayout(count);
  resize(twipsToPixelsX(11400, this), twipsToPixelsY(6600, this));

  SelectAllOnFocus::install(this);
  // Covers the widgets that exist at this point, nested ones and the popup menu included; one
  // added later needs its own call. Installing the filter again on the viewport does not make it
  // run twice.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // activated tells only of the user's choices. Form_Load sets the lists from the program and so
  // calls the three handlers itself.
  connect(comView_, &QComboBox::activated, this, &frmTrack::viewChosen);
  connect(comSelect_, &QComboBox::activated, this, &frmTrack::selectChosen);
  connect(comStrike_, &QComboBox::activated, this, &frmTrack::strikeChosen);
  connect(cmdOK_, &QPushButton::clicked, this, &frmTrack::cmdOK_Click);
  connect(cmdDelete_, &QPushButton::clicked, this, &frmTrack::cmdDelete_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
  connect(mnuCopy_, &QAction::triggered, this, &frmTrack::mnuCopy_Click);

  Form_Load();
}

frmTrack::~frmTrack() = default;

void frmTrack::Form_Load() {
  try {
    for (const std::string& key : SheetKeys(ctx_.state.db)) {
      comSheet_->addItem(QString::fromStdString(key));
    }
  } catch (...) {
    // The window stays usable: the list is empty, and the failure is said and logged.
    ctx_.state.poLog.LogError(std::current_exception(), "TRACKLOAD");
    ctx_.state.app.setStatusText(1, "Trade Track : " + errorText(std::current_exception()));
  }
  // The sheet of the active window is preselected, compared without outer blanks or case. With no
  // active window or no match the first entry stays chosen.
  int chosen = 0;
  if (const auto active = ctx_.main.activeSheetKey()) {
    const std::string key = trimmedUpper(*active);
    for (int i = 0; i < comSheet_->count(); ++i) {
      if (trimmedUpper(comSheet_->itemText(i).toStdString()) == key) {
        chosen = i;
        break;
      }
    }
  }
  if (comSheet_->count() > 0) comSheet_->setCurrentIndex(chosen);
  for (QComboBox* c : {comSelect_, comDated_, comTrade_, comStrike_, comView_}) {
    c->setCurrentIndex(0);
  }
  txtDate_->setDate(qdate(ctx_.state.today()));
  // The order matters: viewChosen sets all five filter boxes at once, and the other two then
  // adjust the strike boxes. With every list at its first entry both strike boxes end up disabled.
  viewChosen();
  selectChosen();
  strikeChosen();
  cmdDelete_->setEnabled(false);
  // The window opens with a first list already read, and this call enables Delete if there are
  // trades.
  cmdOK_Click();
}

// ALL greys out the filters below it but leaves their values, so a return to SELECTED finds them
// as they were. The date box is not among those switched here.
void frmTrack::viewChosen() {
  const bool selected = comView_->currentText() == "SELECTED";
  for (QWidget* w :
       std::initializer_list<QWidget*>{comSelect_, comDated_, comStrike_, txtStrike_, comTrade_}) {
    w->setEnabled(selected);
  }
}

void frmTrack::selectChosen() {
  const QString s = comSelect_->currentText();
  // ALL closes both strike boxes and CE or PE opens both. The other entries leave txtStrike_ as it
  // stood.
  if (s == "ALL") {
    comStrike_->setEnabled(false);
    txtStrike_->setEnabled(false);
  } else if (s == "OPT") {
    comStrike_->setEnabled(false);
  } else if (s == "CE" || s == "PE") {
    comStrike_->setEnabled(true);
    txtStrike_->setEnabled(true);
  }
}

void frmTrack::strikeChosen() { txtStrike_->setEnabled(comStrike_->currentText() == "STRIKE"); }

// The boxes are read whether enabled or not, so the view text goes along for BuildTrackQuery to
// judge which filters count.
TrackChoices frmTrack::choices() const {
  TrackChoices c;
  c.view = comView_->currentText().toStdString();
  c.sheet = comSheet_->currentText().toStdString();
  c.select = comSelect_->currentText().toStdString();
  c.dated = comDated_->currentText().toStdString();
  c.date = dateOf(txtDate_->date());
  c.strike = comStrike_->currentText().toStdString();
  c.strikeText = txtStrike_->text().toStdString();
  c.trade = comTrade_->currentText().toStdString();
  return c;
}

void frmTrack::cmdOK_Click() {
  const std::optional<TrackQuery> query = BuildTrackQuery(choices());
  if (!query) {
    // No strike to compare with: nothing is read and the list stays as it is.
    ctx_.state.app.MsgBox("Invalid Strike", MsgButtons::OK, MsgIcon::Exclamation);
    txtStrike_->setFocus();
    return;
  }
  cmdOK_->setEnabled(false);
  // Emptied before the read, so a read that fails leaves no trades of the former query in view.
  model_->clear();
  try {
    TrackedTrades found = ReadTrackedTrades(ctx_.state.db, *query);
    // Counted before the result is moved into the model, as found must not be relied on
    // afterwards.
    const std::size_t n = found.rows.rows.size();
    if (n == 0) {
      lblCount_->setText("0");
      ctx_.state.app.setStatusText(1, "Record Not Found!");
      cmdDelete_->setEnabled(false);
    } else {
      model_->reset(std::move(found));
      // A reset of the model drops the header's widths: they are given again at every View,
      // widened where they would cut a heading or a trade in view.
      for (int c = 0; c < 8; ++c) {
        FlexGridTrack_->setColumnWidth(
            c, fittedColumnWidth(*FlexGridTrack_, c, twipsToPixelsX(kWidths[c], this)));
      }
      // The first trade is the current row, as in every grid of the program, so Delete acts on
      // the list without a click into it first.
      FlexGridTrack_->setCurrentIndex(model_->index(0, 0));
      lblCount_->setText(QString::number(static_cast<qulonglong>(n)));
      cmdDelete_->setEnabled(true);
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "TRACKVIEW");
    ctx_.state.app.setStatusText(1, "Trade Track : " + errorText(std::current_exception()));
    lblCount_->setText("0");
    // Without a list there is nothing to delete, so a failed read disables Delete just as an empty
    // result does.
    cmdDelete_->setEnabled(false);
  }
  // Reached after success, an empty result and a failure alike, since the catch does not return.
  cmdOK_->setEnabled(true);
}

void frmTrack::cmdDelete_Click() {
  AppState& state = ctx_.state;
  const std::string key = comSheet_->currentText().toStdString();
  const int32_t slot = state.registry.FindSheetWindow(key);
  // -1 means that no window is open for the key. The deletion needs one, so it stops here before
  // asking anything.
  SheetWindow* window = slot == -1 ? nullptr : state.registry.window(slot);
  if (!window) {
    state.app.MsgBox("No open sheet window for " + key + " : nothing was deleted");
    return;
  }
  // Only an announcement, as its answer is not read. The choice is made in the next box, where
  // Cancel deletes nothing.
  state.app.MsgBox(" Are U Sure");
  const MsgAnswer answer =
      state.app.MsgBox("Selected Record (Yes)\r\nViewed Records (No)", MsgButtons::YesNoCancel);
  std::vector<std::string> messages;
  if (answer == MsgAnswer::Yes || answer == MsgAnswer::No) {
    const QModelIndex current = FlexGridTrack_->currentIndex();
    // An empty current cell counts as no record, so a click on a blank field of a listed trade is
    // refused as well.
    if (!current.isValid() || model_->text(current.row(), current.column()).isEmpty()) {
      state.app.MsgBox("Record Not Found");
    } else {
      std::vector<std::size_t> rows;
      if (answer == MsgAnswer::Yes) {
        // Yes takes the one current row. The grid allows several rows to be selected, but the
        // selection is not looked at.
        rows.push_back(static_cast<std::size_t>(current.row()));
      } else {
        // No takes every row in view: with three trades listed the rows are 0, 1 and 2.
        for (int r = 0; r < model_->rowCount(); ++r) rows.push_back(static_cast<std::size_t>(r));
      }
      // One unit of work; what it has to say is shown once it has ended.
      messages = DeleteTrackedTrades(state, model_->trades(), rows).messages;
      // Reads the list again so that it shows what is left. From here on the collected row numbers
      // no longer fit the model.
      cmdOK_Click();
    }
  }
  // The window may have closed meanwhile (a message box lets other handlers run).
  if (!state.registry.isFree(slot) && state.registry.window(slot) == window) {
    try {
      // Runs after Cancel too. It has its own catch so that a failed refresh does not keep the
      // messages below from being shown.
      window->RefreshFlexGrids();
      window->RefreshTempSheet();
    } catch (...) {
      state.poLog.LogError(std::current_exception(), "TRACKDELETE");
    }
  }
  for (const std::string& m : messages) state.app.MsgBox(m);
}

void frmTrack::mnuCopy_Click() {
  QGuiApplication::clipboard()->setText(model_->copyText());
  // As with every copied grid, the current cell goes back to the top left: the heading.
  FlexGridTrack_->setCurrentIndex(QModelIndex());
}

bool frmTrack::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FlexGridTrack_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() == Qt::RightButton) {
      // popup() returns at once and the choice comes later through mnuCopy_Click. It needs screen
      // coordinates, hence the global position.
      mnuHidden_->popup(m->globalPosition().toPoint());
      return true;
    }
  }
  // The menu is a child with this filter too, but its keys are left alone, so Escape closes only
  // the menu and Enter picks its entry.
  if (event->type() == QEvent::KeyPress && watched != mnuHidden_) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Escape) {
      close();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Enter in the Select list runs View and then moves on to the Dated list; from any other box
      // the focus is not moved here.
      const bool fromSelect = watched == comSelect_;
      cmdOK_Click();
      if (fromSelect) comDated_->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Both Escape, where it arrives this way, and Exit end in closeEvent.
void frmTrack::reject() { close(); }

void frmTrack::closeEvent(QCloseEvent* event) {
  // The event is accepted here without the base handler, which would call reject() and so come
  // back to close().
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
