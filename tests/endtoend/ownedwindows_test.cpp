// Every window the program opens over its maximised main window stays above it, and is the active
// window again once one of its own message boxes has been answered: the windows of the window
// table, the report viewer, Auto Square Off, Remote Load and File Path. The message boxes are the
// desktop's own.
//
// On the offscreen platform the test checks what the program asks of the window system (each
// window without a minimise button transient for the main window, and each active). Under a real
// window manager it checks what the window manager did: the WM_TRANSIENT_FOR of a window without
// a minimise button, each window's place above the main window in the stacking order, and the
// focus, which a key typed then finds. QUILLON_SCREENSHOT_DIR names a folder for a picture of the
// screen after each window's box:
//   xvfb-run -a -s "-screen 0 1366x768x24" sh -c 'openbox & sleep 1; QT_QPA_PLATFORM=xcb
//     QUILLON_SCREENSHOT_DIR=/tmp/shots build/tests/endtoend_tests --gtest_filter=OwnedWindows*'
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "form1.h"
#include "frmatonce.h"
#include "frmautosquareoff.h"
#include "frmnetposition.h"
#include "frmremoteload.h"
#include "frmreportviewer.h"
#include "frmscriptmaster.h"
#include "screen.h"
#include "tradefolderlists.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

// Answers the program's message boxes as they come up, each with the next of `answers` (then
// with its default button), and notes their texts.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
    poll_.start();
  }

  std::deque<QMessageBox::StandardButton> answers;
  std::vector<std::string> texts;
  std::vector<std::string> owners;  // the object name of each box's window

 private:
  void answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == answered_) return;
    answered_ = box;
    poll_.stop();
    // The box is answered as the user answers it: once it is up and has the focus.
    awaitWindows([box] { return activeEverywhere(box); });
    texts.push_back(box->text().toStdString());
    owners.push_back(box->parentWidget() ? box->parentWidget()->objectName().toStdString()
                                         : std::string("none"));
    QAbstractButton* button = box->defaultButton();
    if (!answers.empty()) {
      button = box->button(answers.front());
      answers.pop_front();
    }
    poll_.start();
    if (button) button->click();
  }

  QTimer poll_;
  QPointer<QMessageBox> answered_;
};

// How one window is brought to ask something: it is open, and `ask` makes it show its boxes.
struct Asking {
  std::string name;
  std::function<QWidget*()> open;
  std::function<void(QWidget*)> ask;
  std::deque<QMessageBox::StandardButton> answers;
  std::vector<std::string> texts;  // the boxes it shows; none for a window that has none
  bool closes = false;             // the window goes after its last box
};

class OwnedWindows : public TraderDay {
 protected:
  // One sheet with one trade, a folder holding the day's trade file.
  void prepare() {
    ASSERT_NO_FATAL_FAILURE(startWithRealBoxes());
    ASSERT_NO_FATAL_FAILURE(createNiftySheetWithAFuture());
    std::filesystem::create_directories(tradeFolder);
    std::filesystem::copy_file(kTradeFile, tradeFolder + "/15012007TRD.TXT");
    std::ofstream(existing) << "an earlier export";
  }

  QWidget* openFromTable(WindowId id) {
    EXPECT_TRUE(launchers->show(id));
    QWidget* w = launchers->openWindow(id);
    // The window is up and active before anything is asked of it.
    if (w) awaitWindows([w] { return activeEverywhere(w); });
    return w;
  }

  void expectAboveAndActive(QWidget* w, const std::string& picture) {
    ASSERT_NE(w, nullptr);
    shootScreen(picture);
    ASSERT_NO_FATAL_FAILURE(expectAboveMainAndActive(w, mdi.get()));
  }

