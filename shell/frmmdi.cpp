#include "frmmdi.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "appstate.h"
#include "database.h"
#include "form1.h"
#include "frmsheetlist.h"
#include "gridhelpers.h"
#include "pricefeed.h"
#include "quillonerror.h"
#include "saving.h"
#include "settings.h"
#include "systemutilities.h"

namespace quillon {
namespace {

// Application name and group under which the recent files are stored; with a changed name, entries
// saved earlier would no longer be found.
constexpr const char* kRecentFilesApp = "MDINote";
constexpr const char* kRecentFilesSection = "Recent Files";

// The number at the end of a key such as "RecentFile12" (keys without one sort last).
int keyNumber(const QString& key) {
  static const QRegularExpression digits("(\\d+)$");
  const auto m = digits.match(key);
  // Comparing numbers puts RecentFile2 before RecentFile10, which a comparison of the texts would
  // reverse.
  return m.hasMatch() ? m.captured(1).toInt() : std::numeric_limits<int>::max();
}

// A child window's frame brings keys of its own (its system menu's Close takes Ctrl+W as well as
// Ctrl+F4). The program's keys come first: of those only Ctrl+F4, a child window's close
// request, stays; Ctrl+W is the workstation lock of the sheet list and the sheet windows.
void keepFrameKeysOffCommands(QMdiSubWindow* frame) {
  QMenu* menu = frame->systemMenu();
  if (!menu) return;
  const QKeySequence closeRequest(Qt::CTRL | Qt::Key_F4);
  for (QAction* a : menu->actions()) {
    QList<QKeySequence> kept;
    for (const QKeySequence& k : a->shortcuts()) {
      if (k == closeRequest) kept.push_back(k);
    }
    a->setShortcuts(kept);
  }
}

}  // namespace

// The ordinary constructor: without an override appPort() answers with the Qt port, and the time
// comes from the system clock.
frmMDI::frmMDI(const Installation& inst, WindowLaunchers& launchers, QWidget* parent)
    : frmMDI(inst, launchers, nullptr, systemNow, parent) {}

// An empty clock is replaced by systemNow, so clock_ can be called without a test. The override is
// kept as a plain pointer and must outlive this window.
frmMDI::frmMDI(const Installation& inst, WindowLaunchers& launchers, AppPort* appOverride,
               clsLog::Clock clock, QWidget* parent)
    : QMainWindow(parent),
      inst_(inst),
      launchers_(launchers),
      clock_(clock ? std::move(clock) : clsLog::Clock(systemNow)),
      appOverride_(appOverride),
      qtPort_(this),
      log_(inst.home, clock_),
      endProgram_([] { QCoreApplication::exit(0); }) {
  setObjectName("frmMDI");
  setWindowTitle("Tarnwell : QUILLON2007 :");

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("mdiArea");
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  // eventFilter needs the area's resize events to fit the child windows to the new width.
  mdi_->installEventFilter(this);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    // The signal also comes with nullptr when no child is active; the last real one is remembered,
    // so activeChild can still name it.
    if (sub) lastActive_ = sub;
    updateMenus();
  });

  buildMenus();
  updateMenus();

  // StatusBar1: panel 1 as designed; the start-up adds panel 2 and sets both widths.
  panel1_ = new QLabel(this);
  panel1_->setObjectName("StatusBar1Panel1");
  panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel2_ = new QLabel(this);
  panel2_->setObjectName("StatusBar1Panel2");
  panel2_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusBar()->setObjectName("StatusBar1");
  statusBar()->addWidget(panel1_, 1);
  statusBar()->addWidget(panel2_, 1);
  panel2_->hide();
  qtPort_.setPanels(panel1_, panel2_);

  // Intervals are in milliseconds. The clock and the list timer start in the constructor; the two
  // online timers are handed to the price feed in Load.
  tmrClock_.setInterval(1000);
  tmrSheetList_.setInterval(60000);
  tmrOnlineLoad_.setInterval(5000);
  tmrOnlinePrice_.setInterval(5000);
  connect(&tmrClock_, &QTimer::timeout, this, &frmMDI::tmrClock_Timer);
  connect(&tmrSheetList_, &QTimer::timeout, this, &frmMDI::tmrSheetList_Timer);
  connect(&tmrOnlineLoad_, &QTimer::timeout, this, &frmMDI::tmrOnlineLoad_Timer);
  connect(&tmrOnlinePrice_, &QTimer::timeout, this, &frmMDI::tmrOnlinePrice_Timer);
  // Ticks can come before Load has run, which is why tmrSheetList_Timer tests form1_ and state_.
  tmrClock_.start();
  tmrSheetList_.start();

  resize(twipsToPixelsX(kWidthTwips, this), twipsToPixelsY(kHeightTwips, this));
}

