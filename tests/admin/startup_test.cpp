// The way into the program on the offscreen platform: the disclaimer, the login with its first
// user and its changes, and the hand-over to the main window.
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frmlogin.h"
#include "frmsplash.h"
#include "startuproad.h"
#include "testdb.h"
#include "userpasswords.h"

namespace quillon {
namespace {

// Works on the window's own focus widget, which Qt keeps even when the window is not active, and
// falls back to the window itself. A key the widget does not accept goes on to its parents, so
// Return or Esc pressed in a box reaches the dialog. Press and release go to the same target, even
// when the press moves the focus or hides the window, so the target must survive the press.
void press(QWidget* window, int key) {
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &up);
}

// Types into the box as a user would: selects all first (the box does so on focus).
void type(QLineEdit* box, const QString& text) {
  box->setFocus();
  box->selectAll();
  // An empty text would send no key events and leave the old text standing, so the selection is
  // deleted instead.
  if (text.isEmpty()) {
    box->del();
    return;
  }
  // The line edit inserts the text the event carries, so the key code can stay 0. The first
  // character replaces the selection and the others follow at the cursor. The events go straight
  // to the box, so this also works on a hidden box or an inactive window.
  for (QChar c : text) {
    QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &down);
  }
}

// Searches by length, so the zero bytes of a database file do not end the search early. The needle
// must not be empty, since an empty one is found in any text.
bool containsBytes(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() : installation(Installation::inFolder(inst.folder.path())) {}

  // Writes the row directly, with the hash in place of the password. Tests call it before the
  // login opens, because the login starts in FirstUser mode when the table is empty and in Login
  // mode when it has a user.
  void addUser(const std::string& user, const std::string& password) {
    SQLite::Statement ins(inst.db.sql(), "INSERT INTO [UserPassword] VALUES (?, ?)");
    ins.bind(1, user);
    ins.bind(2, UserPasswords::Hash(password));
    ins.exec();
  }

  // The road with a main window that only records who logged in.
  std::unique_ptr<StartupRoad> makeRoad() {
    // The callback reads mainWindowStarts when it is called, so a test can decide how the
    // hand-over ends. It holds a pointer to the fixture, so the road must not outlive the test.
    auto road = std::make_unique<StartupRoad>(installation, inst.app, inst.log,
                                              [this](const std::string& user) {
                                                mainWindowFor.push_back(user);
                                                return mainWindowStarts;
                                              });
    // Collecting the codes in a list lets a test see how often the road finished as well as with
    // what: a list of exactly one 0 means one normal end.
    QObject::connect(road.get(), &StartupRoad::finished,
                     [this](int code) { exitCodes.push_back(code); });
    return road;
  }

  // Agrees to the terms and returns the login that opened.
  frmLogin* agree(StartupRoad& road) {
    // The disclaimer opens on "Don't Agree", so the click on Option1 has to come before Return.
    // The checks are EXPECTs because ASSERT cannot be used in a function that returns a value; a
    // null login therefore goes back to the caller.
    road.start();
    frmSplash* splash = road.splash();
    EXPECT_TRUE(splash->isVisible());
    splash->Option1->click();
    press(splash, Qt::Key_Return);
    EXPECT_TRUE(inst.app.boxes.empty());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_NE(road.login(), nullptr);
    return road.login();
  }

  // Reads the raw database file, its journal and the log. A plain password is thus also found
  // where no query would show it, such as in freed pages or a journal left behind.
  std::string storedBytes() const {
    return test::readFile(installation.databasePath) +
           test::readFile(installation.databasePath + "-journal") + inst.logText();
  }

  // Has to stand before installation, whose initializer uses this folder; members are built in the
  // order they are declared.
  test::TestInstallation inst;
  Installation installation;
  std::vector<std::string> mainWindowFor;
  std::vector<int> exitCodes;
  bool mainWindowStarts = true;
};

