#pragma once

#include <QDialog>
#include <QPointer>

#include "shellcontext.h"

class QLineEdit;
class QPushButton;

namespace quillon {

// "Lock WorkStation": while it is open no other window of the program takes input, and it closes
// only when the logged-in user types the password again.
class frmLockWorkstation : public QDialog {
  Q_OBJECT

 public:
  explicit frmLockWorkstation(ShellContext& ctx, QWidget* owner = nullptr);
  ~frmLockWorkstation() override;

  void cmdOK_Click();

  bool LoginSucceeded = false;
  QLineEdit* txtPassword = nullptr;
  QPushButton* cmdOK = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();

  ShellContext& ctx_;
  QPointer<QWidget> owner_;
};

}  // namespace quillon