frmMDI::~frmMDI() {
  // The timers stop first, so no tick runs into objects that are being taken down.
  tmrClock_.stop();
  tmrSheetList_.stop();
  tmrOnlineLoad_.stop();
  tmrOnlinePrice_.stop();
  // The feed was given the context and two of the timers, so it goes while they still exist.
  feed_.reset();
  // The child windows hold the shared state: they go before it does. The sheet list may go
  // before a sheet window whose box loses the focus on the way, and that box's handler refreshes
  // the sheet list: it finds none.
  form1_ = nullptr;
  delete mdi_;
  mdi_ = nullptr;
}

// Before Load there is no state to refer to; the caller gets an exception.
AppState& frmMDI::state() {
  if (!state_) throw QuillonError(91, "QUILLON2007", "Object variable not set");
  return *state_;
}

ShellContext& frmMDI::context() {
  if (!ctx_) throw QuillonError(91, "QUILLON2007", "Object variable not set");
  return *ctx_;
}

AppPort& frmMDI::appPort() { return appOverride_ ? *appOverride_ : qtPort_; }

// May be called before Load: the name is kept here and Load copies it into the new state.
void frmMDI::setUserName(const std::string& user) {
  userName_ = user;
  if (state_) state_->userName = user;
}

// Panels count from 1; any number but 1 and 2 gives nullptr.
QLabel* frmMDI::statusPanel(int panel) const {
  return panel == 1 ? panel1_ : panel == 2 ? panel2_ : nullptr;
}

void frmMDI::buildMenus() {
  // Each action belongs to the given owner and is deleted with it.
  auto command = [this](QObject* owner, const char* name, const QString& caption,
                        void (frmMDI::*slot)()) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };

  auto* mnuFile = new QMenu("&File", this);
  mnuFile->setObjectName("mnuFile");
  mnuFile->addAction(command(mnuFile, "mnuFileNew", "&New", &frmMDI::mnuFileNew_Click));
  mnuFile->addAction(command(mnuFile, "mnuFileOpen", "&Open", &frmMDI::mnuFileOpen_Click));
  mnuFile->addAction(command(mnuFile, "mnuFileExit", "E&xit", &frmMDI::mnuFileExit_Click));
  mnuFile->addSeparator()->setObjectName("mnuSeparator");
  // Item 0 is the separator line and items 1 to 5 are the files. All stay hidden until
  // LoadRecentFilesMenu finds a stored list.
  for (int i = 0; i < 6; ++i) {
    QAction* item = nullptr;
    if (i == 0) {
      item = mnuFile->addSeparator();
    } else {
      item = mnuFile->addAction(QString("RecentFile%1").arg(i));
      connect(item, &QAction::triggered, this, [this, i] { recentFileClicked(i); });
    }
    item->setObjectName(QString("mnuRecentFile%1").arg(i));
    item->setVisible(false);
    mnuRecentFile_[static_cast<size_t>(i)] = item;
  }

  auto* mnuOptions = new QMenu("&Options", this);
  mnuOptions->setObjectName("mnuOptions");
  mnuOptionsToolbar_ = mnuOptions->addAction("&Toolbar");
  mnuOptionsToolbar_->setObjectName("mnuOptionsToolbar");
  mnuOptionsToolbar_->setCheckable(true);
  connect(mnuOptionsToolbar_, &QAction::triggered, this, [this] {
    // The check mark is the command's to flip, not the menu's.
    mnuOptionsToolbar_->setChecked(!mnuOptionsToolbar_->isChecked());
    mnuOptionsToolbar_Click();
  });

  QAction* mnuAbout = command(this, "mnuAbout", "&About", &frmMDI::mnuAbout_Click);
  ownMenu_ = {mnuFile->menuAction(), mnuOptions->menuAction(), mnuAbout};
}