TEST_F(StartupTest, TheDisclaimerShowsItsTextsAndOpensOnDontAgree) {
  frmSplash splash(inst.app);
  EXPECT_EQ(splash.windowTitle(), "Tarnwell : Loading");
  EXPECT_EQ(splash.lblTitle->text(), "QUILLON2007");
  EXPECT_EQ(splash.lblVersion->text(), "Version 1.0.0");
  EXPECT_EQ(splash.lblCompany->text(), "Tarnwell");
  EXPECT_EQ(splash.Label1->text(),
            "Declaimer : Read Carefully ( Click OK to Proceed , Exit to Exit )");
  EXPECT_EQ(splash.Text1->toPlainText().toStdString(),
            "You are using this Software at Your Own risk.\n"
            "Tarnwell and its Developer will not be Responsible for Any Damage to your \n"
            "Data,Softwares,Hardware and/or any Financial Loss in any cases.\n"
            "By clicking OK you abide to this Declaimer. click Exit to Exit.\n");
  EXPECT_TRUE(splash.Text1->isReadOnly());
  EXPECT_TRUE(splash.Option2->isChecked());
  EXPECT_FALSE(splash.Option1->isChecked());
  EXPECT_EQ(splash.Option1->text(), "I &Agree to Above Terms");
  EXPECT_EQ(splash.Option2->text(), "I &Don't Agree to Above Terms");
  // The default button takes Return. With Option2 checked at the start, pressing Enter at once
  // therefore declines the terms.
  EXPECT_TRUE(splash.Command1->isDefault());

  // Three different numbers show that each lands in its own place, which the default "1.0.0" could
  // not show for the last two.
  frmSplash other(inst.app, ProgramVersion{"X", 2, 3, 4, "Y"});
  EXPECT_EQ(other.lblVersion->text(), "Version 2.3.4");
}

TEST_F(StartupTest, EveryWayOutOfTheDisclaimerSaysFarewell) {
  const std::vector<std::pair<const char*, std::function<void(frmSplash&)>>> ways = {
      {"Enter at once", [](frmSplash& s) { press(&s, Qt::Key_Return); }},
      {"Esc after agreeing",
       [](frmSplash& s) {
         s.Option1->click();
         press(&s, Qt::Key_Escape);
       }},
      {"Exit after agreeing",
       [](frmSplash& s) {
         s.Option1->click();
         s.Command2->click();
       }},
      {"OK after changing back",
       [](frmSplash& s) {
         // The two options exclude each other, so this click unchecks Option1. OK must go by the
         // choice at the moment it is pressed, not by an earlier agreement.
         s.Option1->click();
         s.Option2->click();
         s.Command1->click();
       }},
  };
  for (const auto& [name, way] : ways) {
    // The records belong to the fixture and outlast one pass of the loop. Without clearing them,
    // the second way would see the box and exit code of the first.
    inst.app.boxes.clear();
    exitCodes.clear();
    auto road = makeRoad();
    road->start();
    way(*road->splash());
    // An ASSERT, because the lines below read boxes[0], which must exist.
    ASSERT_EQ(inst.app.boxTexts(), std::vector<std::string>{"Thank you For choosing Tarnwell"})
        << name;
    EXPECT_EQ(inst.app.boxes[0].title, "") << name;
    EXPECT_EQ(inst.app.boxes[0].buttons, MsgButtons::OK) << name;
    EXPECT_EQ(exitCodes, std::vector<int>{0}) << name;
    EXPECT_EQ(road->login(), nullptr) << name;
  }
  EXPECT_TRUE(mainWindowFor.empty());
}

TEST_F(StartupTest, ANewInstallationCreatesItsFirstUserAndGoesOn) {
  auto road = makeRoad();
  frmLogin* login = agree(*road);
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->windowTitle(), "Login");
  EXPECT_EQ(login->mode(), frmLogin::Mode::FirstUser);
  EXPECT_TRUE(login->txtConfirmPassword->isVisible());
  EXPECT_FALSE(login->cmdChangePassword->isVisible());
  EXPECT_FALSE(login->cmdChangeUserName->isVisible());

  // Ten characters, the most the password box takes. A longer one would be cut while typing, and
  // the CredentialsGood check with the full text below would fail.
  const std::string password = "Kx9#secret";
  type(login->txtUserName, "trader");
  type(login->txtPassword, "");
  press(login, Qt::Key_Return);
  type(login->txtPassword, QString::fromStdString(password));
  // Differs from the password in the case of the last letter alone, so the two boxes must be
  // compared exactly.
  type(login->txtConfirmPassword, "Kx9#secreT");
  press(login, Qt::Key_Return);
  EXPECT_EQ(inst.app.boxTexts(), (std::vector<std::string>{"Password can not be Empty!",
                                                           "Passwords do not Match, try again!"}));
  EXPECT_TRUE(login->isVisible());
  // Neither refused attempt may leave a row behind; otherwise the next start would no longer offer
  // to create the first user.
  EXPECT_TRUE(UserPasswords(inst.db).empty());

  // Only the confirmation is typed again: the user name and password are still in their boxes
  // after the refusals.
  type(login->txtConfirmPassword, QString::fromStdString(password));
  press(login, Qt::Key_Return);
  EXPECT_EQ(inst.app.boxTexts().back(), "User Successfully Created");
  EXPECT_EQ(mainWindowFor, std::vector<std::string>{"trader"});
  // With the main window up the road must not report an end, since a code here would mean that the
  // program finishes.
  EXPECT_TRUE(exitCodes.empty());

  UserPasswords users(inst.db);
  EXPECT_TRUE(users.CredentialsGood("trader", password));
  EXPECT_FALSE(containsBytes(storedBytes(), password));
}

