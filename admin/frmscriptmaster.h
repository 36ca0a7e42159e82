#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "scriptmaster.h"
#include "shellcontext.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPrinter;
class QTextDocument;

namespace quillon {

class FlexGrid;

// "Script Master": the symbols with their lot sizes and margin rates, added, changed and deleted
// here. A symbol a sheet uses is not deleted, nor is the table emptied while a sheet exists.
class frmScriptMaster : public QDialog {
  Q_OBJECT

 public:
  explicit frmScriptMaster(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmScriptMaster() override;

  void RefreshClientMaster();
  void cmdAdd1_Click();
  void cmdUpdate1_Click();
  void cmdDelete1_Click();
  void cmdDeleteAll1_Click();
  void cmdPrint_Click();
  void cmdExport_Click();

  // The list as a printed page: a heading with the date and a table of every symbol.
  void fillDocument(QTextDocument& document) const;

  FlexGrid* MSHFlexGrid1 = nullptr;
  QComboBox* Text1 = nullptr;
  std::array<QLineEdit*, 5> numberBoxes{};  // Text2 .. Text6
  QMenu* popup = nullptr;

  // The system's print dialog (tests replace it): true when the user chose to print.
  std::function<bool(QPrinter&)> choosePrinter;
  // The save dialog of Export: the chosen file, or nothing on Cancel.
  std::function<std::optional<std::string>(const std::string& proposed)> chooseExportFile;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void rowPick();
  void symbolPick();
  ScriptBoxes boxes() const;
  // A refused number box gets back the grid's value of its column and the focus.
  void restoreFromGrid(int box);
  void numberEdited(int box);
  void numberLeft(int box);
  // "Input Numeric Value >= 0 Only", once, then the box is restored from the grid.
  void refuse(int box);
  template <typename Command>
  void run(const char* tag, Command command);

  ShellContext& ctx_;
  bool restoring_ = false;
};

}  // namespace quillon
