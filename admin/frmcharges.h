#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "chargeseditor.h"
#include "shellcontext.h"

class QLineEdit;
class QPushButton;

namespace quillon {

// "Charges": the charge rates of the five classes with their divisor BASE, as posting uses them
// now. Update stores them in CHARGES and puts them into the rates posting reads, both or neither.
class frmCharges : public QDialog {
  Q_OBJECT

 public:
  explicit frmCharges(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmCharges() override;

  void cmdDefaults_Click();
  void cmdUpdate_Click();

  // The rate box of a CHARGES column ("TC_F" -> txtTC_F).
  QLineEdit* box(const std::string& column) const { return boxes_.at(column); }
  QLineEdit* txtBase = nullptr;
  QLineEdit* txtInterestSPAN = nullptr;
  QLineEdit* txtInterestSTOCK = nullptr;

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void showBoxes(const ChargeBoxes& boxes);

  ShellContext& ctx_;
  std::map<std::string, QLineEdit*> boxes_;
};

}  // namespace quillon
