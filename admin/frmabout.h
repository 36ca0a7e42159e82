#pragma once

#include <QDialog>

#include "shellcontext.h"

class QLabel;

namespace quillon {

// The About box: the program's title, version and company, with the warning text.
class frmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit frmAbout(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmAbout() override;

  QLabel* lblTitle = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblCompany = nullptr;
  QLabel* lblDisclaimer = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ShellContext& ctx_;
};

}  // namespace quillon
