#pragma once

#include <QDialog>

#include "columnprofiles.h"
#include "shellcontext.h"

class QCheckBox;
class QComboBox;
class QListWidget;

namespace quillon {

// "Column Profile": for each profiled grid, the columns it can show and those chosen, in order.
class frmColumnProfile : public QDialog {
  Q_OBJECT

 public:
  explicit frmColumnProfile(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmColumnProfile() override;

  void RefreshColProfiles();
  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdUp_Click();
  void cmdDown_Click();
  void cmdSave_Click();

  QComboBox* comColProfile = nullptr;
  QListWidget* List1 = nullptr;
  QListWidget* List2 = nullptr;
  QCheckBox* chkAll1 = nullptr;
  QCheckBox* chkNone1 = nullptr;
  QCheckBox* chkAll2 = nullptr;
  QCheckBox* chkNone2 = nullptr;

 private:
  void Form_Load();
  // The lists' marks and current item as the user left them, into the model, and back.
  void takeMarks();
  void showLists();
  void move(int direction);

  ShellContext& ctx_;
  ColumnProfileLists lists_;
};

}  // namespace quillon
