// The administration windows through their real widgets: the charge-rate and settings editors,
// the workstation lock, the symbol master, the column profiles, About and the shortcut list.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <set>

#include "frmabout.h"
#include "frmcharges.h"
#include "frmcolumnprofile.h"
#include "frmlockworkstation.h"
#include "frmscriptmaster.h"
#include "frmsettings.h"
#include "frmshortcuts.h"
#include "gridhelpers.h"
#include "qtappport.h"
#include "settings.h"
#include "testdb.h"
#include "userpasswords.h"
#include "xlsxreader.h"

namespace quillon {
namespace {

// The main window as these windows see it: a real window to own them and to be disabled, and a
// record of what they asked it to load again.
class RecordingMainWindow : public MainWindowPort {
 public:
  void QuitApplication() override {}
  void RefreshSheetList() override {}
  std::string selectedSheet() const override { return {}; }
  void OpenSheetWindow() override {}
  QMdiArea* mdiArea() override { return nullptr; }
  QWidget* mainWidget() override { return &window; }
  SheetWindow* activeSheetWindow() override { return nullptr; }
  void ChangePath() override { calls.push_back("ChangePath"); }
  void ChangeFormat() override { calls.push_back("ChangeFormat"); }
  void CheckOnlineLoad() override { calls.push_back("CheckOnlineLoad"); }
  void CheckOnlinePrice() override { calls.push_back("CheckOnlinePrice"); }

  QWidget window;
  std::vector<std::string> calls;
};

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class AdminWindows : public ::testing::Test {
 protected:
  AdminWindows() {
    ChangeCharges(inst.state);
    main.window.resize(800, 600);
    main.window.show();
  }

  template <typename Window>
  Window* open() {
    auto* w = new Window(ctx, &main.window);
    w->show();
    settle();
    return w;
  }
  template <typename T>
  static T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Saves a picture of the window into the folder QUILLON_SCREENSHOT_DIR names, when it does.
  static void snap(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("QUILLON_SCREENSHOT_DIR")) {
      w->grab().save(QString("%1/%2.png").arg(dir, name));
    }
  }
  static void click(QWidget* w, const char* button) {
    child<QPushButton>(w, button)->click();
    settle();
  }
  double stored(const std::string& column) {
    return inst.db.sql().execAndGet("SELECT " + bracket(column) + " FROM [CHARGES]").getDouble();
  }