TEST_F(StartupTest, AWrongPasswordIsRefusedAndTheRightOneOpensTheMainWindow) {
  addUser("trader", "right#pw");
  auto road = makeRoad();
  frmLogin* login = agree(*road);
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->mode(), frmLogin::Mode::Login);
  EXPECT_FALSE(login->txtConfirmPassword->isVisible());
  EXPECT_FALSE(login->txtNewPassword->isVisible());
  EXPECT_FALSE(login->txtNewUserName->isVisible());

  // The leading blank is deliberate: the name still matches the stored "trader", yet the main
  // window receives " trader" with its blank.
  type(login->txtUserName, " trader");
  type(login->txtPassword, "wrong#pw");
  press(login, Qt::Key_Return);
  ASSERT_EQ(inst.app.boxTexts(), std::vector<std::string>{"Invalid User/Password, try again!"});
  EXPECT_EQ(inst.app.boxes[0].title, "Login Failed!");
  EXPECT_TRUE(login->isVisible());
  // After a refusal the password box has the focus with its text selected, so the next attempt
  // typed replaces the wrong one.
  EXPECT_EQ(login->focusWidget(), login->txtPassword);
  EXPECT_EQ(login->txtPassword->selectedText(), "wrong#pw");
  EXPECT_TRUE(mainWindowFor.empty());

  type(login->txtPassword, "right#pw");
  press(login, Qt::Key_Return);
  EXPECT_EQ(mainWindowFor, std::vector<std::string>{" trader"});  // as typed
  EXPECT_FALSE(login->isVisible());
  EXPECT_FALSE(containsBytes(inst.logText(), "wrong#pw"));
}

TEST_F(StartupTest, EscAtTheLoginAndAFailedMainWindowEndTheProgram) {
  addUser("trader", "right#pw");
  {
    auto road = makeRoad();
    frmLogin* login = agree(*road);
    press(login, Qt::Key_Escape);
    EXPECT_TRUE(inst.app.boxes.empty());
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_FALSE(login->isVisible());
  }
  // The first road has gone with its block, but its exit code 0 is still in the list and would
  // spoil the comparison below.
  exitCodes.clear();
  // The login itself succeeds here. It is the callback's false that makes the road finish with 1,
  // where leaving with Esc gives 0.
  mainWindowStarts = false;
  auto road = makeRoad();
  frmLogin* login = agree(*road);
  type(login->txtUserName, "trader");
  type(login->txtPassword, "right#pw");
  login->cmdOK->click();
  EXPECT_EQ(exitCodes, std::vector<int>{1});
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedIsReportedAndEndsTheProgram) {
  const std::string blocker = inst.folder.file("not-a-folder");
  // An empty file now stands where the database path needs a folder, so the open fails whatever
  // rights the user running the test has.
  std::fclose(std::fopen(blocker.c_str(), "w"));
  installation.databasePath = blocker + "/Masters/QUILLON2007.db";
  auto road = makeRoad();
  road->start();
  // The steps are done by hand because agree() expects no message box and a login, and this start
  // gives a box and no login.
  road->splash()->Option1->click();
  road->splash()->Command1->click();
  EXPECT_EQ(exitCodes, std::vector<int>{1});
  ASSERT_EQ(inst.app.boxes.size(), 1u);
  // Searching from position 0 backwards tests for a prefix. The reason after it is left open, as
  // its wording comes from elsewhere.
  EXPECT_EQ(inst.app.boxes[0].text.rfind("The database could not be opened : ", 0), 0u);
  EXPECT_NE(inst.logText().find(" in LOGINLOAD"), std::string::npos);
}

