#pragma once

#include <QDialog>
#include <vector>

#include "reports.h"
#include "shellcontext.h"

class QPushButton;
class QRadioButton;

namespace quillon {

// "Select Report": the scope (the current sheet or all sheets) and one of the reports; OK prepares
// the tables the report reads and shows its viewer. The window stays open, so several reports can
// be produced in turn.
class frmReports : public QDialog {
  Q_OBJECT

 public:
  explicit frmReports(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmReports() override;

  void Command1_Click();
  // The chosen report.
  ReportKind chosen() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  ShellContext& ctx_;
  QRadioButton* optAllSheets_ = nullptr;
  QRadioButton* optCurrentSheet_ = nullptr;
  std::vector<std::pair<QRadioButton*, ReportKind>> reports_;
  QPushButton* Command1_ = nullptr;
  QPushButton* Command2_ = nullptr;
};

}  // namespace quillon