  test::TestInstallation inst;
  NoWindowLaunchers launchers;
  RecordingMainWindow main;
  ShellContext ctx{inst.state, launchers, main};
};

TEST_F(AdminWindows, ChargesShowTheRatesInForceAndUpdateBothCopiesOrNeither) {
  frmCharges* w = open<frmCharges>();
  EXPECT_EQ(w->windowTitle(), "Charges");
  EXPECT_EQ(w->txtBase->text(), "100");
  EXPECT_EQ(w->box("TC_F")->text(), "0.002");
  EXPECT_EQ(w->box("IPF_F")->text(), "0.0001");
  EXPECT_EQ(w->box("ST_E_SQUP")->text(), "12.24");
  EXPECT_EQ(w->box("STT_E_CARRYFW")->text(), "0.2");
  EXPECT_EQ(w->box("BROK_O_P")->objectName(), "txtBROK_O_P");
  EXPECT_EQ(w->box("TC_F")->maxLength(), 6);
  EXPECT_EQ(w->txtBase->maxLength(), 8);
  EXPECT_FALSE(w->box("CARRYFW_E_SQUP")->isEnabled());
  EXPECT_FALSE(w->box("CARRYFW_E_CARRYFW")->isEnabled());
  EXPECT_TRUE(w->box("CARRYFW_F")->isEnabled());
  snap(w, "charges");

  // An emptied box: nothing changes anywhere, the failure is logged and shown.
  w->box("SD_O_P")->clear();
  w->box("TC_F")->setText("0.004");
  QTest::keyClick(w->box("TC_F"), Qt::Key_Return);  // Enter in any box runs Update
  settle();
  ASSERT_EQ(inst.app.boxes.size(), 1u);
  EXPECT_EQ(inst.app.boxes[0].text, "Error : Charges Update Unsuccessfull");
  EXPECT_EQ(inst.app.boxes[0].title, "Update Charges");
  EXPECT_NE(inst.logText().find("CHARGESUPDATE"), std::string::npos);
  EXPECT_DOUBLE_EQ(inst.state.rates.varChgTC_F, 0.00002);
  EXPECT_DOUBLE_EQ(stored("TC_F"), 0.00002);

  // Defaults then Update with a changed futures rate: the fraction in both copies.
  click(w, "cmdDefaults");
  EXPECT_EQ(w->box("SD_O_P")->text(), "0.002");
  w->box("TC_F")->setText("0.004");
  click(w, "cmdUpdate");
  EXPECT_EQ(inst.app.boxes.back().text, "Charges Updated Successfully");
  EXPECT_DOUBLE_EQ(inst.state.rates.varChgTC_F, 0.00004);
  EXPECT_DOUBLE_EQ(stored("TC_F"), 0.00004);

  // Exit drops unstored edits and what nothing stores; opening again shows the rates in force.
  w->box("TC_F")->setText("9");
  w->txtInterestSPAN->setText("15");
  click(w, "cmdExit");
  EXPECT_DOUBLE_EQ(inst.state.rates.varChgTC_F, 0.00004);
  frmCharges* again = open<frmCharges>();
  EXPECT_EQ(again->box("TC_F")->text(), "0.004");
  EXPECT_EQ(again->txtInterestSPAN->text(), "12");
  EXPECT_EQ(again->txtInterestSTOCK->text(), "12");
  again->close();
}

TEST_F(AdminWindows, SettingsStoreTheRowThenReloadInTheirOrder) {
  frmSettings* w = open<frmSettings>();
  EXPECT_EQ(w->txtPath[0]->text().toStdString(), inst.folder.path() + "/Trades/NSED/");
  EXPECT_EQ(w->comOnline[0]->currentText(), "NO");
  EXPECT_EQ(w->comDelay[1]->currentText(), "5");
  EXPECT_FALSE(w->txtPath[2]->isEnabled());
  EXPECT_FALSE(w->txtFormat[3]->isEnabled());
  EXPECT_EQ(w->txtServerIP->maxLength(), 15);
  snap(w, "settings");

  // A double-click on an NSE path box puts the chosen folder there; Cancel keeps the text.
  std::optional<std::string> chosen = "/srv/terminal/trades";
  w->chooseFolder = [&](const std::string&) { return chosen; };
  QTest::mouseDClick(w->txtPath[1], Qt::LeftButton);
  EXPECT_EQ(w->txtPath[1]->text(), "/srv/terminal/trades");
  chosen.reset();
  QTest::mouseDClick(w->txtPath[1], Qt::LeftButton);
  EXPECT_EQ(w->txtPath[1]->text(), "/srv/terminal/trades");

  click(w, "cmdDefaults");
  EXPECT_EQ(w->comOnline[1]->currentText(), "YES");
  EXPECT_EQ(w->comDelay[0]->currentText(), "1");
  EXPECT_EQ(w->txtPath[3]->text().toStdString(), inst.folder.path() + "/Trades/BSEE/");
  w->txtFormat[0]->setText("ddmmyy");
  click(w, "cmdUpdate");
  EXPECT_EQ(inst.app.boxTexts(), std::vector<std::string>{"Settings Updated Successfully"});
  EXPECT_EQ(main.calls, (std::vector<std::string>{"ChangePath", "ChangeFormat", "CheckOnlineLoad",
                                                  "CheckOnlinePrice"}));
  EXPECT_EQ(inst.db.sql().execAndGet("SELECT [NSEDFORMAT] FROM [SETTINGS]").getString(), "ddmmyy");
  EXPECT_EQ(inst.db.sql().execAndGet("SELECT [LOADONLINETRADE] FROM [SETTINGS]").getString(),
            "YES");

  // A statement the database refuses is logged and shown; nothing is reloaded.
  main.calls.clear();
  inst.db.exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON [SETTINGS] BEGIN SELECT RAISE(ABORT, 'no'); END");
  click(w, "cmdUpdate");
  EXPECT_EQ(inst.app.boxTexts().back(), "Error : Settings Update Unsuccessfull");
  EXPECT_TRUE(main.calls.empty());
  EXPECT_TRUE(w->isVisible());

  // Closing the editor makes a disabled main window usable again.
  main.window.setEnabled(false);
  w->close();
  settle();
  EXPECT_TRUE(main.window.isEnabled());
}

TEST_F(AdminWindows, TheLockTakesAllInputUntilTheRightPassword) {
  ASSERT_TRUE(UserPasswords(inst.db).CreateFirstUser("trader", "Nse#07"));
  inst.state.userName = "trader";
  // A window of the program beside the main window, with a box that counts what reaches it.
  QWidget other;
  auto* box = new QLineEdit(&other);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

  frmLockWorkstation* lock = open<frmLockWorkstation>();
  EXPECT_TRUE(lock->txtPassword->text().isEmpty());
  EXPECT_FALSE(main.window.isEnabled());
  EXPECT_TRUE(inst.state.workstationLocked);
  EXPECT_EQ(lock->txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(lock->txtPassword->maxLength(), 10);
  snap(lock, "lock");

  // Keys and clicks on another window do nothing while the lock shows.
  QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, box->geometry().center());
  for (char c : std::string("abc")) QTest::keyClick(other.windowHandle(), c);
  settle();
  EXPECT_TRUE(box->text().isEmpty());

  // The settings editor closing does not release the lock; nor do Esc or a close request.
  frmSettings* settings = open<frmSettings>();
  settings->close();
  settle();
  EXPECT_FALSE(main.window.isEnabled());
  QTest::keyClick(lock, Qt::Key_Escape);
  EXPECT_FALSE(lock->close());
  EXPECT_TRUE(lock->isVisible());

  // A wrong password (passwords compare exactly) keeps the lock.
  lock->txtPassword->setText("nse#07");
  lock->cmdOK->click();
  settle();
  ASSERT_EQ(inst.app.boxes.size(), 1u);
  EXPECT_EQ(inst.app.boxes[0].text, "Invalid User/Password, try again!");
  EXPECT_EQ(inst.app.boxes[0].title, "Login Failed!");
  EXPECT_TRUE(lock->isVisible());
  EXPECT_EQ(lock->txtPassword->selectedText(), "nse#07");

  // The right one, with blanks around it, releases it.
  QPointer<frmLockWorkstation> gone(lock);
  lock->txtPassword->setText(" Nse#07 ");
  QTest::keyClick(lock->txtPassword, Qt::Key_Return);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
  EXPECT_TRUE(main.window.isEnabled());
  EXPECT_FALSE(inst.state.workstationLocked);
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  for (char c : std::string("abc")) QTest::keyClick(other.windowHandle(), c);
  settle();
  EXPECT_EQ(box->text(), "abc");
}

TEST_F(AdminWindows, ScriptMasterPicksRowsRefusesBadNumbersAndPrintsTheList) {
  frmScriptMaster* w = open<frmScriptMaster>();
  FlexGrid* grid = w->MSHFlexGrid1;
  ASSERT_EQ(grid->Rows(), 21);  // the heading and the 20 symbols of a new installation
  EXPECT_EQ(w->Text1->count(), 20);
  EXPECT_EQ(grid->TextMatrix(0, 1), "LotSize");
  // The current row fills the boxes.
  int reliance = -1;
  for (int r = 1; r < grid->Rows(); ++r) {
    if (grid->TextMatrix(r, 0) == "RELIANCE") reliance = r;
  }
  ASSERT_GT(reliance, 0);
  grid->setCurrentCell(reliance, 0);
  settle();
  EXPECT_EQ(w->Text1->currentText(), "RELIANCE");
  EXPECT_EQ(w->numberBoxes[0]->text(), "500");
  EXPECT_EQ(w->numberBoxes[1]->text(), "3.5");
  snap(w, "scriptmaster");

  // A text that is no number gets the message and the grid's value back.
  w->numberBoxes[0]->setText("5x");
  EXPECT_EQ(inst.app.boxTexts(), std::vector<std::string>{"Input Numeric Value >= 0 Only"});
  EXPECT_EQ(w->numberBoxes[0]->text(), "500");

  // Update through the window: asked, stored, and the list reloaded.
  w->numberBoxes[0]->setText("250");
  inst.app.boxes.clear();
  click(w, "cmdUpdate1");
  EXPECT_EQ(inst.app.boxTexts(),
            std::vector<std::string>{"Sure To Update Symbol : [ RELIANCE ] ?"});
  EXPECT_EQ(inst.db.sql()
                .execAndGet("SELECT [LotSize] FROM [ScriptMaster] WHERE [Symbol] = 'RELIANCE'")
                .getDouble(),
            250);
  EXPECT_EQ(grid->TextMatrix(reliance, 1), "250");

  // Print: the page holds every symbol with its numbers.
  QPrinter* used = nullptr;
  w->choosePrinter = [&](QPrinter& p) {
    used = &p;
    return false;  // the user cancels the print dialog
  };
  click(w, "cmdPrint");
  EXPECT_NE(used, nullptr);
  QTextDocument page;
  w->fillDocument(page);
  const QString text = page.toPlainText();
  EXPECT_TRUE(text.contains("Script Master"));
  EXPECT_TRUE(text.contains("RELIANCE"));
  EXPECT_TRUE(text.contains("250"));
  EXPECT_TRUE(text.contains("15/01/2007"));

  // Export: the proposed name in Outputs/, and a workbook a real reader opens.
  std::string proposed;
  const std::string file = inst.folder.file("symbols.xlsx");
  w->chooseExportFile = [&](const std::string& p) -> std::optional<std::string> {
    proposed = p;
    return file;
  };
  click(w, "cmdExport");
  EXPECT_EQ(proposed, inst.folder.path() + "/Outputs/ScriptMaster_15012007.xlsx");
  const test::WorkbookContents book = test::readWorkbook(file);
  ASSERT_TRUE(book.opened);
  EXPECT_EQ(book.text.at("A1"), "Script Master : 15/01/2007");
  EXPECT_TRUE(book.bold.count("B3"));
  EXPECT_EQ(book.text.at("B3"), "LotSize");
  EXPECT_EQ(book.text.at("A4"), "AXISBANK");
  EXPECT_EQ(book.text.at("A23"), "TCS");
  bool relianceAt250 = false;
  for (int r = 4; r <= 23; ++r) {
    const std::string row = std::to_string(r);
    if (book.text.at("A" + row) == "RELIANCE") relianceAt250 = book.text.at("B" + row) == "250";
  }
  EXPECT_TRUE(relianceAt250);
  // A folder that cannot take the file: its reason is shown and nothing is left there.
  w->chooseExportFile = [&](const std::string&) -> std::optional<std::string> {
    return inst.folder.path() + "/missing/symbols.xlsx";
  };
  inst.app.boxes.clear();
  click(w, "cmdExport");
  ASSERT_EQ(inst.app.boxes.size(), 1u);
  EXPECT_EQ(inst.app.boxes[0].text.rfind("Error : ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(inst.folder.path() + "/missing"));
  w->close();
}

// A bad entry typed into a number box, each message shown as a real box (which takes the focus
// from the box, as on the desktop) and answered: one message per bad entry, whether the change
// check or the check on leaving the box finds it.
TEST_F(AdminWindows, ScriptMasterSaysOnceWhatIsWrongWithANumberBox) {
  frmScriptMaster* w = open<frmScriptMaster>();
  w->activateWindow();
  settle();
  QtAppPort desktop(w);
  inst.app.onMsgBox = [&] {
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        QTest::keyClick(box, Qt::Key_Return);
      }
    });
    desktop.MsgBox(inst.app.boxes.back().text);
  };
  w->MSHFlexGrid1->setCurrentCell(1, 0);
  settle();
  QLineEdit* lot = w->numberBoxes[0];
  const QString stored = lot->text();
  struct Case {
    const char* typed;
    bool leave;  // Tab out of the box after typing
  };
  // "x": the change check; every step of "9999999999" is a number, so only leaving the box finds
  // that it does not fit.
  for (const Case& c : {Case{"x", false}, Case{"9999999999", true}}) {
    SCOPED_TRACE(c.typed);
    lot->setFocus();
    settle();
    ASSERT_TRUE(lot->hasFocus());
    lot->selectAll();
    inst.app.boxes.clear();
    QTest::keyClicks(lot, c.typed);
    if (c.leave) QTest::keyClick(lot, Qt::Key_Tab);
    settle();
    EXPECT_EQ(inst.app.boxTexts(), std::vector<std::string>{"Input Numeric Value >= 0 Only"});
    EXPECT_EQ(lot->text(), stored);
    EXPECT_TRUE(lot->hasFocus());
  }
  inst.app.onMsgBox = nullptr;
  w->close();
}