// Falls back on the last activated child when the area names no current one. A hidden child, or
// one no longer in the area's list, does not count.
QMdiSubWindow* frmMDI::activeChild() const {
  if (!mdi_) return nullptr;
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  if (!sub) sub = lastActive_.data();
  if (sub && !sub->isHidden() && mdi_->subWindowList().contains(sub)) return sub;
  return nullptr;
}

SheetWindow* frmMDI::activeSheetWindow() {
  QMdiSubWindow* sub = activeChild();
  return sub ? qobject_cast<frmSheetList*>(sub->widget()) : nullptr;
}

SheetWindow* frmMDI::applicationSheetWindow() { return applicationSheetList(); }

frmSheetList* frmMDI::applicationSheetList() {
  if (!mdi_ || QApplication::activeWindow() != this) return nullptr;
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  if (!sub || sub->isHidden()) return nullptr;
  return qobject_cast<frmSheetList*>(sub->widget());
}

// Chooses the menu by the type of the active child. It runs after each activation, showing or
// hiding of a child window.
void frmMDI::updateMenus() {
  QList<QAction*> wanted;
  if (QMdiSubWindow* sub = activeChild()) {
    if (auto* sheet = qobject_cast<frmSheetList*>(sub->widget())) {
      for (QMenu* m : sheet->menus()) {
        if (m) wanted << m->menuAction();
      }
    } else if (auto* list = qobject_cast<Form1*>(sub->widget())) {
      wanted = list->menuActions();
    }
  }
  // A child without a menu of its own shows the main window's.
  if (wanted.isEmpty()) wanted = ownMenu_;
  QMenuBar* bar = menuBar();
  // Most calls change nothing; leaving here spares the bar from being emptied and filled again.
  if (bar->actions() == wanted) return;
  // actions() returns a copy, so removing inside the loop does not disturb it. The removed actions
  // still belong to their owners and can be added again later.
  for (QAction* a : bar->actions()) bar->removeAction(a);
  bar->addActions(wanted);
}

// The date is read from the clock on each call, so with the one-second timer the title follows a
// change of day.
QString frmMDI::clockCaption() const {
  const Date today = clock_().date;
  return QString::fromStdString("Tarnwell : QUILLON2007 : " + formatDate(today) + " : " +
                                weekdayName(today));
}

void frmMDI::tmrClock_Timer() { setWindowTitle(clockCaption()); }

void frmMDI::tmrSheetList_Timer() {
  if (!form1_ || !state_) return;
  try {
    form1_->RefreshFlexGrid();
  } catch (...) {
    log_.LogError(std::current_exception(), "TMRSHEETLIST");
  }
}

void frmMDI::tmrOnlineLoad_Timer() {
  try {
    if (!tmrOnlineLoad_.isActive()) return;
    // Nothing opens over the workstation lock: the load's messages wait for the unlock.
    if (state_ && state_->workstationLocked) return;
    if (frmSheetList* sheet = applicationSheetList()) sheet->timedLoad();
  } catch (...) {
    log_.LogError(std::current_exception(), "TMRONLINELOAD");
  }
}

void frmMDI::tmrOnlinePrice_Timer() {}

