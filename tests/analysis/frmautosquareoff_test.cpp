// The expiry square-off window through its widgets: what it lists and proposes, the file pick,
// and a square-off of only the later sheets left selected.
#include "frmautosquareoff.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "analysistestsupport.h"

namespace quillon::test {
namespace {

// Five sheets around one expiry, 25/01/2007. NIFTYJAN is the sheet expiring; NIFTYFEB and NIFTYMAR
// are the later ones to be listed. NIFTYJAN2 and ACCFEB each miss by one condition, the date or
// the symbol, so a filter that drops either check shows up in the lists.
struct SquareOffWindow : AnalysisBook {
  SquareOffWindow() {
    addSheet("NIFTYJAN", "NIFTY", "20070125");
    addSheet("NIFTYFEB", "NIFTY", "20070222");
    addSheet("NIFTYJAN2", "NIFTY", "20070125");
    addSheet("NIFTYMAR", "NIFTY", "20070329");
    addSheet("ACCFEB", "ACC", "20070222");
    // Both later sheets hold the same position, 10 at 4000, so a difference between them after a
    // square-off comes from the selection or the price file.
    for (const char* key : {"NIFTYFEB", "NIFTYMAR"}) {
      setSheetValue(key, "Future", 10);
      setSheetValue(key, "Traded", 4000);
      open(key);
    }
    open("NIFTYJAN");
    // The folder has to come first: an ofstream does not create directories and would fail without
    // a word.
    std::filesystem::create_directories(folder.file("Outputs"));
    // The stream is a temporary, closed at the end of the statement, so the prices are on disk
    // before a window looks for them. The two expiries have different prices, 4100 and 4200.
    std::ofstream(folder.file("Outputs/fo25JAN2007bhav.csv"))
        << "FUTIDX,NIFTY,22-Feb-2007,0,XX,1,1,1,1,4100,1\n"
        << "FUTIDX,NIFTY,29-Mar-2007,0,XX,1,1,1,1,4200,1\n";
  }
};

// The texts come in row order, not in the order of selection, so the results can be compared with
// plain vectors.
std::vector<std::string> items(QListWidget* list, bool selectedOnly) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) {
    if (!selectedOnly || list->item(i)->isSelected()) {
      out.push_back(list->item(i)->text().toStdString());
    }
  }
  return out;
}

TEST(frmAutoSquareOff, OpensOnItsOwnDateAndListsTheSheetsOfTheChosenExpiry) {
  SquareOffWindow book;
  frmAutoSquareOff w(book.ctx);
  EXPECT_EQ(w.windowTitle(), "Auto Square Off");
  EXPECT_EQ(w.DTPicker1->date(), QDate(2006, 8, 30));
  EXPECT_EQ(w.comExpirySheet->count(), 0);
  EXPECT_EQ(w.txtBhavcopyPath->text(), "Text1");
  EXPECT_TRUE(w.chkFutures->isChecked());
  EXPECT_FALSE(w.chkOptions->isChecked());
  EXPECT_FALSE(w.chkEquity->isChecked());
  EXPECT_TRUE(w.cmdSquareOff->isDefault());

  // The new date differs from the one shown, so the change signal alone fills the lists; no click
  // is needed here.
  w.DTPicker1->setDate(QDate(2007, 1, 25));
  EXPECT_EQ(w.comExpirySheet->count(), 2);
  EXPECT_EQ(w.comExpirySheet->currentText(), "NIFTYJAN");
  // Same-day NIFTYJAN2 is not later; ACC is another symbol.
  EXPECT_EQ(items(w.lstSheets, false), (std::vector<std::string>{"NIFTYFEB", "NIFTYMAR"}));
  EXPECT_EQ(items(w.lstSheets, true), (std::vector<std::string>{"NIFTYFEB", "NIFTYMAR"}));
  EXPECT_EQ(w.txtBhavcopyPath->text().toStdString(),
            book.folder.file("Outputs/fo25JAN2007bhav.csv"));

  // A date without expiring sheets keeps the later sheets and the path.
  w.DTPicker1->setDate(QDate(2007, 1, 26));
  EXPECT_EQ(w.comExpirySheet->count(), 0);
  EXPECT_EQ(w.lstSheets->count(), 2);
  EXPECT_EQ(w.txtBhavcopyPath->text().toStdString(),
            book.folder.file("Outputs/fo25JAN2007bhav.csv"));
}

