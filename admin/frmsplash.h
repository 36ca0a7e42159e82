#pragma once

#include <QDialog>
#include <string>

#include "ports.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillon {

// The program's version information as the disclaimer and the About box show it.
struct ProgramVersion {
  std::string title = "QUILLON2007";
  int major = 1;
  int minor = 0;
  int revision = 0;
  std::string company = "Tarnwell";
};

// The start-up disclaimer, the program's first window ("Tarnwell : Loading"). Agreeing and OK
// close it and hand over to the login (agreed); not agreeing and OK, or Exit (Esc), show "Thank
// you For choosing Tarnwell" and end the program (refused). It touches no database and no log.
class frmSplash : public QDialog {
  Q_OBJECT

 public:
  // Text1's text: four lines, each ended by CR LF.
  static const char* const kDisclaimer;

  explicit frmSplash(AppPort& port, ProgramVersion version = {}, QWidget* parent = nullptr);

  // OK (also Enter).
  void Command1_Click();
  // Exit (also Esc).
  void Command2_Click();

  QGroupBox* Frame1;
  QRadioButton* Option1;
  QRadioButton* Option2;
  QLabel* Label1;
  QPlainTextEdit* Text1;
  QLabel* imgLogo;
  QLabel* lblWarning;
  QLabel* lblTitle;
  QLabel* lblVersion;
  QLabel* lblCompany;
  QPushButton* Command1;
  QPushButton* Command2;

 signals:
  // The terms were accepted and this window is closed: the login comes next.
  void agreed();
  // The farewell was shown: the program ends.
  void refused();

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void farewell();

  AppPort& port_;
  bool done_ = false;
};

}  // namespace quillon
