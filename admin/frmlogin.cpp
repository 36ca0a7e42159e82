#include "frmlogin.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "database.h"
#include "userpasswords.h"

namespace quillon {
namespace {

constexpr int kMaxLength = 10;

std::string boxText(const QLineEdit* box) { return box->text().toStdString(); }

// Rethrows the stored exception to reach its text; one not derived from std::exception gets a
// fixed text. The pointer must not be null, because rethrowing a null one is undefined.
std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace

frmLogin::frmLogin(const Installation& inst, AppPort& port, clsLog& log, BookLock* bookLock,
                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      inst_(inst),
      port_(port),
      log_(log),
      bookLock_(bookLock) {
  setObjectName("frmLogin");
  setWindowTitle("Login");
  setModal(false);

  auto makeBox = [this](const char* name, bool secret) {
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setMaxLength(kMaxLength);
    if (secret) box->setEchoMode(QLineEdit::Password);
    box->installEventFilter(this);
    return box;
  };
  auto makeLabel = [this](const char* name, const char* text, QLineEdit* buddy) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
  };

  lblFirstUser = new QLabel(
      "<b>No user has been set up yet.</b><br>Choose the first User Name and Password.", this);
  lblFirstUser->setObjectName("lblFirstUser");
  txtUserName = makeBox("txtUserName", false);
  lblUserName = makeLabel("lblUserName", "&User Name :", txtUserName);
  txtPassword = makeBox("txtPassword", true);
  lblPassword = makeLabel("lblPassword", "&Password", txtPassword);
  txtConfirmPassword = makeBox("txtConfirmPassword", true);
  lblConfirmPassword = makeLabel("lblConfirmPassword", "Con&firm Password", txtConfirmPassword);
  txtNewPassword = makeBox("txtNewPassword", true);
  lblNewPassword = makeLabel("lblNewPassword", "&New Password", txtNewPassword);
  txtNewUserName = makeBox("txtNewUserName", true);
  lblNewUserName = makeLabel("lblNewUserName", "New U&ser Name", txtNewUserName);

  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdChangePassword = new QPushButton("Chan&ge Password", this);
  cmdChangePassword->setObjectName("cmdChangePassword");
  cmdChangeUserName = new QPushButton("Chan&ge User &Name", this);
  cmdChangeUserName->setObjectName("cmdChangeUserName");

  auto* grid = new QGridLayout;
  int row = 0;
  for (auto [label, box] :
       {std::pair{lblUserName, txtUserName}, std::pair{lblPassword, txtPassword},
        std::pair{lblConfirmPassword, txtConfirmPassword},
        std::pair{lblNewPassword, txtNewPassword}, std::pair{lblNewUserName, txtNewUserName}}) {
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    ++row;
  }
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(8);
  for (QLineEdit* box :
       {txtUserName, txtPassword, txtConfirmPassword, txtNewPassword, txtNewUserName}) {
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance('W') * 13);
  }

  auto* loginButtons = new QHBoxLayout;
  loginButtons->addStretch();
  loginButtons->addWidget(cmdOK);
  loginButtons->addWidget(cmdCancel);
  auto* changeButtons = new QHBoxLayout;
  changeButtons->addStretch();
  changeButtons->addWidget(cmdChangePassword);
  changeButtons->addWidget(cmdChangeUserName);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(18, 16, 18, 16);
  outer->setSpacing(8);
  outer->addWidget(lblFirstUser);
  outer->addSpacing(4);
  outer->addLayout(grid);
  outer->addSpacing(10);
  outer->addLayout(loginButtons);
  outer->addLayout(changeButtons);
  outer->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(txtUserName, txtPassword);
  setTabOrder(txtPassword, txtConfirmPassword);
  setTabOrder(txtConfirmPassword, cmdOK);
  setTabOrder(cmdOK, cmdCancel);
  setTabOrder(cmdCancel, txtNewPassword);
  setTabOrder(txtNewPassword, cmdChangePassword);
  setTabOrder(cmdChangePassword, txtNewUserName);
  setTabOrder(txtNewUserName, cmdChangeUserName);

  connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
  connect(cmdChangePassword, &QPushButton::clicked, this, &frmLogin::cmdChangePassword_Click);
  connect(cmdChangeUserName, &QPushButton::clicked, this, &frmLogin::cmdChangeUserName_Click);