bool frmMDI::Load() {
  try {
    show();
    resize(width(), twipsToPixelsY(kHeightTwips, this));
    std::filesystem::create_directories(inst_.home);
    std::filesystem::current_path(inst_.home);

    // The registry starts empty with the shared state; then the connection.
    db_ = std::make_unique<Database>(inst_.databasePath, inst_.home);
    state_ = std::make_unique<AppState>(*db_, log_, appPort(), inst_.home, clock_);
    state_->userName = userName_;
    ctx_ = std::make_unique<ShellContext>(ShellContext{*state_, launchers_, *this});
    SetDateFormat(*state_, "dd/MM/yyyy");

    log_.FileName(inst_.logPath);
    log_.LogStamped("Tarnwell Application Started");

    form1_ = new Form1(*ctx_);
    form1_->endProgram = [this] { endProgram(); };
    QMdiSubWindow* listFrame = mdi_->addSubWindow(form1_);
    keepFrameKeysOffCommands(listFrame);
    listFrame->setAttribute(Qt::WA_DeleteOnClose, false);
    listFrame->installEventFilter(this);
    listFrame->setGeometry(0, 0, childWidth(), twipsToPixelsY(3000, this));
    if (!form1_->Load()) {
      failStartup();
      return false;
    }

    state_->registry.OpenSheetCount = 0;
    appPort().DoEvents();
    form1_->grid().viewport()->update();
    form1_->mnuOpen_Click();
    appPort().DoEvents();

    const int panelWidth = statusBar()->width() / 2 - twipsToPixelsX(100, this);
    panel1_->setMinimumWidth(std::max(panelWidth, 0));
    panel2_->setMinimumWidth(std::max(panelWidth, 0));
    panel2_->show();

    quillon::ChangeCharges(*state_);
    quillon::ChangePath(*state_);
    quillon::ChangeFormat(*state_);

    feed_ = std::make_unique<PriceFeed>(*ctx_, tmrOnlineLoad_, tmrOnlinePrice_);
    feed_->CheckOnlineLoad();
    feed_->CheckOnlinePrice();
    tmrClock_Timer();
    return true;
  } catch (...) {
    log_.LogError(std::current_exception(), "MDILOAD");
    failStartup();
    return false;
  }
}

// Reads the log to its end and keeps the last line that is not blank. The file is opened as
// binary, so a '\r' before the line end is taken off here: "abc\r\n\r\n" gives "abc". A file that
// cannot be opened gives an empty string.
std::string frmMDI::lastLogLine() const {
  std::ifstream in(log_.FileName(), std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) last = line;
  }
  return last;
}

void frmMDI::failStartup() {
  // The program ends; the user is told why, with the line the log has just been given.
  appPort().MsgBox(lastLogLine(), MsgButtons::OK, MsgIcon::Critical);
  tmrOnlineLoad_.stop();
  tmrOnlinePrice_.stop();
  // Start-up may have failed before the feed was made; MDIForm_Unload tests for that.
  MDIForm_Unload();
  hide();
}

void frmMDI::endProgram() {
  // With the flag set, a closeEvent that still arrives is accepted without asking the child
  // windows again.
  unloaded_ = true;
  tmrClock_.stop();
  tmrSheetList_.stop();
  tmrOnlineLoad_.stop();
  tmrOnlinePrice_.stop();
  // By default this calls QCoreApplication::exit, which only tells the event loop to end: it
  // returns, and the code after the call still runs.
  if (endProgram_) endProgram_();
}

void frmMDI::EndAtOnce() {
  launchers_.endCommandsAtOnce();
  if (db_) db_->closeAtOnce();
}

void frmMDI::MDIForm_Unload() {
  if (unloaded_) return;
  // Set before the feed is closed, so a failing ClientClose is logged once and not tried again.
  unloaded_ = true;
  try {
    if (feed_) feed_->ClientClose();
  } catch (...) {
    log_.LogError(std::current_exception(), "MDIUNLOAD");
  }
}

