// The window that asks for a file dialog, a print dialog or a message box has the focus again
// once it has been answered, whichever way: the desktop's real dialogs, each answered as the user
// does once it is the active window, and after the last one the asking window is the
// application's active window (and the window manager's) and a key typed reaches it.
//
// Runs offscreen and, through scripts/wm-tests.sh, under openbox on a 1366x768 screen.
// QUILLON_SCREENSHOT_DIR names a folder for a picture of the screen after each case.
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "frmreportviewer.h"
#include "screen.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

// One answer to the next dialog that comes up.
struct Answer {
  enum Kind { File, NoFile, NoPrint, Box };
  Kind kind;
  std::string file;  // File: the name chosen
  std::string text;  // Box: the text it must show ("...*" for a beginning)
  QMessageBox::StandardButton button = QMessageBox::Ok;  // Box
};

Answer chosen(const std::string& file) { return {Answer::File, file, "", QMessageBox::Ok}; }
Answer cancelled() { return {Answer::NoFile, "", "", QMessageBox::Ok}; }
Answer box(const std::string& text, QMessageBox::StandardButton button = QMessageBox::Ok) {
  return {Answer::Box, "", text, button};
}

// Answers the program's dialogs in turn, each once it is the active window, and notes what each
// was and which window owned it.
class DialogAnswerer {
 public:
  explicit DialogAnswerer(std::deque<Answer> answers) : answers_(std::move(answers)) {
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
    poll_.start();
  }

  bool done() const { return answers_.empty(); }
  std::vector<std::string> seen;    // what each dialog was
  std::vector<std::string> owners;  // the object name of each dialog's owner

 private:
  void answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == answered_) return;
    // The user answers what the window manager has put in front of them.
    if (QApplication::activeWindow() != modal) return;
    answered_ = modal;
    owners.push_back(windowName(modal->parentWidget() ? modal->parentWidget()->window() : nullptr));
    if (answers_.empty()) {
      seen.push_back("unexpected " + std::string(modal->metaObject()->className()));
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    const Answer a = answers_.front();
    answers_.pop_front();
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      seen.push_back("file dialog");
      if (a.kind == Answer::File) {
        // Typed into its name box, as the user does.
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        if (name) name->setText(QString::fromStdString(a.file));
        static_cast<QDialog*>(files)->accept();  // as its Save or Open button does
      } else {
        files->reject();
      }
    } else if (auto* print = qobject_cast<QPrintDialog*>(modal)) {
      seen.push_back("print dialog");
      print->reject();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      const std::string text = box->text().toStdString();
      seen.push_back(text);
      QAbstractButton* button = box->button(a.button);
      if (!button) button = box->defaultButton();
      if (button) button->click();
    } else {
      seen.push_back("unexpected " + std::string(modal->metaObject()->className()));
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  }

  std::deque<Answer> answers_;
  QTimer poll_;
  QPointer<QWidget> answered_;
};

// What one case expects a dialog to have been.
std::string expected(const Answer& a) {
  switch (a.kind) {
    case Answer::File:
    case Answer::NoFile:
      return "file dialog";
    case Answer::NoPrint:
      return "print dialog";
    case Answer::Box:
      return a.text;
  }
  return "";
}

// One window asked one thing: opened, made to ask, its dialogs answered.
struct Case {
  std::string name;
  std::function<QWidget*()> open;
  std::function<void(QWidget*)> ask;
  std::deque<Answer> answers;
};

class BoxOwners : public TraderDay {
 protected:
  // One sheet with one trade, a bhavcopy, a trade file, and files to be asked about.
  void prepare() {
    ASSERT_NO_FATAL_FAILURE(startWithRealBoxes());
    ASSERT_NO_FATAL_FAILURE(createNiftySheetWithAFuture());
    std::ofstream(existingXlsx) << "an earlier export";
    std::ofstream(existingPdf) << "an earlier export";
    std::ofstream(bhavcopy) << "SYMBOL,SETTLE_PR\n";
  }

  QWidget* openFromTable(WindowId id) {
    EXPECT_TRUE(launchers->show(id));
    QWidget* w = launchers->openWindow(id);
    EXPECT_NE(w, nullptr);
    return w;
  }

  void play(const Case& c) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(activate("NIFTYJAN"), nullptr);
    QPointer<QWidget> w = c.open();
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(awaitActive(w));
    const std::string name = windowName(w);
    DialogAnswerer answerer(c.answers);
    c.ask(w);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return answerer.done() && !QApplication::activeModalWidget(); }, 10000))
        << "still waiting for " << c.answers.size() - answerer.seen.size() << " of "
        << c.answers.size() << " dialogs; up: "
        << (QApplication::activeModalWidget()
                ? QApplication::activeModalWidget()->metaObject()->className()
                : "none")
        << ", active: " << windowName(QApplication::activeWindow());
    ASSERT_FALSE(w.isNull());
    ASSERT_NO_FATAL_FAILURE(awaitActive(w));
    shootScreen("box-owner-" + c.name);
    EXPECT_TRUE(keyReaches(w)) << "a key typed misses " << name;
    ASSERT_EQ(answerer.seen.size(), c.answers.size());
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      const std::string want = expected(c.answers[i]);
      if (!want.empty() && want.back() == '*') {
        EXPECT_EQ(answerer.seen[i].rfind(want.substr(0, want.size() - 1), 0), 0u)
            << answerer.seen[i];
      } else {
        EXPECT_EQ(answerer.seen[i], want);
      }
      EXPECT_EQ(answerer.owners[i], name) << "the owner of " << answerer.seen[i];
    }
  }

  static void click(QWidget* w, const char* button) { child<QPushButton>(w, button)->click(); }
  static void doubleClick(QWidget* box) {
    ASSERT_NE(box, nullptr);
    QTest::mouseDClick(box, Qt::LeftButton);
  }

  QWidget* reportViewer() {
    QWidget* reports = openFromTable(WindowId::Reports);
    if (!reports) return nullptr;
    click(reports, "Command1");
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<frmReportViewer*>(w) && w->isVisible()) return w;
    }
    return nullptr;
  }

  std::string existingXlsx = folder.path() + "/existing.xlsx";
  std::string existingPdf = folder.path() + "/existing.pdf";
  std::string bhavcopy = folder.path() + "/bhavcopy.csv";
  std::string nowhere = folder.path() + "/no such folder/x";
};