  // Opens the window over the sheet window, lets it ask, answers its boxes and checks it.
  void play(const Asking& a) {
    SCOPED_TRACE(a.name);
    ASSERT_NE(activate("NIFTYJAN"), nullptr);
    // The main window is the active one before the next window opens, so that its activation
    // cannot come after the window's and raise it over the window.
    ASSERT_NO_FATAL_FAILURE(awaitActive(mdi.get()));
    QPointer<QWidget> w = a.open();
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectAboveAndActive(w, "owned-" + a.name + "-opened"));
    const std::string name = w->objectName().toStdString();
    BoxAnswerer answerer;
    answerer.answers = a.answers;
    a.ask(w);
    awaitWindows([&] {
      return answerer.texts.size() >= a.texts.size() &&
             !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) &&
             (!a.closes || w.isNull() || !w->isVisible());
    });
    // No box comes after the ones awaited: a short time for one that should not come.
    waitForWindows(300);
    // Each box belongs to the window: it was the active window again after the one before.
    for (std::size_t i = 0; i < answerer.owners.size(); ++i) {
      EXPECT_EQ(answerer.owners[i], name) << "box " << i << " " << answerer.texts[i];
    }
    ASSERT_EQ(answerer.texts.size(), a.texts.size());
    for (std::size_t i = 0; i < a.texts.size(); ++i) {
      const std::string& want = a.texts[i];
      if (!want.empty() && want.back() == '*') {
        EXPECT_EQ(answerer.texts[i].rfind(want.substr(0, want.size() - 1), 0), 0u)
            << answerer.texts[i];
      } else {
        EXPECT_EQ(answerer.texts[i], want);
      }
    }
    if (a.closes) {
      EXPECT_TRUE(w.isNull() || !w->isVisible());
      return;
    }
    ASSERT_NO_FATAL_FAILURE(expectAboveAndActive(w, "owned-" + a.name + "-answered"));
  }

  template <typename T>
  T* as(QWidget* w) {
    auto* t = qobject_cast<T*>(w);
    EXPECT_NE(t, nullptr);
    return t;
  }
  static void click(QWidget* w, const char* button) { child<QPushButton>(w, button)->click(); }

  std::string tradeFolder = folder.path() + "/upload";
  std::string existing = folder.path() + "/existing.pdf";
};