class LoginTest : public StartupTest {
 protected:
  // Uses SetUp rather than a constructor because ASSERT_TRUE needs a function returning void. Both
  // users are stored before Load(). The login runs without a StartupRoad, so its loggedIn signal
  // is recorded directly.
  void SetUp() override {
    addUser("trader", "first#pw");
    addUser("dealer", "dealer#pw");
    login = std::make_unique<frmLogin>(installation, inst.app, inst.log);
    ASSERT_TRUE(login->Load());
    login->show();
    QObject::connect(login.get(), &frmLogin::loggedIn,
                     [this](const QString& u) { mainWindowFor.push_back(u.toStdString()); });
  }
  // Calls the handler itself instead of clicking, so a disabled OK button would not hold it back.
  // Use it when the login is in Login mode.
  void tryLogin(const QString& user, const QString& password) {
    type(login->txtUserName, user);
    type(login->txtPassword, password);
    login->cmdOK_Click();
  }
  std::unique_ptr<frmLogin> login;
};

TEST_F(LoginTest, ChangingThePasswordRehashesIt) {
  type(login->txtUserName, "trader");
  type(login->txtPassword, "first#pw");
  // The first click on this button just opens the change mode; the change is tried at the next
  // click, once the new password is typed.
  login->cmdChangePassword->click();
  EXPECT_EQ(login->mode(), frmLogin::Mode::ChangePassword);
  EXPECT_FALSE(login->cmdOK->isEnabled());
  EXPECT_FALSE(login->cmdChangeUserName->isEnabled());
  EXPECT_TRUE(login->txtNewPassword->isVisible());
  press(login.get(), Qt::Key_Return);  // OK is disabled: nothing happens
  EXPECT_TRUE(inst.app.boxes.empty());

  // Three refusals in turn: the new password equals the old one, it consists of blanks and counts
  // as empty, and the old password is wrong. None of them leaves the change mode, so the user can
  // correct the boxes and click again.
  type(login->txtNewPassword, "first#pw");
  login->cmdChangePassword->click();
  type(login->txtNewPassword, "  ");
  login->cmdChangePassword->click();
  type(login->txtPassword, "guess");
  type(login->txtNewPassword, "second#pw");
  login->cmdChangePassword->click();
  EXPECT_EQ(inst.app.boxTexts(),
            (std::vector<std::string>{"Old & New Password are Same!", "Password can not be Empty!",
                                      "Invalid User/Password, try again!"}));
  EXPECT_EQ(login->mode(), frmLogin::Mode::ChangePassword);

  type(login->txtPassword, "first#pw");
  login->cmdChangePassword->click();
  EXPECT_EQ(inst.app.boxTexts().back(), "Password Successfully Changed");
  EXPECT_EQ(login->mode(), frmLogin::Mode::Login);
  EXPECT_FALSE(login->txtNewPassword->isVisible());

  const std::string bytes = storedBytes();
  EXPECT_FALSE(containsBytes(bytes, "first#pw"));
  EXPECT_FALSE(containsBytes(bytes, "second#pw"));

  tryLogin("trader", "first#pw");
  EXPECT_EQ(inst.app.boxTexts().back(), "Invalid User/Password, try again!");
  // User names match without regard to case, and the signal passes on the name as typed. The
  // single entry also shows that the refused attempt before it announced nobody.
  tryLogin("TRADER", "second#pw");
  EXPECT_EQ(mainWindowFor, std::vector<std::string>{"TRADER"});
}

TEST_F(LoginTest, ChangingTheUserNameRefusesANameInUse) {
  type(login->txtUserName, "trader");
  type(login->txtPassword, "first#pw");
  login->cmdChangeUserName->click();
  EXPECT_EQ(login->mode(), frmLogin::Mode::ChangeUserName);
  EXPECT_FALSE(login->cmdChangePassword->isEnabled());
  EXPECT_TRUE(login->txtNewUserName->isVisible());
  EXPECT_EQ(login->txtNewUserName->echoMode(), QLineEdit::Password);

  // A trailing blank does not make a new name, so this counts as the old one. "DEALER" then
  // collides with the stored "dealer", as names in use are compared without regard to case.
  type(login->txtNewUserName, "trader ");
  login->cmdChangeUserName->click();
  type(login->txtNewUserName, "DEALER");
  login->cmdChangeUserName->click();
  EXPECT_EQ(inst.app.boxTexts(), (std::vector<std::string>{"Old & New User Name are Same!",
                                                           "User Name already Exists!"}));
  type(login->txtNewUserName, "boss");
  login->cmdChangeUserName->click();
  EXPECT_EQ(inst.app.boxTexts().back(), "User Name Successfully Changed");
  EXPECT_EQ(login->mode(), frmLogin::Mode::Login);

  tryLogin("trader", "first#pw");
  EXPECT_EQ(inst.app.boxTexts().back(), "Invalid User/Password, try again!");
  // Renaming one user must leave the other's row alone, and the renamed user keeps the old
  // password, as the next login shows.
  EXPECT_TRUE(UserPasswords(inst.db).CredentialsGood("dealer", "dealer#pw"));
  tryLogin("boss", "first#pw");
  EXPECT_EQ(mainWindowFor, std::vector<std::string>{"boss"});
}

