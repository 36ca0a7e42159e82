#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "shellcontext.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quillon {

// "Aggregate": the stored totals of the sheets of one symbol added up (net Greeks, futures and
// equity units, balance, expenses, SPAN margin, exposure). Choosing a symbol lists its sheets, all
// selected, and sums them; Process sums the selected ones only.
class frmAggregate : public QDialog {
  Q_OBJECT

 public:
  explicit frmAggregate(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmAggregate() override;

  void cmdProcess_Click();
  // The sum box of a column's caption ("txtDN", "txtD", ... "txtExposure").
  QLineEdit* box(const char* name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();
  // The steps of choosing a symbol, logged under `tag` when they fail.
  void symbolChosen(const char* tag);

  ShellContext& ctx_;
  QComboBox* comSymbol_ = nullptr;
  QPushButton* cmdProcess_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  QListWidget* lstSheets_ = nullptr;
  std::map<std::string, QLineEdit*> boxes_;
};

}  // namespace quillon
