#pragma once

#include <QDialog>
#include <string>

#include "sheetcreation.h"
#include "shellcontext.h"

class QCalendarWidget;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace quillon {

// "Create New Sheet": a symbol and an expiry month, the expiry date (the last Thursday of the
// month by default), the ladder around a middle level and the interest rate. OK writes the sheet
// and its strikes into the saved tables and the working copies at once, lists it and opens its
// window; the window stays open for the next sheet.
class frmNew : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kFirstYear = 2004;
  // How many years after the current one the year list offers.
  static constexpr int kYearsAhead = 5;

  explicit frmNew(ShellContext& ctx, QWidget* parent = nullptr);
  ~frmNew() override;

  void cmdOK_Click();
  // Moves the calendar to the last Thursday of the month it shows.
  void LastThursday();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Form_Load();
  void comSymbol_Change();
  void comSymbol_Click();
  void comMonth_Click();
  void comYear_Click();
  void calCalendar_Click();
  void txtDate_Change();
  void nameAndKey();
  void interestRate();
  // Sets the calendar to the first day of `month` in `year`, then to the month's expiry, and
  // copies it into the date picker.
  void expiryFrom(int year, int month);
  QWidget* boxOf(NewSheetField field);

  ShellContext& ctx_;
  QComboBox* comSymbol_ = nullptr;
  QComboBox* comMonth_ = nullptr;
  QComboBox* comYear_ = nullptr;
  QLineEdit* txtSymbol_ = nullptr;
  QDateEdit* txtDate_ = nullptr;
  QCalendarWidget* calCalendar_ = nullptr;
  QLineEdit* txtName_ = nullptr;
  QLineEdit* txtMiddle_ = nullptr;
  QLineEdit* txtUp_ = nullptr;
  QLineEdit* txtDown_ = nullptr;
  QLineEdit* txtPriceDiff_ = nullptr;
  QLineEdit* txtIntRate_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  bool settingCalendar_ = false;
};

}  // namespace quillon