int frmMDI::childWidth() const {
  // The width of the area, less a vertical scroll bar that may come.
  int w = mdi_->viewport()->width();
  // Taking the bar off in advance keeps the width steady: a 1000-pixel area with a 16-pixel bar
  // gives 984 before the bar appears, and the viewport itself is 984 afterwards.
  if (!mdi_->verticalScrollBar()->isVisible()) {
    w -= mdi_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, mdi_);
  }
  return std::max(w, 400);
}

void frmMDI::fitChildWidths() {
  for (QMdiSubWindow* frame : mdi_->subWindowList()) {
    // The area sizes maximized and minimized windows itself. The others keep their height and
    // change only in width.
    if (frame->isMaximized() || frame->isMinimized()) continue;
    frame->resize(childWidth(), frame->height());
  }
}

bool frmMDI::eventFilter(QObject* watched, QEvent* event) {
  // A child window that is hidden or shown again changes which menu the bar shows.
  if ((event->type() == QEvent::Hide || event->type() == QEvent::Show) &&
      qobject_cast<QMdiSubWindow*>(watched)) {
    updateMenus();
  }
  // The child windows are as wide as the area, whatever its width when each was opened; the area
  // lays out its scroll bars first.
  if (watched == mdi_ && event->type() == QEvent::Resize) {
    // Queued, so it runs after the current resize event has been dealt with.
    QMetaObject::invokeMethod(this, &frmMDI::fitChildWidths, Qt::QueuedConnection);
  }
  // The filter only watches: every event goes on to its receiver.
  return QMainWindow::eventFilter(watched, event);
}

void frmMDI::closeEvent(QCloseEvent* event) {
  if (unloaded_) {
    event->accept();
    return;
  }
  // A command still waiting for an outside program is asked first; the close box is tried again
  // once it has stopped.
  if (launchers_.holdExit([this] { close(); })) {
    event->ignore();
    return;
  }
  // Every child is asked first; a sheet window stays unless the program is quitting or its sheet
  // is being deleted, and the sheet list stays while sheet windows are open.
  if (!closeChildren()) {
    event->ignore();
    return;
  }
  MDIForm_Unload();
  event->accept();
  endProgram();
}

bool frmMDI::closeChildren() {
  // Only windows still shown are asked: a closed window is not closed (and counted out) twice.
  bool allClosed = true;
  // The list is a copy, and Qt deletes a window closed with WA_DeleteOnClose only later, so the
  // pointers hold throughout the loop.
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (sub->isHidden()) continue;
    // One refusal does not end the loop; the remaining windows are still asked.
    if (!sub->close()) allClosed = false;
  }
  return allClosed;
}

void frmMDI::QuitApplication() {
  if (!state_) return;
  if (launchers_.holdExit([this] { QuitApplication(); })) return;
  AppPort& app = appPort();
  if (app.MsgBox("Are U Sure?", MsgButtons::YesNo, MsgIcon::Question, "Quit Tarnwell?") !=
      MsgAnswer::Yes) {
    return;
  }
  const bool loadWasOn = tmrOnlineLoad_.isActive();
  const bool priceWasOn = tmrOnlinePrice_.isActive();
  state_->EXITAPPFLAG = true;
  tmrOnlineLoad_.stop();
  tmrOnlinePrice_.stop();
  if (app.MsgBox("Save All Sheets ?", MsgButtons::YesNo, MsgIcon::Question, "Before Quit") ==
      MsgAnswer::Yes) {
    if (!SaveAllSheets(*state_)) {
      // Quitting now would lose the work the user asked to keep.
      state_->EXITAPPFLAG = false;
      if (loadWasOn) tmrOnlineLoad_.start();
      if (priceWasOn) tmrOnlinePrice_.start();
      app.MsgBox("Save Failed! The sheets were not saved; QUILLON2007 stays open.", MsgButtons::OK,
                 MsgIcon::Critical);
      return;
    }
  }
  SheetRegistry& reg = state_->registry;
  for (int slot = 1; slot <= reg.lastSlot(); ++slot) {
    if (reg.isFree(slot)) continue;
    if (auto* w = dynamic_cast<QWidget*>(reg.window(slot))) closeChildWindow(w);
  }
  app.setBusyPointer(false);
  closeChildren();
  MDIForm_Unload();
  hide();
  endProgram();
}

