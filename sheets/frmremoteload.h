#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "shellcontext.h"

class QLineEdit;
class QPushButton;

namespace quillon {

// "Remote Load": one trade file from any folder, picked in the open dialog and loaded into the
// sheets. No command opens it; the sheet window's "Load Trade File" does the same.
class frmRemoteLoad : public QWidget {
  Q_OBJECT

 public:
  explicit frmRemoteLoad(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmRemoteLoad() override;

  void cmdFile_Click();

  // Asks for the file; nothing on Cancel. Tests replace the dialog.
  std::function<std::optional<std::string>()> chooseTradeFile;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ShellContext& ctx_;
  QLineEdit* txtRemotePath_ = nullptr;
  QPushButton* cmdFile_ = nullptr;
};

}  // namespace quillon
