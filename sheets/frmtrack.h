#pragma once

#include <QDialog>
#include <string>

#include "shellcontext.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTableView;

namespace quillon {

class TrackGridModel;
struct TrackChoices;

// "Trade Track": the trades of one sheet, newest first, narrowed by instrument, trade date,
// strike and kind of trade; how many were found; the list to the clipboard; and Delete, which
// reverses and removes the selected trade or every listed one.
class frmTrack : public QDialog {
  Q_OBJECT

 public:
  explicit frmTrack(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmTrack() override;

  void cmdOK_Click();
  void cmdDelete_Click();
  void mnuCopy_Click();

  TrackGridModel& model() { return *model_; }
  TrackChoices choices() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();
  void viewChosen();
  void selectChosen();
  void strikeChosen();

  ShellContext& ctx_;
  QComboBox* comView_ = nullptr;
  QComboBox* comSheet_ = nullptr;
  QComboBox* comSelect_ = nullptr;
  QComboBox* comDated_ = nullptr;
  QDateEdit* txtDate_ = nullptr;
  QComboBox* comStrike_ = nullptr;
  QLineEdit* txtStrike_ = nullptr;
  QComboBox* comTrade_ = nullptr;
  QTableView* FlexGridTrack_ = nullptr;
  TrackGridModel* model_ = nullptr;
  QLabel* lblCount_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdDelete_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  QMenu* mnuHidden_ = nullptr;
  QAction* mnuCopy_ = nullptr;
};

}  // namespace quillon