// A click on the picker fills the lists again without a change of date: its text, its button,
// or a day of its calendar (the day already shown).
TEST(frmAutoSquareOff, AClickOnThePickerFillsTheListsAgain) {
  SquareOffWindow book;
  frmAutoSquareOff w(book.ctx);
  w.show();
  w.DTPicker1->setDate(QDate(2007, 1, 25));
  ASSERT_EQ(items(w.lstSheets, false), (std::vector<std::string>{"NIFTYFEB", "NIFTYMAR"}));
  struct Click {
    const char* where;
    std::function<void()> click;
  };
  // The lambdas hold the window by reference and run one after another on it, so each click starts
  // from the state the last one left.
  const Click clicks[] = {
      {"text", [&] { QTest::mouseClick(w.DTPicker1->findChild<QLineEdit*>(), Qt::LeftButton); }},
      {"button",
       [&] {
         // Five pixels in from the right edge at half height lands on the drop-down button, not on
         // the text.
         QTest::mouseClick(w.DTPicker1, Qt::LeftButton, {},
                           QPoint(w.DTPicker1->width() - 5, w.DTPicker1->height() / 2));
         if (QCalendarWidget* c = w.DTPicker1->calendarWidget(); c->window()->isVisible()) {
           // An open popup would take the next mouse click, so it is closed before the following
           // case.
           c->window()->close();
         }
       }},
      {"calendar", [&] { emit w.DTPicker1->calendarWidget()->clicked(QDate(2007, 1, 25)); }},
  };
  // The month gives each round its own key and expiry: NIFTY4 expires on 20070426, then NIFTY5 and
  // NIFTY6. The single "0" before it holds for months up to 9.
  int month = 4;
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.where);
    // A later sheet created while the window is open.
    const std::string key = "NIFTY" + std::to_string(month);
    book.addSheet(key, "NIFTY", "20070" + std::to_string(month) + "26");
    c.click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.DTPicker1->date(), QDate(2007, 1, 25));
    const std::vector<std::string> later = items(w.lstSheets, true);
    // February and March plus one new sheet a round: 3 in month 4, 4 in month 5, 5 in month 6.
    // Only selected rows are counted, so a refill must select the new sheet too.
    EXPECT_EQ(later.size(), static_cast<std::size_t>(month - 1));
    EXPECT_EQ(later.back(), key);
    ++month;
  }
}

TEST(frmAutoSquareOff, SquaresOffOnlyTheLaterSheetsLeftSelected) {
  SquareOffWindow book;
  frmAutoSquareOff w(book.ctx);
  w.DTPicker1->setDate(QDate(2007, 1, 25));
  w.lstSheets->item(1)->setSelected(false);  // NIFTYMAR left out
  // The answer is queued before the click because the question is asked and answered within it.
  book.app.answers = {MsgAnswer::No};
  w.cmdSquareOff->click();
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000);
  book.app.answers = {MsgAnswer::Yes};
  w.cmdSquareOff->click();
  ASSERT_EQ(book.app.boxes.size(), 2u);
  EXPECT_EQ(book.app.boxes[1].text, "Are you Sure ?");
  EXPECT_EQ(book.app.boxes[1].title, "Auto Sqaur Off");
  // NIFTYFEB: 10 at 4000 re-based at 4100, 10 x 100 = 1000 into NIFTYJAN.
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4100);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "Traded"), 1000);
  // The price file does have a March price, 4200, so only the cleared selection keeps this sheet
  // at 4000.
  EXPECT_EQ(book.sheetValue("NIFTYMAR", "Traded"), 4000);
}

TEST(frmAutoSquareOff, PicksTheFileWithTheOpenDialog) {
  SquareOffWindow book;
  frmAutoSquareOff w(book.ctx);
  w.DTPicker1->setDate(QDate(2007, 1, 25));
  std::string folder, name;
  std::optional<std::string> answer = book.folder.file("Outputs/other.csv");
  // Stands in for the file dialog, which would wait for a user. It captures by reference, so
  // changing answer below changes what the next double click picks.
  w.chooseBhavcopy = [&](const std::string& f, const std::string& n) {
    folder = f;
    name = n;
    return answer;
  };
  w.txtBhavcopyPath_DblClick();
  EXPECT_EQ(folder, book.folder.file("Outputs"));
  EXPECT_EQ(name, "fo25JAN2007bhav.csv");
  EXPECT_EQ(book.app.boxTexts(), std::vector<std::string>{"File Doesn't Exists !"});
  // The same pick is accepted once the file exists.
  std::ofstream(*answer) << "x";
  w.txtBhavcopyPath_DblClick();
  EXPECT_EQ(w.txtBhavcopyPath->text().toStdString(), *answer);
  // An empty answer is a cancelled dialog: the path stays and no second message appears.
  answer.reset();
  w.txtBhavcopyPath_DblClick();
  EXPECT_EQ(w.txtBhavcopyPath->text().toStdString(), book.folder.file("Outputs/other.csv"));
  EXPECT_EQ(book.app.boxes.size(), 1u);
}

}  // namespace
}  // namespace quillon::test