TEST_F(BoxOwners, TheAskingWindowHasTheFocusAfterEachOfItsDialogs) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  using B = QMessageBox::StandardButton;
  const auto table = [this](WindowId id) { return [this, id] { return openFromTable(id); }; };
  const auto clicking = [](const char* button) {
    return [button](QWidget* w) { click(w, button); };
  };
  const std::string overwrite = "File Already Exists : Overwrite ?";
  const std::vector<Case> cases = {
      {"net-position-cancelled",
       table(WindowId::NetPosition),
       clicking("cmdExport"),
       {cancelled()}},
      {"net-position-kept",
       table(WindowId::NetPosition),
       clicking("cmdExport"),
       {chosen(existingXlsx), box(overwrite, B::No)}},
      {"net-position-overwritten",
       table(WindowId::NetPosition),
       clicking("cmdExport"),
       {chosen(existingXlsx), box(overwrite, B::Yes)}},
      {"net-position-not-written",
       table(WindowId::NetPosition),
       clicking("cmdExport"),
       {chosen(nowhere + ".xlsx"), box("Workbook Not Written : *")}},
      {"report-viewer-cancelled",
       [this] { return reportViewer(); },
       clicking("cmdExport"),
       {cancelled()}},
      {"report-viewer-kept",
       [this] { return reportViewer(); },
       clicking("cmdExport"),
       {chosen(existingPdf), box(overwrite, B::No)}},
      {"report-viewer-overwritten",
       [this] { return reportViewer(); },
       clicking("cmdExport"),
       {chosen(existingPdf), box(overwrite, B::Yes)}},
      {"report-viewer-not-written",
       [this] { return reportViewer(); },
       clicking("cmdExport"),
       {chosen(nowhere + ".pdf"), box("Unable to write *")}},
      {"report-viewer-not-printed",
       [this] { return reportViewer(); },
       clicking("cmdPrint"),
       {{Answer::NoPrint, "", "", B::Ok}}},
      {"script-master-cancelled",
       table(WindowId::ScriptMaster),
       clicking("cmdExport"),
       {cancelled()}},
      {"script-master-exported",
       table(WindowId::ScriptMaster),
       clicking("cmdExport"),
       {chosen(folder.path() + "/scripts.xlsx")}},
      {"script-master-not-written",
       table(WindowId::ScriptMaster),
       clicking("cmdExport"),
       {chosen(nowhere + ".xlsx"), box("Error : *")}},
      {"script-master-not-printed",
       table(WindowId::ScriptMaster),
       clicking("cmdPrint"),
       {{Answer::NoPrint, "", "", B::Ok}}},
      {"auto-square-off-cancelled",
       table(WindowId::AutoSquareOff),
       [](QWidget* w) { doubleClick(child<QLineEdit>(w, "txtBhavcopyPath")); },
       {cancelled()}},
      {"auto-square-off-chosen",
       table(WindowId::AutoSquareOff),
       [](QWidget* w) { doubleClick(child<QLineEdit>(w, "txtBhavcopyPath")); },
       {chosen(bhavcopy)}},
      {"auto-square-off-not-sure",
       table(WindowId::AutoSquareOff),
       clicking("cmdSquareOff"),
       {box("Are you Sure ?", B::No)}},
      {"auto-square-off-sure",
       table(WindowId::AutoSquareOff),
       clicking("cmdSquareOff"),
       {box("Are you Sure ?", B::Yes)}},
      {"remote-load-cancelled", table(WindowId::LoadFile), clicking("cmdFile"), {cancelled()}},
      {"remote-load-loaded",
       table(WindowId::LoadFile),
       clicking("cmdFile"),
       {chosen(kTradeFile), box("Not valid.")}},
      {"settings-cancelled",
       table(WindowId::Settings),
       [](QWidget* w) { doubleClick(child<QLineEdit>(w, "txtPath(0)")); },
       {cancelled()}},
      {"settings-chosen",
       table(WindowId::Settings),
       [](QWidget* w) {
         doubleClick(child<QLineEdit>(w, "txtPath(0)"));
         click(w, "cmdUpdate");
       },
       {chosen(QDir::tempPath().toStdString()), box("Settings Updated Successfully")}},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(play(c));
    // Each window goes before the next comes.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != mdi.get() && w->isVisible() && w->isWindow()) w->close();
    }
    settle();
  }
}

}  // namespace
}  // namespace quillon::endtoend
