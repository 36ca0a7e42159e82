#pragma once

#include <QDialog>

#include "shellcontext.h"
#include "windowlaunchers.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillon {

class SheetWindow;

// "Manual Trade": one futures, equity, call or put trade typed by hand, posted into the sheet of
// the active sheet window as a manual trade (trade number 0) with its charges, after which that
// window is refreshed. It stays open for the next trade and closes when it loses the focus.
class frmManual : public QDialog {
  Q_OBJECT

 public:
  explicit frmManual(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmManual() override;

  // What the sheet window's Option, Future and Equity commands put into the dialog: the
  // instrument and the boxes given (an empty text leaves its box as it is); the focus goes to
  // the quantity.
  void preset(const ManualPreset& preset);

  void cmdOK_Click();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void post();
  void instrumentChosen();
  void closeUnlessActive();
  SheetWindow* activeSheet();

  ShellContext& ctx_;
  QRadioButton* optFuture_ = nullptr;
  QRadioButton* optEquity_ = nullptr;
  QRadioButton* optCall_ = nullptr;
  QRadioButton* optPut_ = nullptr;
  QLineEdit* txtStrike_ = nullptr;
  QLineEdit* txtQuantity_ = nullptr;
  QLineEdit* txtPrice_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  // While a handler of the dialog runs (its message boxes, the refresh of the sheet window), a
  // loss of the focus does not close it.
  int busy_ = 0;
  // The focus is being taken back after a handler; until it is, losing it closes nothing.
  bool reclaim_ = false;
};

}  // namespace quillon
