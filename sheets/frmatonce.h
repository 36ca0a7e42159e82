#pragma once

#include <QDialog>

#include "shellcontext.h"

class QLineEdit;
class QPushButton;

namespace quillon {

class TradeFolderLists;

// "File Path" of the bulk import: every "*.txt" trade file of one folder loaded in turn, each
// followed by a refresh of the open sheet windows, then the folder and the time taken said. The
// folder of the last upload is where the window starts for the rest of the run.
class frmAtonce : public QDialog {
  Q_OBJECT

 public:
  explicit frmAtonce(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmAtonce() override;

  void cmdSet_Click();
  void cmdUpload_Click();
  TradeFolderLists& lists() { return *lists_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();

  ShellContext& ctx_;
  TradeFolderLists* lists_ = nullptr;
  QLineEdit* txtPath_ = nullptr;
  QPushButton* cmdSet_ = nullptr;
  QPushButton* cmdUpload_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
};

}  // namespace quillon
