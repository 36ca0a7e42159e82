#include "frmlockworkstation.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "workstationlock.h"

namespace quillon {

// Not a child of the main window: disabling the main window disables every window it owns, and
// the lock must stay usable while the rest of the program is disabled.
frmLockWorkstation::frmLockWorkstation(ShellContext& ctx, QWidget* owner)
    : QDialog(nullptr), ctx_(ctx), owner_(owner) {
  setObjectName("frmLockWorkstation");
  setWindowTitle("Lock WorkStation");
  // No border, no title bar, no buttons of the window manager; not in the task bar.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
  // Every other window of the program, top-level ones included, ignores input while it shows.
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_DeleteOnClose);

  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setLineWidth(2);
  auto* title = new QLabel("----: Lock WorkStation :---", frame);
  title->setObjectName("lblLockWorkstation");
  title->setAlignment(Qt::AlignCenter);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* label = new QLabel("&Password:", frame);
  label->setObjectName("lblLabels(1)");
  txtPassword = new QLineEdit(frame);
  txtPassword->setObjectName("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  txtPassword->setMaxLength(10);
  txtPassword->setToolTip("Enter Password to Unlock the Application");
  label->setBuddy(txtPassword);
  cmdOK = new QPushButton("OK", frame);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);

  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(txtPassword, 1);
  row->addWidget(cmdOK);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(title);
  inner->addLayout(row);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addWidget(frame);
  setMinimumWidth(360);

  connect(cmdOK, &QPushButton::clicked, this, &frmLockWorkstation::cmdOK_Click);
  Form_Load();
}

frmLockWorkstation::~frmLockWorkstation() {
  // However the window goes, a program it no longer covers is not left locked.
  if (!LoginSucceeded) ctx_.state.workstationLocked = false;
}

void frmLockWorkstation::Form_Load() {
  txtPassword->clear();
  LoginSucceeded = false;
  ctx_.state.workstationLocked = true;
  if (QWidget* main = ctx_.main.mainWidget()) main->setEnabled(false);
}

void frmLockWorkstation::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (owner_) {
    move(owner_->geometry().center() - rect().center());
    // Kept above its owner by the window manager, as an owned window would be.
    if (windowHandle() && owner_->windowHandle()) {
      windowHandle()->setTransientParent(owner_->windowHandle());
    }
  }
  txtPassword->setFocus();
}

void frmLockWorkstation::cmdOK_Click() {
  // A connection of its own for this attempt, closed again whatever the outcome.
  const bool good = UnlockCredentialsGood(ctx_.state.db.path(), ctx_.state.installFolder,
                                          ctx_.state.userName, txtPassword->text().toStdString());
  if (!good) {
    ctx_.state.app.MsgBox("Invalid User/Password, try again!", MsgButtons::OK, MsgIcon::None,
                          "Login Failed!");
    txtPassword->setFocus();
    txtPassword->selectAll();
    return;
  }
  LoginSucceeded = true;
  ctx_.state.workstationLocked = false;
  close();
  if (QWidget* main = ctx_.main.mainWidget()) {
    main->setEnabled(true);
    main->activateWindow();
    main->setFocus();
  }
}

void frmLockWorkstation::reject() {
  // Esc does not unlock.
}

void frmLockWorkstation::closeEvent(QCloseEvent* event) {
  if (!LoginSucceeded) {
    event->ignore();
  } else {
    event->accept();
  }
  ctx_.state.app.DoEvents();
}

}  // namespace quillon