void frmMDI::RefreshSheetList() {
  if (form1_) form1_->RefreshFlexGrid();
}

std::string frmMDI::selectedSheet() const {
  return form1_ ? form1_->grid().Text().toStdString() : std::string();
}

void frmMDI::OpenSheetWindow() {
  if (!form1_ || !state_) return;
  form1_->grid().viewport()->update();
  const std::string key = selectedSheet();
  SheetRegistry& reg = state_->registry;
  // A sheet has one window at most through this road; asking for an open one does nothing.
  if (reg.FindSheetWindow(key) != -1) return;
  const int slot = reg.AllocateSheetWindowSlot();
  openWindowInSlot(slot, key);
}

void frmMDI::openWindowInSlot(int slot, const std::string& key) {
  SheetRegistry& reg = state_->registry;
  auto* window = new frmSheetList(*ctx_);
  SheetWindow* handle = window;
  reg.setWindow(slot, handle);
  // A closed window is deleted; its slot then holds no window until it is handed out again.
  connect(window, &QObject::destroyed, this, [this, slot, handle] {
    if (state_ && state_->registry.window(slot) == handle)
      state_->registry.setWindow(slot, nullptr);
  });
  QMdiSubWindow* frame = mdi_->addSubWindow(window);
  keepFrameKeysOffCommands(frame);
  frame->setAttribute(Qt::WA_DeleteOnClose, true);
  frame->installEventFilter(this);
  const int top = form1_ ? form1_->listHeight() : 0;
  frame->setGeometry(0, top, childWidth(),
                     std::max(mdi_->viewport()->height() - top, twipsToPixelsY(3600, this)));

  const int countBefore = reg.OpenSheetCount;
  try {
    frame->show();
    window->Load(key, slot);
  } catch (...) {
    // A window that could not load does not stay half-registered.
    if (reg.window(slot) == handle) reg.setWindow(slot, nullptr);
    reg.markFree(slot);
    reg.OpenSheetCount = countBefore;
    delete frame;
    updateMenus();
    throw;
  }
  // The rest of the main window, or what the loaded window needs when that is more (the area
  // then scrolls).
  if (const int missing = window->sizeHint().height() - window->height(); missing > 0) {
    frame->resize(frame->width(), frame->height() + missing);
  }
  frame->move(0, top);
  updateMenus();
}

void frmMDI::DeleteSheet(const std::string& key) {
  if (form1_) form1_->DeleteSheet(key);
}

void frmMDI::ShowSheetList() {
  if (form1_) form1_->ShowAndFocus();
}

void frmMDI::ToggleSheetList(int slot, std::optional<bool>& toggle) {
  if (!form1_ || !state_) return;
  // False means that nothing was moved, so the focus stays where it is.
  if (!form1_->LayoutF11(&toggle)) return;
  if (!form1_->listShown()) return;
  // Shown again: the window that pressed the key keeps the focus.
  if (auto* w = dynamic_cast<QWidget*>(state_->registry.window(slot))) {
    if (QMdiSubWindow* frame = childFrame(w)) mdi_->setActiveSubWindow(frame);
    w->setFocus();
  }
}

void frmMDI::SwitchSheetListHeight(std::optional<bool>& toggle) {
  if (form1_) form1_->LayoutF12(toggle);
}

