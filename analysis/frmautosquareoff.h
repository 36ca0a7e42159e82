#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "shellcontext.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quillon {

// "Auto Square Off": for an expiry date, one of the sheets expiring on it and the exchange's
// settlement-price file of that day, re-bases the symbol's later sheets that the user leaves
// selected at the settlement prices and books their results into the expiring sheet.
class frmAutoSquareOff : public QDialog {
  Q_OBJECT

 public:
  explicit frmAutoSquareOff(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmAutoSquareOff() override;

  void FillAutoSqareOff();
  // A change of the picker's date or a click on it: FillAutoSqareOff, its failure logged.
  void DTPicker1_Click();
  void comExpirySheet_Click();
  void txtBhavcopyPath_DblClick();
  void cmdSquareOff_Click();

  // The open dialog of the path box: gets the initial folder and the proposed file name, gives
  // the chosen file; nothing on Cancel. Tests replace it.
  std::function<std::optional<std::string>(const std::string& folder, const std::string& name)>
      chooseBhavcopy;

  QDateEdit* DTPicker1 = nullptr;
  QComboBox* comExpirySheet = nullptr;
  QListWidget* lstSheets = nullptr;
  QLineEdit* txtBhavcopyPath = nullptr;
  QCheckBox* chkFutures = nullptr;
  QCheckBox* chkOptions = nullptr;
  QCheckBox* chkEquity = nullptr;
  QPushButton* cmdSquareOff = nullptr;
  QPushButton* cmdExit = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  std::string pickerSortKey() const;
  std::string proposedFileName() const;
  std::string outputsFolder() const;

  ShellContext& ctx_;
};

}  // namespace quillon
