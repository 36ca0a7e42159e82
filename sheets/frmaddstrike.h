#pragma once

#include <QDialog>
#include <string>

#include "shellcontext.h"
#include "strikeaddition.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillon {

// "Add Strike": extends the ladder of the active sheet window's sheet by a number of strikes, a
// price step apart, above its highest strike or below its lowest. The sheet chosen in the list
// shows its bounds; the active sheet's bound must be the one shown.
class frmAddStrike : public QDialog {
  Q_OBJECT

 public:
  explicit frmAddStrike(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmAddStrike() override;

  void FillListBox();
  void cmdAdd1_Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();
  // Shows the bounds and the step of the sheet named in the list; `fromList` also takes its
  // count of strikes above the middle.
  void sheetChosen(bool fromList);
  std::string activeKey();

  ShellContext& ctx_;
  QComboBox* comSheet_ = nullptr;
  QLabel* lblAbove_ = nullptr;
  QLabel* lblBelow_ = nullptr;
  QLineEdit* txtStrikes_ = nullptr;
  QLineEdit* txtPriceDiff_ = nullptr;
  QRadioButton* optAbove_ = nullptr;
  QRadioButton* optBelow_ = nullptr;
  QPushButton* cmdAdd1_ = nullptr;
  QPushButton* cmdCancel1_ = nullptr;
};

}  // namespace quillon