TEST_F(AdminWindows, ColumnProfilesShowTheirEmptyStateAndSaveTheMarkedSelection) {
  frmColumnProfile* empty = open<frmColumnProfile>();
  EXPECT_EQ(empty->List1->count(), 22);
  EXPECT_EQ(empty->List2->count(), 0);
  EXPECT_EQ(empty->comColProfile->currentText(), "Combo1");
  empty->close();
  settle();

  inst.db.exec(
      "INSERT INTO [ColProfiles] VALUES ('NetPosition', 'CODE' || char(9) || 'Sheet' || char(9) || "
      "'Strike', 'Sheet')");
  frmColumnProfile* w = open<frmColumnProfile>();
  EXPECT_EQ(w->comColProfile->currentText(), "NetPosition");
  ASSERT_EQ(w->List1->count(), 3);
  ASSERT_EQ(w->List2->count(), 1);
  EXPECT_TRUE(w->List2->item(0)->isSelected());
  snap(w, "columnprofile");
  // Mark every available column and add them; only what is marked in Selected is saved.
  w->chkAll1->click();
  click(w, "cmdAdd");
  ASSERT_EQ(w->List2->count(), 3);
  EXPECT_EQ(w->List2->item(2)->text(), "Strike");
  w->chkAll2->click();
  w->List2->item(0)->setSelected(false);
  click(w, "cmdSave");
  EXPECT_EQ(inst.db.sql()
                .execAndGet("SELECT [Selected] FROM [ColProfiles] WHERE [Object] = 'NetPosition'")
                .getString(),
            "CODE,Strike");
  // CODE stays when removed.
  w->chkAll2->click();
  click(w, "cmdRemove");
  EXPECT_EQ(inst.app.boxTexts(), std::vector<std::string>{"Can't Remove : CODE"});
  ASSERT_EQ(w->List2->count(), 1);
  EXPECT_EQ(w->List2->item(0)->text(), "CODE");
  w->close();
}

