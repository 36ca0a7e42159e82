#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "clslog.h"
#include "installation.h"
#include "ports.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

class BookLock;
class Database;
class UserPasswords;

// The login ("Login"): checks a user name and password against UserPassword on a connection of
// its own, and lets a user who knows both change either of them. A good OK closes the window and
// hands the user name, as typed, to loggedIn; Cancel in login mode ends the program (cancelled).
//
// Passwords are kept as Argon2id hashes and verified against them. A database without any user
// asks for the first user name and a password typed twice before anything else.
class frmLogin : public QDialog {
  Q_OBJECT

 public:
  enum class Mode { FirstUser, Login, ChangeUserName, ChangePassword };

  // `log` receives the window's failures (never a password). `bookLock`, when given, holds the
  // book by its file before the window's connection first opens it.
  frmLogin(const Installation& inst, AppPort& port, clsLog& log, BookLock* bookLock = nullptr,
           QWidget* parent = nullptr);
  ~frmLogin() override;

  // The window's load: opens its own connection. False when the database cannot be opened; the
  // reason has been shown and logged, and the program should end.
  bool Load();
  Mode mode() const;

  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdChangeUserName_Click();
  void cmdChangePassword_Click();

  QLabel* lblFirstUser;
  QLabel* lblUserName;
  QLineEdit* txtUserName;
  QLabel* lblPassword;
  QLineEdit* txtPassword;
  QLabel* lblConfirmPassword;
  QLineEdit* txtConfirmPassword;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QLabel* lblNewPassword;
  QLineEdit* txtNewPassword;
  QPushButton* cmdChangePassword;
  QLabel* lblNewUserName;
  QLineEdit* txtNewUserName;
  QPushButton* cmdChangeUserName;

 signals:
  // A good login: the user name box's text exactly as typed. The window is closed already.
  void loggedIn(const QString& userName);
  // Cancel in login mode: the program ends.
  void cancelled();

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showMode(Mode m);
  void CreateFirstUser();
  void focusBox(QLineEdit* box);
  void loginFailed();
  void failure(const std::string& tag);
  void Unload();

  Installation inst_;
  AppPort& port_;
  clsLog& log_;
  BookLock* bookLock_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<UserPasswords> users_;
  bool firstUser_ = false;
  bool done_ = false;
};

}  // namespace quillon