// Where the focus goes at each change of mode, the buttons clicked with the mouse (which gives a
// button the focus): what the user types next lands in that box, which holds its text selected;
// every box keeps its text through the changes of mode.
TEST_F(LoginTest, EachChangeOfModePutsTheFocusWhereTheUserTypesNext) {
  // QApplication::focusWidget() gives null unless a window of the program is active, so the checks
  // below depend on this activation being processed first.
  login->activateWindow();
  QCoreApplication::processEvents();
  const auto click = [&](QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  // The focus widget holds its whole text selected; then the user types there.
  const auto focusIsOn = [&](QLineEdit* box) {
    EXPECT_EQ(QApplication::focusWidget(), box)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
    // For an empty box this holds as well, since both texts are empty.
    EXPECT_EQ(box->selectedText(), box->text()) << box->objectName().toStdString();
  };
  // Unlike type(), this neither moves the focus nor selects anything. The text lands right only if
  // the form itself has done both, which is what the test is after.
  const auto typeHere = [&](const QString& text) {
    QTest::keyClicks(QApplication::focusWidget(), text);
  };
  type(login->txtUserName, "trader");
  type(login->txtPassword, "first#pw");
  // A leftover in a box that is still hidden: it must be there, selected, when the box appears,
  // and "boss" must replace it rather than be added to it.
  login->txtNewUserName->setText("old text");

  click(login->cmdChangeUserName);
  focusIsOn(login->txtNewUserName);
  EXPECT_EQ(login->txtNewUserName->text(), "old text");
  typeHere("boss");
  click(login->cmdChangeUserName);
  EXPECT_EQ(inst.app.boxTexts().back(), "User Name Successfully Changed");
  focusIsOn(login->txtUserName);
  // The box still holds the old name after the change, so the user has to type the new one; the
  // selection makes that a plain overwrite.
  EXPECT_EQ(login->txtUserName->text(), "trader");
  typeHere("boss");

  click(login->cmdChangePassword);
  focusIsOn(login->txtNewPassword);
  typeHere("second#pw");
  click(login->cmdChangePassword);
  EXPECT_EQ(inst.app.boxTexts().back(), "Password Successfully Changed");
  focusIsOn(login->txtPassword);
  EXPECT_EQ(login->txtPassword->text(), "first#pw");
  typeHere("second#pw");

  click(login->cmdChangeUserName);
  focusIsOn(login->txtNewUserName);
  EXPECT_EQ(login->txtNewUserName->text(), "boss");
  // Cancelling drops the name change and leads back to the user name box. The boxes now hold
  // "boss" and "second#pw", which the Return below logs in with.
  click(login->cmdCancel);
  EXPECT_EQ(login->mode(), frmLogin::Mode::Login);
  focusIsOn(login->txtUserName);
  EXPECT_EQ(login->txtUserName->text(), "boss");

  // The boxes as typed log in with the new name and password.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(mainWindowFor, std::vector<std::string>{"boss"});
}

TEST_F(LoginTest, CancelLeavesAChangeModeAndBoxesTakeTenCharacters) {
  login->cmdChangeUserName->click();
  // Esc in a change mode goes one step back and keeps the login open, whereas in Login mode it
  // ends the program.
  press(login.get(), Qt::Key_Escape);
  EXPECT_EQ(login->mode(), frmLogin::Mode::Login);
  EXPECT_TRUE(login->isVisible());
  login->cmdChangePassword->click();
  EXPECT_EQ(login->mode(), frmLogin::Mode::ChangePassword);
  EXPECT_FALSE(login->txtNewUserName->isVisible());
  login->cmdCancel->click();
  EXPECT_EQ(login->mode(), frmLogin::Mode::Login);
  EXPECT_TRUE(login->cmdChangeUserName->isEnabled());

  for (QLineEdit* box :
       {login->txtUserName, login->txtPassword, login->txtNewPassword, login->txtNewUserName}) {
    // Twelve characters are typed and ten stay: "k" and "l" are dropped without a message. The two
    // boxes for new values are hidden in this mode but still receive the events.
    type(box, "abcdefghijkl");
    EXPECT_EQ(box->text(), "abcdefghij") << box->objectName().toStdString();
  }
  EXPECT_TRUE(inst.app.boxes.empty());
}

}  // namespace
}  // namespace quillon
