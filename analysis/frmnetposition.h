#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "shellcontext.h"

class QDateEdit;
class QPushButton;

namespace quillon {

class FlexGrid;

// "Net Position": the net position of a range of trade dates in a grid with its totals row, built
// at once for today when the window opens; Export writes the grid into a workbook.
class frmNetPosition : public QDialog {
  Q_OBJECT

 public:
  explicit frmNetPosition(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmNetPosition() override;

  void cmdOK_Click();
  void cmdExport_Click();
  // Writes the grid and the two pickers' dates into a new workbook saved as `FileName`.
  void ExportNetPositionToExcel(const std::string& FileName);

  FlexGrid& grid() { return *MSHFlexGrid1_; }
  QDateEdit& fromPicker() { return *DTPicker1_; }
  QDateEdit& toPicker() { return *DTPicker2_; }

  // Asks for the workbook's name in the save dialog (folder and proposed name given); nothing on
  // Cancel. Tests replace the dialog.
  std::function<std::optional<std::string>(const std::string& folder, const std::string& proposed)>
      chooseExportFile;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();
  std::string pickerText(const QDateEdit& picker) const;

  ShellContext& ctx_;
  QDateEdit* DTPicker1_ = nullptr;
  QDateEdit* DTPicker2_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdExport_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  FlexGrid* MSHFlexGrid1_ = nullptr;
};

}  // namespace quillon