// The shortcut list warns of nothing as it is built and shown, and each meaning starts at one
// TAB stop: the first ink right of the widest key ("Ctl+Tab") is at the same place in every line.
TEST_F(AdminWindows, TheShortcutListLinesUpItsMeaningsWithoutAWarning) {
  static std::vector<std::string> warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings.push_back(text.toStdString());
      });
  frmShortCuts* keys = open<frmShortCuts>();
  QImage picture = keys->List1->viewport()->grab().toImage();
  qInstallMessageHandler(previous);
  for (const std::string& w : warnings) {
    EXPECT_EQ(w.find("Unknown property"), std::string::npos) << w;
  }

  const QColor paper = keys->List1->viewport()->palette().color(QPalette::Base);
  const qreal scale = picture.devicePixelRatio();
  const int from = static_cast<int>(
      (QFontMetrics(keys->List1->font()).horizontalAdvance("Ctl+Tab") + 4) * scale);
  std::set<int> starts;
  int rows = 0;
  for (int r = 0; r < keys->List1->count(); ++r) {
    if (keys->List1->item(r)->text().isEmpty()) continue;
    const QRect row = keys->List1->visualItemRect(keys->List1->item(r));
    if (row.bottom() * scale >= picture.height()) break;  // below the visible part
    ++rows;
    int start = -1;
    for (int x = from; x < picture.width() && start < 0; ++x) {
      for (int y = static_cast<int>(row.top() * scale); y < row.bottom() * scale; ++y) {
        if (qGray(picture.pixel(x, y)) < qGray(paper.rgb()) - 80) {
          start = x;
          break;
        }
      }
    }
    starts.insert(start);
  }
  EXPECT_GT(rows, 15);
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_GT(*starts.begin(), from);
  keys->close();
}