TEST_F(OwnedWindows, StayAboveTheMaximisedMainWindowAndActiveAfterTheirMessages) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  using B = QMessageBox::StandardButton;
  const auto table = [this](WindowId id) { return [this, id] { return openFromTable(id); }; };
  const std::vector<Asking> windows = {
      {"new",
       table(WindowId::New),
       [](QWidget* w) {
         typeInto(child<QLineEdit>(w, "txtMiddle"), "x");
         click(w, "cmdOK");
       },
       {},
       {"Middle! Invalid"}},
      {"manual",
       table(WindowId::Manual),
       [](QWidget* w) {
         typeInto(child<QLineEdit>(w, "txtQuantity"), "x");
         click(w, "cmdOK");
       },
       {},
       {"Wrong Quantity"}},
      // Delete's questions, the trade deleted and the sheet window refreshed behind them.
      {"track",
       table(WindowId::Track),
       [](QWidget* w) {
         click(w, "cmdOK");
         auto* grid = child<QTableView>(w, "FlexGridTrack");
         grid->setCurrentIndex(grid->model()->index(0, 0));
         click(w, "cmdDelete");
       },
       {B::Ok, B::Yes},
       {" Are U Sure", "Selected Record (Yes)\nViewed Records (No)"}},
      {"add-strike",
       table(WindowId::AddStrike),
       [](QWidget* w) {
         typeInto(child<QLineEdit>(w, "txtStrikes"), "0");
         click(w, "cmdAdd1");
       },
       {},
       {"Strikes! Invalid"}},
      {"unload", table(WindowId::Unload), [](QWidget* w) { click(w, "cmdUnload"); }, {}, {}},
      // File Path: the folder's trade file booked, its bad record announced, then the two boxes
      // of the end.
      {"file-path",
       table(WindowId::AtOnce),
       [this](QWidget* w) {
         as<frmAtonce>(w)->lists().setFolder(tradeFolder);
         click(w, "cmdUpload");
       },
       {},
       {"Not valid.", tradeFolder, "Uploading Complete\nTime Taken : 0 H : 0 M : 0 S"},
       true},
      {"remote-load",
       table(WindowId::LoadFile),
       [this](QWidget* w) {
         as<frmRemoteLoad>(w)->chooseTradeFile = [] {
           return std::optional<std::string>(kTradeFile);
         };
         click(w, "cmdFile");
       },
       {},
       {"Not valid."}},
      {"aggregate", table(WindowId::Aggregate), [](QWidget* w) { click(w, "cmdProcess"); }, {}, {}},
      {"expense", table(WindowId::Expense), [](QWidget* w) { click(w, "cmdOK"); }, {}, {}},
      {"net-position",
       table(WindowId::NetPosition),
       [this](QWidget* w) {
         const std::string file = folder.path() + "/existing.xlsx";
         std::ofstream(file) << "an earlier export";
         as<frmNetPosition>(w)->chooseExportFile = [file](const std::string&, const std::string&) {
           return std::optional<std::string>(file);
         };
         click(w, "cmdExport");
       },
       {B::No},
       {"File Already Exists : Overwrite ?"}},
      // With the sheet list the active child there is no sheet to report on.
      {"reports",
       [this] {
         mdi->mdiArea()->setActiveSubWindow(childFrame(mdi->sheetList()));
         settle();
         return openFromTable(WindowId::Reports);
       },
       [](QWidget* w) { click(w, "Command1"); },
       {},
       {"Load a Sheet First"}},
      {"report-viewer",
       [this]() -> QWidget* {
         click(openFromTable(WindowId::Reports), "Command1");
         QWidget* viewer = nullptr;
         awaitWindows([&] {
           for (QWidget* w : QApplication::topLevelWidgets()) {
             if (qobject_cast<frmReportViewer*>(w) && w->isVisible()) viewer = w;
           }
           return viewer != nullptr;
         });
         if (viewer) awaitWindows([viewer] { return activeEverywhere(viewer); });
         return viewer;
       },
       [this](QWidget* w) {
         as<frmReportViewer>(w)->choosePdfFile = [this](const std::string&, const std::string&) {
           return std::optional<std::string>(existing);
         };
         click(w, "cmdExport");
       },
       {B::No},
       {"File Already Exists : Overwrite ?"}},
      {"simulation",
       table(WindowId::Simulation),
       [](QWidget* w) {
         typeInto(child<QLineEdit>(w, "txtMiddle"), "x");
         click(w, "cmdOK");
       },
       {},
       {"Middle! Invalid"}},
      {"auto-square-off",
       table(WindowId::AutoSquareOff),
       [](QWidget* w) { click(w, "cmdSquareOff"); },
       {B::No},
       {"Are you Sure ?"}},
      {"about", table(WindowId::About), [](QWidget*) {}, {}, {}},
      {"settings",
       table(WindowId::Settings),
       [](QWidget* w) { click(w, "cmdUpdate"); },
       {},
       {"Settings Updated Successfully"}},
      {"charges",
       table(WindowId::Charges),
       [](QWidget* w) { click(w, "cmdUpdate"); },
       {},
       {"Charges Updated Successfully"}},
      {"shortcuts", table(WindowId::ShortCuts), [](QWidget*) {}, {}, {}},
      {"script-master",
       table(WindowId::ScriptMaster),
       [this](QWidget* w) {
         as<frmScriptMaster>(w)->chooseExportFile = [this](const std::string&) {
           return std::optional<std::string>(folder.path() + "/no such folder/x.xlsx");
         };
         click(w, "cmdExport");
       },
       {},
       {"Error : *"}},
      // A profile whose CODE column stays when removed.
      {"column-profile",
       [this] {
         state().db.sql().exec(
             "INSERT INTO [ColProfiles] VALUES ('NetPosition', 'CODE' || char(9) || 'Sheet', "
             "'CODE')");
         return openFromTable(WindowId::ColumnProfile);
       },
       [](QWidget* w) {
         auto* selected = child<QListWidget>(w, "List2");
         ASSERT_EQ(selected->count(), 1);
         selected->item(0)->setSelected(true);
         click(w, "cmdRemove");
       },
       {},
       {"Can't Remove : CODE"}},
      // The lock: a wrong password is refused, and the lock stays in front.
      {"lock",
       table(WindowId::Lock),
       [](QWidget* w) {
         typeInto(child<QLineEdit>(w, "txtPassword"), "wrong");
         click(w, "cmdOK");
       },
       {},
       {"Invalid User/Password, try again!"}},
  };
  for (const Asking& a : windows) {
    ASSERT_NO_FATAL_FAILURE(play(a));
    if (a.name == "lock") {
      QWidget* lock = QApplication::activeWindow();
      typeInto(child<QLineEdit>(lock, "txtPassword"), kPassword);
      click(lock, "cmdOK");
    }
    // Each window goes before the next comes.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != mdi.get() && w->isVisible() && w->isWindow()) w->close();
    }
    settle();
    awaitWindows([this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != mdi.get() && w->isVisible() && w->isWindow()) return false;
      }
      return true;
    });
  }
}

}  // namespace
}  // namespace quillon::endtoend
