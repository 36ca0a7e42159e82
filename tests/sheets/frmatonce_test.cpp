/*
 * Tests three dialogs that bring in trade files or choose their folders: one uploads a whole
 * folder, one points the active sheet window's lists at a folder, and one loads a single picked
 * file. The fixture writes small trade files to a temporary folder, and the tests read the booked
 * position and trade count back from the database. Loading the same records twice must leave both
 * unchanged. The folder upload also remembers its path in the application state, which decides
 * where the next dialog starts.
 */
#include "frmatonce.h"

#include <gtest/gtest.h>

#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "frmfileloadpaths.h"
#include "frmremoteload.h"
#include "sheetstestsupport.h"
#include "tradefolderlists.h"

namespace quillon {
namespace {

using test::RecordingSheetWindow;
using test::scalar;

// A futures record of NIFTY January 2007.
std::string record(int no, int side, int qty) {
  // The last digit of the number becomes the last digit of the minute, which keeps the time valid:
  // trade 12 gets 09:52:00. Side 1 adds to the position and side 2 takes from it.
  return std::to_string(no) + ",11,FUTIDX,NIFTY,25JAN2007,0,XX,NIFTY07JANFUT,1,N,CLI01,0,0," +
         std::to_string(side) + "," + std::to_string(qty) + ",3600.00,0,0,T1,,,15/01/2007 09:5" +
         std::to_string(no % 10) + ":00,0,D" + std::to_string(no) + "\n";
}

// NIFTYJAN open and active, and a folder of two terminal files and one that is no trade file.
struct ImportWindows : test::DialogFixture {
  ImportWindows() {
    makeSheet("NIFTY", "JAN", 1, "3600");
    nifty = std::make_unique<RecordingSheetWindow>(ctx, "NIFTYJAN");
    main.active = nifty.get();
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before a dialog reads them. The two extensions differ in case to show that the
    // match ignores it.
    std::ofstream(files.file("15012007TRD.TXT")) << record(1, 1, 65) << record(2, 1, 130);
    std::ofstream(files.file("16012007trd.txt")) << record(3, 2, 65);
    // The content is a valid record of 650 units, so loading this file by mistake would show in
    // the position.
    std::ofstream(files.file("notes.doc")) << record(4, 1, 650);
  }
  ~ImportWindows() { delete w.data(); }

  frmAtonce* openAtonce() {
    auto* a = new frmAtonce(ctx);
    w = a;
    a->show();
    return a;
  }
  template <typename T>
  T* get(const char* name) {
    // Gives null when the dialog has no such child, which one test uses to prove that a box is
    // absent.
    return w->findChild<T*>(name);
  }
  // Needs no WHERE because the fixture creates a single sheet.
  int64_t future() { return scalar(t.db, "SELECT Future FROM TempSheetList"); }
  int64_t trades() { return scalar(t.db, "SELECT COUNT(*) FROM TempTrack"); }