// Before Load these two throw through state(), while the two online checks below do nothing
// without a feed.
void frmMDI::ChangePath() { quillon::ChangePath(state()); }
void frmMDI::ChangeFormat() { quillon::ChangeFormat(state()); }
void frmMDI::CheckOnlineLoad() {
  if (feed_) feed_->CheckOnlineLoad();
}
void frmMDI::CheckOnlinePrice() {
  if (feed_) feed_->CheckOnlinePrice();
}

void frmMDI::OpenRecentFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    appPort().MsgBox("Can't open file: " + fileName.toStdString());
    return;
  }
  appPort().setBusyPointer(true);
  try {
    if (state_) {
      const int slot = state_->registry.AllocateSheetWindowSlot();
      openWindowInSlot(slot, selectedSheet());
    }
  } catch (...) {
    log_.LogError(std::current_exception(), "OPENRECENTFILE");
  }
  file.close();
  // A failed opening is logged and goes no further, so the pointer returns to normal on that path
  // as well.
  appPort().setBusyPointer(false);
}

void frmMDI::LoadRecentFilesMenu() {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Tarnwell", kRecentFilesApp);
  LoadRecentFilesMenu(store);
}

void frmMDI::LoadRecentFilesMenu(QSettings& store) {
  store.beginGroup(kRecentFilesSection);
  // Without a first entry there is no list to show, and the separator stays hidden. The group is
  // closed on this path too, because the store belongs to the caller.
  if (store.value("RecentFile1").toString().isEmpty()) {
    store.endGroup();
    return;
  }
  QStringList keys = store.childKeys();
  // A stable sort keeps keys without a number in their stored order, behind the numbered ones.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const QString& a, const QString& b) { return keyNumber(a) < keyNumber(b); });
  mnuRecentFile_[0]->setVisible(true);
  size_t item = 1;
  for (const QString& key : keys) {
    // The menu has room for five files; further keys are passed over.
    if (item >= mnuRecentFile_.size()) break;
    const QString value = store.value(key).toString();
    QAction* a = mnuRecentFile_[item++];
    QString caption = value;
    caption.replace('&', "&&");
    a->setText(caption);
    // The caption has its & doubled for display, so the name as stored is kept here for
    // recentFileClicked: "A&B.txt" is shown from "A&&B.txt" but opened as "A&B.txt".
    a->setData(value);
    a->setVisible(true);
  }
  store.endGroup();
}

void frmMDI::recentFileClicked(int index) {
  QAction* a = mnuRecentFile_[static_cast<size_t>(index)];
  const QString name = a->data().isValid() ? a->data().toString() : a->text();
  OpenRecentFile(name);
  LoadRecentFilesMenu();
}

void frmMDI::ToggleToolbarOption(QWidget* window) {
  if (!window) return;
  // findChild looks through all levels below the window, so the action is found although it
  // belongs to the Options menu.
  if (auto* a = window->findChild<QAction*>("mnuOptionsToolbar")) a->setChecked(!a->isChecked());
}

// Qt flips the mark on a click, the handler in buildMenus flips it back, and this flips it for
// good: off, on, off, on.
void frmMDI::mnuOptionsToolbar_Click() { ToggleToolbarOption(this); }

// openWindowInSlot cleans up and throws again when a sheet cannot be loaded; the failure ends here
// in the log.
void frmMDI::mnuFileNew_Click() {
  try {
    OpenSheetWindow();
  } catch (...) {
    log_.LogError(std::current_exception(), "MDIFILENEW");
  }
}

void frmMDI::mnuFileOpen_Click() {}

void frmMDI::mnuFileExit_Click() {
  // At once: no question, no saving, no closing of the windows; only a command still waiting for
  // an outside program is asked first.
  if (launchers_.holdExit([this] { mnuFileExit_Click(); })) return;
  endProgram();
}

void frmMDI::mnuAbout_Click() {
  try {
    launchers_.show(WindowId::About);
  } catch (...) {
    log_.LogError(std::current_exception(), "MDIABOUT");
  }
}

}  // namespace quillon
