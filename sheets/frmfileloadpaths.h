#pragma once

#include <QDialog>

#include "shellcontext.h"

class QPushButton;
class QRadioButton;

namespace quillon {

class TradeFolderLists;

// "File Path" of the trade-file lists: points one of the active sheet window's two trade-file
// lists (derivatives or equity) at the folder chosen here. No command opens it.
class frmFileLoadPaths : public QDialog {
  Q_OBJECT

 public:
  explicit frmFileLoadPaths(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmFileLoadPaths() override;

  void cmdSet_Click();
  TradeFolderLists& lists() { return *lists_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  ShellContext& ctx_;
  TradeFolderLists* lists_ = nullptr;
  QRadioButton* optNSED_ = nullptr;
  QRadioButton* optNSEE_ = nullptr;
  QRadioButton* optBSED_ = nullptr;
  QRadioButton* optBSEE_ = nullptr;
  QPushButton* cmdSet_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
};

}  // namespace quillon