  std::unique_ptr<RecordingSheetWindow> nifty;
  test::TempFolder files;
  QPointer<QWidget> w;
};

TEST(frmAtonce, UploadsEveryTradeFileOfTheFolderAndATheSecondTimeBooksNothing) {
  ImportWindows f;
  frmAtonce* a = f.openAtonce();
  EXPECT_EQ(a->windowTitle(), "File Path");
  // The derivatives trade folder of the installation, with no file in it yet.
  EXPECT_EQ(a->lists().folder(), f.t.folder.path() + "/Trades/NSED");
  EXPECT_EQ(a->lists().files().size(), 0u);

  a->lists().setFolder(f.files.path());
  // The folder tree shows the folder as its current entry.
  const QModelIndex current = a->lists().DirLoad->currentIndex();
  EXPECT_EQ(current.data(QFileSystemModel::FilePathRole).toString().toStdString(), f.files.path());
  EXPECT_TRUE(a->lists().DirLoad->isExpanded(current.parent()));
  EXPECT_EQ(a->lists().files(), (std::vector<std::string>{"15012007TRD.TXT", "16012007trd.txt"}));
  // Enter runs Set, not Upload.
  test::pressKey(f.get<QPushButton>("cmdSet"), Qt::Key_Return);
  // Set copies the chosen folder into the path box, and the zero trades below show that nothing
  // was uploaded yet.
  EXPECT_EQ(f.get<QLineEdit>("txtPath")->text().toStdString(), f.files.path());
  EXPECT_EQ(f.trades(), 0);

  std::vector<std::string> shown;
  // Keeps the status text at each event pump, since the progress line of the first file is
  // overwritten by that of the second.
  f.t.app.onDoEvents = [&] { shown.push_back(f.t.app.status[1]); };
  f.get<QPushButton>("cmdUpload")->click();
  test::settle();
  // 65 + 130 - 65
  EXPECT_EQ(f.future(), 130);
  EXPECT_EQ(f.trades(), 3);
  EXPECT_EQ(shown[0], "Loading 1 of 2 : 15012007TRD.TXT");
  EXPECT_EQ(shown[1], "Loading 2 of 2 : 16012007trd.txt");
  // The fixed clock stands still: no time passed.
  EXPECT_EQ(f.t.app.boxTexts(),
            (std::vector<std::string>{f.files.path(),
                                      "Uploading Complete\rTime Taken : 0 H : 0 M : 0 S"}));
  EXPECT_TRUE(f.w.isNull());
  // Stored with a closing slash, while folder() gives the same path without one.
  EXPECT_EQ(f.t.state.varUploadPath, f.files.path() + "/");
  // One refresh for each of the two files.
  EXPECT_EQ(f.nifty->refreshes, 2);

  // Opened again, it starts in the folder of the last upload; the same files book nothing.
  a = f.openAtonce();
  EXPECT_EQ(a->lists().folder(), f.files.path());
  f.get<QPushButton>("cmdUpload")->click();
  test::settle();
  EXPECT_EQ(f.trades(), 3);
  EXPECT_EQ(f.future(), 130);
  // The refresh still runs for each file, even though its trades were already booked.
  EXPECT_EQ(f.nifty->refreshes, 4);
}

TEST(frmAtonce, TheTimeTakenRunsOnAcrossMidnight) {
  ImportWindows f;
  f.t.clockNow.hour = 23;
  f.t.clockNow.minute = 59;
  f.t.clockNow.second = 58;
  frmAtonce* a = f.openAtonce();
  a->lists().setFolder(f.files.path());
  // The first file starts at 23:59:58; each file takes 35 seconds on this clock.
  f.t.app.onDoEvents = [&] {
    DateTime& c = f.t.clockNow;
    // Works in seconds of the day: 23:59:58 is 86398, and 35 more gives 86433. Less the 86400 of a
    // full day this is 33, so the clock shows 00:00:33 on the next date.
    int s = c.hour * 3600 + c.minute * 60 + c.second + 35;
    if (s >= 86400) {
      s -= 86400;
      c.date = addDays(c.date, 1);
    }
    c.hour = s / 3600;
    c.minute = s / 60 % 60;
    c.second = s % 60;
  };
  f.get<QPushButton>("cmdUpload")->click();
  test::settle();
  ASSERT_EQ(f.t.app.boxes.size(), 2u);
  // Two files at 35 seconds each take 70 seconds, from 23:59:58 to 00:01:08. Comparing times of
  // day without the date would give a negative span.
  EXPECT_EQ(f.t.app.boxes[1].text, "Uploading Complete\rTime Taken : 0 H : 1 M : 10 S");
}

TEST(frmAtonce, AFolderWithoutTradeFilesAndAMissingFolder) {
  ImportWindows f;
  test::TempFolder empty;
  f.t.state.varUploadPath = empty.path() + "/";
  f.openAtonce();
  f.get<QPushButton>("cmdUpload")->click();
  test::settle();
  // Upload shows the path box by itself, without a click on Set, and finishes normally with no
  // file to load.
  EXPECT_EQ(
      f.t.app.boxTexts(),
      (std::vector<std::string>{empty.path(), "Uploading Complete\rTime Taken : 0 H : 0 M : 0 S"}));
  EXPECT_EQ(f.t.state.varUploadPath, empty.path() + "/");

  // A remembered folder that is gone: logged, and the lists show the current folder.
  f.t.state.varUploadPath = empty.path() + "/gone/";
  frmAtonce* a = f.openAtonce();
  EXPECT_NE(f.t.logText().find("LOADPATHLOAD"), std::string::npos);
  EXPECT_EQ(a->lists().folder(), std::filesystem::current_path().string());
  test::pressKey(f.get<QPushButton>("cmdSet"), Qt::Key_Escape);
  test::settle();
  EXPECT_TRUE(f.w.isNull());
}

TEST(frmFileLoadPaths, SetPointsTheActiveSheetWindowsChosenListAtTheFolder) {
  ImportWindows f;
  f.nifty->setTradeFolders("/d0", "/e1");
  auto* p = new frmFileLoadPaths(f.ctx);
  f.w = p;
  EXPECT_EQ(p->windowTitle(), "File Path");
  EXPECT_EQ(p->lists().folder(), f.t.folder.path() + "/Trades/NSED");
  EXPECT_TRUE(f.get<QRadioButton>("optNSED")->isChecked());
  EXPECT_FALSE(f.get<QRadioButton>("optBSED")->isEnabled());
  EXPECT_FALSE(f.get<QRadioButton>("optBSEE")->isEnabled());
  // This dialog shares the folder lists with the upload dialog but has neither its path box nor
  // its Upload button.
  EXPECT_EQ(f.get<QLineEdit>("txtPath"), nullptr);
  EXPECT_EQ(f.get<QPushButton>("cmdUpload"), nullptr);

  p->lists().setFolder(f.files.path());
  f.get<QPushButton>("cmdSet")->click();
  // The NSED choice writes list 0 and leaves list 1 as it was. NSEE does the reverse below.
  EXPECT_EQ(f.nifty->tradeFolder(0), f.files.path());
  EXPECT_EQ(f.nifty->tradeFolder(1), "/e1");
  f.get<QRadioButton>("optNSEE")->setChecked(true);
  p->lists().setFolder(f.t.folder.path());
  f.get<QPushButton>("cmdSet")->click();
  EXPECT_EQ(f.nifty->tradeFolder(0), f.files.path());
  EXPECT_EQ(f.nifty->tradeFolder(1), f.t.folder.path());
  EXPECT_FALSE(f.w.isNull());  // it stays open

  // No active sheet window: nothing changes, the failure is logged.
  f.main.active = nullptr;
  f.get<QPushButton>("cmdSet")->click();
  EXPECT_NE(f.t.logText().find("LOADPATHSETCLK"), std::string::npos);
  // The list keeps the folder from the last Set that worked.
  EXPECT_EQ(f.nifty->tradeFolder(1), f.t.folder.path());
}

TEST(frmRemoteLoad, LoadsThePickedFileAndDoesNothingOnCancelOrAMissingFile) {
  ImportWindows f;
  auto* r = new frmRemoteLoad(f.ctx);
  f.w = r;
  EXPECT_EQ(r->windowTitle(), "Remote Load");
  std::optional<std::string> picked;
  // Stands in for the file chooser. It captures the variable by reference, so each later change to
  // it decides what the next click picks, and an empty optional means Cancel.
  r->chooseTradeFile = [&] { return picked; };
  auto* file = f.get<QPushButton>("cmdFile");

  file->click();  // Cancel
  picked = f.files.file("nothere.txt");
  file->click();
  EXPECT_EQ(f.trades(), 0);
  EXPECT_EQ(f.nifty->refreshes, 0);

  picked = f.files.file("15012007TRD.TXT");
  file->click();
  // The second load of the same file books nothing more, so there are 2 trades and 65 + 130 = 195
  // units, but the window is refreshed again.
  file->click();
  EXPECT_EQ(f.trades(), 2);
  EXPECT_EQ(f.future(), 195);
  EXPECT_EQ(f.nifty->refreshes, 2);
  EXPECT_TRUE(f.t.app.boxes.empty());
  EXPECT_FALSE(f.w.isNull());
}

}  // namespace
}  // namespace quillon
