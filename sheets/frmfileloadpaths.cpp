/*
 * Builds a dialog that assigns one folder to one of the two trade-file lists of the active sheet
 * window. The folder comes from the shared TradeFolderLists widget, which starts at the default
 * trade folder, and the checked radio button decides which list receives it. Set applies the
 * choice and leaves the dialog open. Failures go to the log and are not shown in a message box
 * here.
 */
#include "frmfileloadpaths.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "bulkimport.h"
#include "ownedwindow.h"
#include "quillonerror.h"
#include "tradefolderlists.h"

namespace quillon {

frmFileLoadPaths::frmFileLoadPaths(ShellContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
  setObjectName("frmFileLoadPaths");
  setWindowTitle("File Path");
  SetUpOwnedWindow(*this);

  lists_ = new TradeFolderLists(this);
  // Takes failures met while the user browses; one met by the first showFolder below is returned
  // to the constructor instead and logged under its own tag.
  lists_->onFolderFailure = [this](const std::exception_ptr& e) {
    ctx_.state.poLog.LogError(e, "LOADPATHDIRCHG");
  };
  auto* kinds = new QGroupBox(this);
  optNSED_ = new QRadioButton("NSE &Dervatives", kinds);
  optNSED_->setObjectName("optNSED");
  optNSED_->setChecked(true);
  optNSEE_ = new QRadioButton("NSE &Equity", kinds);
  optNSEE_->setObjectName("optNSEE");
  optBSED_ = new QRadioButton("BSE Derivatives", kinds);
  optBSED_->setObjectName("optBSED");
  optBSEE_ = new QRadioButton("BSE Equity", kinds);
  optBSEE_->setObjectName("optBSEE");
  // cmdSet_Click has a branch for the two NSE kinds only, so these two cannot be picked.
  for (QRadioButton* b : {optBSED_, optBSEE_}) b->setEnabled(false);
  auto* kindColumn = new QVBoxLayout(kinds);
  for (QRadioButton* b : {optNSED_, optNSEE_, optBSED_, optBSEE_}) kindColumn->addWidget(b);

  cmdSet_ = new QPushButton("&Set", this);
  cmdSet_->setObjectName("cmdSet");
  cmdSet_->setDefault(true);
  cmdExit_ = new QPushButton("E&xit", this);
  cmdExit_->setObjectName("cmdExit");
  cmdExit_->setAutoDefault(false);

  auto* top = new QHBoxLayout;
  top->addWidget(lists_, 1);
  top->addWidget(kinds);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdSet_);
  buttons->addStretch(1);
  buttons->addWidget(cmdExit_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addLayout(buttons);
  resize(560, 360);

  connect(cmdSet_, &QPushButton::clicked, this, &frmFileLoadPaths::cmdSet_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);

  if (const auto failure = lists_->showFolder(DefaultTradeFolder(ctx_.state))) {
    ctx_.state.poLog.LogError(failure, "LOADPATHLOAD");
  }
}

frmFileLoadPaths::~frmFileLoadPaths() = default;

void frmFileLoadPaths::cmdSet_Click() {
  try {
    SheetWindow* active = ctx_.main.activeSheetWindow();
    if (!active) {
      throw QuillonError(errnum::InvalidCall, "QUILLON2007", "No sheet window is active");
    }
    const std::string folder = lists_->folder();
    if (optNSED_->isChecked()) {
      // setTradeFolders takes both folders at once, so the one not being changed is read back and
      // passed again. Index 0 is derivatives, index 1 equity.
      active->setTradeFolders(folder, active->tradeFolder(1));
    } else if (optNSEE_->isChecked()) {
      active->setTradeFolders(active->tradeFolder(0), folder);
    }
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "LOADPATHSETCLK");
  }
}

// Escape arrives as reject(); sending it through close() makes it run closeEvent, as Exit does.
void frmFileLoadPaths::reject() { close(); }

void frmFileLoadPaths::closeEvent(QCloseEvent* event) {
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
