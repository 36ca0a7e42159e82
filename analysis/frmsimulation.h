#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "shellcontext.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quillon {

class FlexGrid;

// "Simulation": the profit or loss and the Greeks of one sheet, or of the sheets of one symbol,
// at a ladder of market levels, today and at expiry. Picking a sheet fills the boxes from it and
// runs at once; OK checks the boxes and runs with them. The grid shows the chosen column set,
// coloured by sign.
class frmSimulation : public QDialog {
  Q_OBJECT

 public:
  explicit frmSimulation(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmSimulation() override;

  void FillListBox();
  void RefreshFlexGrid();
  void ColorSimulateMin();
  void cmdOK_Click();
  FlexGrid* grid() const { return MSHFlexGrid1_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();
  // The entry of comSheet was picked, typed or selected by the window.
  void comSheet_Click();
  // Selects an entry of comSheet and runs the selection's steps.
  void selectEntry(int index);
  // FillSimMin or FillSimMinBySymbol with the boxes as whole numbers; false when a box holds no
  // usable number.
  bool Run();

  ShellContext& ctx_;
  QComboBox* comSheet_ = nullptr;
  QLineEdit* txtMiddle_ = nullptr;
  QLineEdit* txtUp_ = nullptr;
  QLineEdit* txtDown_ = nullptr;
  QLineEdit* txtPriceDiff_ = nullptr;
  QComboBox* comChart_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  QRadioButton* optSheetWise_ = nullptr;
  QRadioButton* optSymbolWise_ = nullptr;
  FlexGrid* MSHFlexGrid1_ = nullptr;
};

}  // namespace quillon
