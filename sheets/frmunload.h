#pragma once

#include <QDialog>

#include "shellcontext.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

namespace quillon {

// "Unload": takes the trades of one date out of the trade book, the loaded ones, the manual ones
// or both (loaded first), reversing their effect on the sheets, and refreshes the active sheet
// window. It stays open for the next date or kind.
class frmUnload : public QDialog {
  Q_OBJECT

 public:
  explicit frmUnload(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmUnload() override;

  void cmdUnload_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void chkTodays_Click();
  void chkSelected_Click();

  ShellContext& ctx_;
  QRadioButton* optTrades_ = nullptr;
  QRadioButton* optManual_ = nullptr;
  QRadioButton* optBoth_ = nullptr;
  QCheckBox* chkTodays_ = nullptr;
  QCheckBox* chkSelected_ = nullptr;
  QDateEdit* txtDate_ = nullptr;
  QPushButton* cmdUnload_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
};

}  // namespace quillon
