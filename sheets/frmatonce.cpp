/*
 * Lets the user browse to a folder and import the trade files listed there in one run. The folder
 * and files come from the TradeFolderLists widget, while the path box only receives a copy of the
 * folder when Set is clicked. The folder of the last upload is kept in the application state, so
 * the dialog opens there next time.
 */
#include "frmatonce.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "bulkimport.h"
#include "ownedwindow.h"
#include "tradefolderlists.h"

namespace quillon {

frmAtonce::frmAtonce(ShellContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName("frmAtonce");
  setWindowTitle("File Path");
  SetUpOwnedWindow(*this);

  lists_ = new TradeFolderLists(this);
  lists_->onFolderFailure = [this](const std::exception_ptr& e) {
    ctx_.state.poLog.LogError(e, "LOADPATHDIRCHG");
  };
  auto* lblPath = new QLabel("Path :", this);
  lblPath->setObjectName("lblPath");
  txtPath_ = new QLineEdit(this);
  txtPath_->setObjectName("txtPath");
  auto* label1 = new QLabel(kUploadInstructions, this);
  label1->setObjectName("Label1");
  label1->setWordWrap(true);

  cmdSet_ = new QPushButton("&Set", this);
  cmdSet_->setObjectName("cmdSet");
  // Enter triggers Set. The other two buttons switch autoDefault off, because a focused
  // auto-default button would otherwise take over as the default.
  cmdSet_->setDefault(true);
  cmdUpload_ = new QPushButton("&Upload", this);
  cmdUpload_->setObjectName("cmdUpload");
  cmdUpload_->setAutoDefault(false);
  cmdExit_ = new QPushButton("E&xit", this);
  cmdExit_->setObjectName("cmdExit");
  cmdExit_->setAutoDefault(false);

  auto* path = new QHBoxLayout;
  path->addWidget(lblPath);
  path->addWidget(txtPath_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdSet_);
  buttons->addWidget(cmdUpload_);
  buttons->addStretch(1);
  buttons->addWidget(cmdExit_);
  auto* all = new QVBoxLayout(this);
  all->addWidget(lists_, 1);
  all->addLayout(path);
  all->addWidget(label1);
  all->addLayout(buttons);
  resize(560, 420);

  connect(cmdSet_, &QPushButton::clicked, this, &frmAtonce::cmdSet_Click);
  connect(cmdUpload_, &QPushButton::clicked, this, &frmAtonce::cmdUpload_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);

  Form_Load();
}

frmAtonce::~frmAtonce() = default;

void frmAtonce::Form_Load() {
  const std::string& remembered = ctx_.state.varUploadPath;
  const std::string folder = remembered.empty() ? DefaultTradeFolder(ctx_.state) : remembered;
  // A folder that cannot be shown is only logged, and the dialog still opens.
  if (const auto failure = lists_->showFolder(folder)) {
    ctx_.state.poLog.LogError(failure, "LOADPATHLOAD");
  }
}

void frmAtonce::cmdSet_Click() {
  try {
    txtPath_->setText(QString::fromStdString(lists_->folder()));
  } catch (...) {
    ctx_.state.poLog.LogError(std::current_exception(), "LOADPATHSETCLK");
  }
}

void frmAtonce::cmdUpload_Click() {
  AppState& state = ctx_.state;
  const std::string folder = lists_->folder();
  // Stored before the import starts, so the folder is remembered even if files fail: "/data" is
  // kept as "/data/".
  state.varUploadPath = folder + "/";
  // The dialog stays disabled during the import, so that a click handled by the DoEvents calls
  // between files cannot start a second one.
  setEnabled(false);
  state.app.setBusyPointer(true);
  // Between two files no unit of work is open: the status bar may show which file is next.
  const UploadOutcome out =
      UploadTradeFiles(state, folder, lists_->files(),
                       [&](std::size_t, std::size_t, const std::string&) { state.app.DoEvents(); });
  state.app.setBusyPointer(false);
  setEnabled(true);
  state.app.MsgBox(folder);
  std::string done = TimeTakenText(out.elapsedSeconds);
  // Failed files do not stop the summary: the time taken is shown in any case, and the count is
  // added only when it is above zero.
  if (out.failed > 0) {
    done += "\rFiles Not Loaded : " + std::to_string(out.failed) + " (see the log)";
  }
  state.app.MsgBox(done);
  close();
}

void frmAtonce::reject() { close(); }

void frmAtonce::closeEvent(QCloseEvent* event) {
  // QDialog::closeEvent is not called, as it can call reject(), which here leads back to close().
  event->accept();
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
