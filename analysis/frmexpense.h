#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "shellcontext.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillon {

class FlexGrid;

// "Expenses": the charges of one sheet, of a symbol's sheets or of all sheets, per expiry month
// and class (futures, equity, options) in a block of boxes with row and column totals, and per
// trade date and charge kind in a grid. Choosing an entry sets the three month ends from its
// expiry and computes; OK computes again with the pickers as they stand.
class frmExpense : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kAll = "---ALL---";

  explicit frmExpense(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmExpense() override;

  void FillListBox();
  void RefreshFlexGrid();
  void cmdOK_Click();
  // The box of the block at a row (0 futures, 1 equity, 2 options, 3 total) and a column (0 to 2
  // the months, 3 the row's total).
  QLineEdit* blockBox(int row, int column) const { return block_[row][column]; }
  FlexGrid* grid() const { return MSHFlexGrid1_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();
  void comSheet_Click();
  void selectEntry(int index);

  ShellContext& ctx_;
  QComboBox* comSheet_ = nullptr;
  QLabel* lblExpiry_ = nullptr;
  QRadioButton* optSheetWise_ = nullptr;
  QRadioButton* optSymbolWise_ = nullptr;
  std::array<QCheckBox*, 3> chkMonth_{};
  std::array<QDateEdit*, 3> DTPickerMonth_{};
  std::array<std::array<QLineEdit*, 4>, 4> block_{};
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  FlexGrid* MSHFlexGrid1_ = nullptr;
};

}  // namespace quillon