  showMode(Mode::Login);
  txtUserName->setFocus();
}

frmLogin::~frmLogin() = default;

bool frmLogin::Load() {
  try {
    db_ = std::make_unique<Database>(inst_.databasePath, inst_.home, bookLock_);
    users_ = std::make_unique<UserPasswords>(*db_);
    firstUser_ = users_->empty();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    log_.LogError(error, "LOGINLOAD");
    users_.reset();
    db_.reset();
    port_.MsgBox("The database could not be opened : " + describe(error), MsgButtons::OK,
                 MsgIcon::Critical, "Login Failed!");
    return false;
  }
  showMode(firstUser_ ? Mode::FirstUser : Mode::Login);
  txtUserName->setFocus();
  return true;
}

// firstUser_ must be tested first, because OK is enabled in both first-user and login mode.
// isVisibleTo asks whether the box would show if the dialog did; isVisible would be false for a
// dialog not yet on screen and give the wrong mode.
frmLogin::Mode frmLogin::mode() const {
  if (firstUser_) return Mode::FirstUser;
  if (cmdOK->isEnabled()) return Mode::Login;
  return txtNewUserName->isVisibleTo(this) ? Mode::ChangeUserName : Mode::ChangePassword;
}

// Only shows and enables widgets: typed text stays, and firstUser_ is the caller's to keep in
// step. In ChangePassword, for example, OK and Change User Name are disabled, Change Password
// stays enabled and the new-password row appears, so the same button that opened the mode
// completes it.
void frmLogin::showMode(Mode m) {
  const bool first = m == Mode::FirstUser;
  lblFirstUser->setVisible(first);
  lblConfirmPassword->setVisible(first);
  txtConfirmPassword->setVisible(first);
  cmdChangePassword->setVisible(!first);
  cmdChangeUserName->setVisible(!first);

  cmdOK->setEnabled(first || m == Mode::Login);
  cmdChangePassword->setEnabled(m == Mode::Login || m == Mode::ChangePassword);
  cmdChangeUserName->setEnabled(m == Mode::Login || m == Mode::ChangeUserName);
  lblNewPassword->setVisible(m == Mode::ChangePassword);
  txtNewPassword->setVisible(m == Mode::ChangePassword);
  lblNewUserName->setVisible(m == Mode::ChangeUserName);
  txtNewUserName->setVisible(m == Mode::ChangeUserName);
}

void frmLogin::cmdOK_Click() {
  // Covers calls that do not come from a click, such as after Unload, before Load or in a change
  // mode.
  if (done_ || !users_ || !cmdOK->isEnabled()) return;
  QCoreApplication::processEvents();
  if (firstUser_) {
    CreateFirstUser();
    return;
  }
  try {
    if (users_->CredentialsGood(boxText(txtUserName), boxText(txtPassword))) {
      // Copied before Unload so the signal needs nothing from the dialog. It is emitted last, when
      // this dialog's database is already closed and the window hidden.
      const QString userName = txtUserName->text();
      Unload();
      emit loggedIn(userName);
    } else {
      loginFailed();
      txtPassword->setFocus();
      txtPassword->selectAll();
    }
  } catch (...) {
    failure("LOGINOK");
  }
}

// Checks name, password and confirmation in that order and stops at the first that fails, with the
// focus on the box to correct. Nothing is written before all three pass.
void frmLogin::CreateFirstUser() {
  const std::string user = UserPasswords::trimmed(boxText(txtUserName));
  const std::string password = UserPasswords::trimmed(boxText(txtPassword));
  if (user.empty()) {
    port_.MsgBox("User Name can not be Empty!");
    txtUserName->setFocus();
    return;
  }
  if (password.empty()) {
    port_.MsgBox("Password can not be Empty!");
    txtPassword->setFocus();
    return;
  }
  // Both sides are trimmed, so the comparison is made on the form of the password that is stored.
  if (UserPasswords::trimmed(boxText(txtConfirmPassword)) != password) {
    port_.MsgBox("Passwords do not Match, try again!");
    txtConfirmPassword->setFocus();
    txtConfirmPassword->selectAll();
    return;
  }
  try {
    if (!users_->CreateFirstUser(user, password)) {
      // Another program wrote a user meanwhile: log in as that one.
      firstUser_ = false;
      // firstUser_ has to be cleared as well as the mode changed, since mode() and cmdOK_Click go
      // by the flag.
      showMode(Mode::Login);
      port_.MsgBox("A User exists already, Login with that User");
      return;
    }
    port_.MsgBox("User Successfully Created");
    const QString userName = txtUserName->text();
    Unload();
    emit loggedIn(userName);
  } catch (...) {
    failure("LOGINNEWUSER");
  }
}

void frmLogin::cmdCancel_Click() {
  if (done_) return;
  const Mode m = mode();
  if (m == Mode::Login || m == Mode::FirstUser) {
    Unload();
    emit cancelled();
  } else {
    showMode(Mode::Login);
    focusBox(txtUserName);
  }
}

void frmLogin::cmdChangeUserName_Click() {
  if (done_ || !users_) return;
  const Mode m = mode();
  if (m == Mode::Login) {
    showMode(Mode::ChangeUserName);
    focusBox(txtNewUserName);
    return;
  }
  if (m != Mode::ChangeUserName) return;
  const std::string user = UserPasswords::trimmed(boxText(txtUserName));
  const std::string newUser = UserPasswords::trimmed(boxText(txtNewUserName));
  if (user == newUser) {
    port_.MsgBox("Old & New User Name are Same!");
    return;
  }
  try {
    if (!users_->CredentialsGood(user, boxText(txtPassword))) {
      loginFailed();
      return;
    }
    if (users_->NameTaken(newUser, user)) {
      port_.MsgBox("User Name already Exists!");
      txtNewUserName->setFocus();
      return;
    }
    users_->ChangeUserName(user, newUser);
    port_.MsgBox("User Name Successfully Changed");
    showMode(Mode::Login);
    focusBox(txtUserName);
  } catch (...) {
    failure("LOGINCHANGEUSERNAME");
  }
}

void frmLogin::cmdChangePassword_Click() {
  if (done_ || !users_) return;
  const Mode m = mode();
  if (m == Mode::Login) {
    showMode(Mode::ChangePassword);
    focusBox(txtNewPassword);
    return;
  }
  if (m != Mode::ChangePassword) return;
  const std::string password = UserPasswords::trimmed(boxText(txtPassword));
  const std::string newPassword = UserPasswords::trimmed(boxText(txtNewPassword));
  if (password == newPassword) {
    port_.MsgBox("Old & New Password are Same!");
    return;
  }
  if (newPassword.empty()) {
    port_.MsgBox("Password can not be Empty!");
    txtNewPassword->setFocus();
    return;
  }
  try {
    if (!users_->CredentialsGood(boxText(txtUserName), password)) {
      loginFailed();
      return;
    }
    users_->ChangePassword(boxText(txtUserName), newPassword);
    port_.MsgBox("Password Successfully Changed");
    showMode(Mode::Login);
    focusBox(txtPassword);
  } catch (...) {
    failure("LOGINCHANGEPASSWORD");
  }
}

void frmLogin::focusBox(QLineEdit* box) {
  // The box the user types into next, its text selected to be typed over; the texts stay.
  box->setFocus();
  box->selectAll();
}

void frmLogin::loginFailed() {
  port_.MsgBox("Invalid User/Password, try again!", MsgButtons::OK, MsgIcon::None, "Login Failed!");
}

// Must be called from inside a catch block, since it takes the exception being handled at that
// moment.
void frmLogin::failure(const std::string& tag) {
  const std::exception_ptr error = std::current_exception();
  log_.LogError(error, tag);
  port_.MsgBox("Error : " + describe(error), MsgButtons::OK, MsgIcon::Critical);
}

void frmLogin::Unload() {
  // Set first, because the processEvents call below can deliver further clicks or a close, and the
  // handlers return at once when they see it.
  done_ = true;
  users_.reset();
  db_.reset();
  hide();
  QCoreApplication::processEvents();
}

// Esc acts as Cancel. QDialog's own version would hide the window without emitting cancelled.
void frmLogin::reject() { cmdCancel_Click(); }

void frmLogin::closeEvent(QCloseEvent* event) {
  if (done_) {
    event->accept();
    return;
  }
  // The close button also acts as Cancel, so in a change mode it goes back to login. The event is
  // refused because Unload does the hiding; a close after that is accepted.
  event->ignore();
  cmdCancel_Click();
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (auto* box = qobject_cast<QLineEdit*>(watched)) {
      // Delayed until the current event is over: with focus given by a mouse click, the press is
      // handled after FocusIn and would clear a selection made now. With box as context, the call
      // is dropped if the box is destroyed first.
      QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace quillon