TEST_F(AdminWindows, AboutAndShortcutsShowTheirTexts) {
  frmAbout* about = open<frmAbout>();
  EXPECT_EQ(about->windowTitle(), "About QUILLON2007");
  EXPECT_EQ(about->lblTitle->text(), "QUILLON2007");
  EXPECT_EQ(about->lblVersion->text(), "Version 1.0.0");
  EXPECT_EQ(about->lblCompany->text(), "Tarnwell");
  snap(about, "about");
  const QPointer<frmAbout> aboutLeft(about);
  QTest::keyClick(about, Qt::Key_Escape);
  settle();
  EXPECT_TRUE(aboutLeft.isNull() || !aboutLeft->isVisible());

  frmShortCuts* keys = open<frmShortCuts>();
  EXPECT_EQ(keys->windowTitle(), "Tarnwell Keyboard ShortCuts");
  ASSERT_EQ(keys->List1->count(), 29);
  snap(keys, "shortcuts");
  EXPECT_EQ(keys->List1->item(3)->text(),
            "Alt+L \t: Load Trade File ( Common for Online/Offline )\t(F8)");
  EXPECT_EQ(keys->List1->item(4)->text(), "Alt+U \t: Unload Trade File \t\t\t\t(F9)");
  EXPECT_EQ(keys->List1->item(16)->text(), "");
  EXPECT_EQ(keys->List1->item(28)->text(), "Ctl+Tab\t: Next Sheet");
  keys->List1->setFocus();
  const QPointer<frmShortCuts> keysLeft(keys);
  QTest::keyClick(keys->List1, Qt::Key_Escape);  // also while the list has the focus
  settle();
  EXPECT_TRUE(keysLeft.isNull() || !keysLeft->isVisible());
}

}  // namespace
}  // namespace quillon
