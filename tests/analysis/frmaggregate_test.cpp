/*
 * Runs the aggregate window against a small trade book and compares the text of its boxes with
 * sums worked out by hand. The fixture stores the sheets and their totals first, because the
 * window fills its symbol and sheet lists as it opens. From there the tests drive the widgets: a
 * chosen symbol refills the list and sums at once, while a changed selection waits for Process.
 * The log and the message boxes of the book show whether a step failed.
 */
#include "frmaggregate.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "analysistestsupport.h"

namespace quillon {
namespace {

using test::Opened;

// Runs parallel to kColumns: the box at an index shows the sum of the column at that index, so
// index 8 is txtBal and Balance. Reorder both together, or the expected lists no longer match.
constexpr const char* kBoxes[] = {"txtDN",  "txtD",   "txtG",   "txtV",   "txtT",    "txtR",
                                  "txtFut", "txtEqu", "txtBal", "txtExp", "txtSPAN", "txtExposure"};
constexpr const char* kColumns[] = {"DNeutral", "Delta",   "Gamma",       "Vega",
                                    "Theta",    "Rho",     "Future",      "Equity",
                                    "Balance",  "Expense", "SPAN Margin", "Exposure"};

// Three NIFTY sheets and one RELIANCE sheet with their stored totals, column by column as
// kColumns lists them.
struct AggregateWindow : test::AnalysisFixture {
  // The NIFTY sheets go in as FEB, JAN, MAR, which is also their alphabetical order. A list that
  // starts with NIFTYJAN therefore proves sorting by expiry.
  AggregateWindow() {
    add("NIFTYFEB", "NIFTY", "20070222",
        {50, -20, 0.2, -2, 5, -1, -65, 10, 1000, 2, 0.0001, 0.0125});
    add("NIFTYJAN", "NIFTY", "20070125",
        {-195, 65, 0.1, 12, -30, 4, 130, 0, -260, 168, 1234.5678, 0.0475});
    add("NIFTYMAR", "NIFTY", "20070329", {1, 1, 1.5, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    add("RELIANCEJAN", "RELIANCE", "20070125", {-100, 0, 0, 0, 0, 0, 0, 100, 3250, 381, 0, 0.0129});
  }
  // Takes at most twelve values, since kColumns is indexed by position without a bounds check.
  void add(const char* key, const char* symbol, const char* expSort, std::vector<double> values) {
    b.addSheet(key, symbol, expSort);
    for (size_t i = 0; i < values.size(); ++i) b.setSheetValue(key, kColumns[i], values[i]);
  }
  // Reads the boxes as displayed, so the number format is tested along with the sum: 1.06, not
  // 1.0600.
  std::vector<std::string> boxTexts(Opened<frmAggregate>& w) {
    std::vector<std::string> out;
    for (const char* name : kBoxes) out.push_back(w->box(name)->text().toStdString());
    return out;
  }
};

// Keeps the order of the list, so comparisons check sorting as well as content.
std::vector<std::string> entries(QListWidget* list, bool selectedOnly) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) {
    if (!selectedOnly || list->item(i)->isSelected())
      out.push_back(list->item(i)->text().toStdString());
  }
  return out;
}

TEST(frmAggregate, SumsTheSelectedSheetsOfTheActiveSymbol) {
  AggregateWindow f;
  // Must come before the window opens, which takes its starting symbol from the active sheet.
  f.activate("NIFTYFEB");
  Opened<frmAggregate> w(f.ctx);
  EXPECT_EQ(w->windowTitle(), "Aggregate");
  auto* symbols = w.child<QComboBox>("comSymbol");
  ASSERT_EQ(symbols->count(), 2);
  EXPECT_EQ(symbols->itemText(0), "NIFTY");  // NIFTYJAN and RELIANCEJAN share the expiry
  EXPECT_EQ(symbols->itemText(1), "RELIANCE");
  EXPECT_EQ(symbols->currentText(), "NIFTY");
  auto* list = w.child<QListWidget>("lstSheets");
  EXPECT_EQ(entries(list, false), (std::vector<std::string>{"NIFTYJAN", "NIFTYFEB", "NIFTYMAR"}));
  // Every listed sheet starts out selected.
  EXPECT_EQ(entries(list, true), entries(list, false));
  // All three: -195 + 50 + 1 = -144; 65 - 20 + 1 = 46; 0.1 + 0.2 + 1.5 = 1.8; 12 - 2 + 1 = 11;
  // -30 + 5 + 1 = -24; 4 - 1 + 1 = 4; 130 - 65 + 1 = 66; 0 + 10 + 1 = 11; -260 + 1000 + 1 = 741;
  // 168 + 2 + 1 = 171; 1234.5678 + 0.0001 + 1 = 1235.5679; 0.0475 + 0.0125 + 1 = 1.06.
  EXPECT_EQ(f.boxTexts(w), (std::vector<std::string>{"-144", "46", "1.8", "11", "-24", "4", "66",
                                                     "11", "741", "171", "1235.5679", "1.06"}));

  // NIFTYMAR deselected: nothing changes until Process, which sums JAN and FEB only.
  list->item(2)->setSelected(false);
  EXPECT_EQ(f.boxTexts(w)[8], "741");
  w.child<QPushButton>("cmdProcess")->click();
  // -195 + 50 = -145; 45; 0.3; 10; -25; 3; 65; 10; 740; 170; 1234.5679; 0.06.
  EXPECT_EQ(f.boxTexts(w), (std::vector<std::string>{"-145", "45", "0.3", "10", "-25", "3", "65",
                                                     "10", "740", "170", "1234.5679", "0.06"}));
  // Nothing selected: every box 0.
  list->clearSelection();
  w.child<QPushButton>("cmdProcess")->click();
  // An empty selection gives "0", unlike a book without sheets, where the box stays blank.
  EXPECT_EQ(f.boxTexts(w), std::vector<std::string>(12, "0"));
  EXPECT_EQ(f.b.logText(), "");
}

TEST(frmAggregate, OtherSymbolsUnknownSymbolsAndAFailingProcess) {
  AggregateWindow f;
  Opened<frmAggregate> w(f.ctx);  // no active sheet window: the first symbol
  auto* symbols = w.child<QComboBox>("comSymbol");
  auto* list = w.child<QListWidget>("lstSheets");
  EXPECT_EQ(symbols->currentText(), "NIFTY");
  // No Process click follows: choosing the symbol alone refills, selects and sums.
  test::choose(symbols, "RELIANCE");
  EXPECT_EQ(entries(list, true), std::vector<std::string>{"RELIANCEJAN"});
  EXPECT_EQ(f.boxTexts(w), (std::vector<std::string>{"-100", "0", "0", "0", "0", "0", "0", "100",
                                                     "3250", "381", "0", "0.0129"}));

  // A typed symbol without sheets empties the list; the boxes keep their sums.
  symbols->lineEdit()->clear();
  test::typeInto(symbols->lineEdit(), "TCS");
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(f.boxTexts(w)[8], "3250");

  // A selected sheet deleted since the list was filled: Process fails, logged, boxes untouched.
  test::choose(symbols, "NIFTY");
  // Holds the three-sheet sums, Balance 741 among them, for comparison after the failure.
  const auto before = f.boxTexts(w);
  f.b.db.exec("DELETE FROM [TempSheetList] WHERE [Sheet] = 'NIFTYMAR'");
  // Makes a recalculation visible: with NIFTYJAN at 5 instead of -260, JAN and FEB would give
  // 1005, so an unchanged 741 proves that no partial sum reached the boxes.
  f.b.setSheetValue("NIFTYJAN", "Balance", 5);
  w.child<QPushButton>("cmdProcess")->click();
  EXPECT_EQ(f.boxTexts(w), before);
  EXPECT_NE(f.b.logText().find(" in AGGPROCESS"), std::string::npos) << f.b.logText();
  // The failure goes to the log only; the user gets no message box.
  EXPECT_TRUE(f.b.app.boxes.empty());
}

TEST(frmAggregate, WithoutSheetsTheListsAndBoxesStayEmpty) {
  test::AnalysisFixture f;
  Opened<frmAggregate> w(f.ctx);
  EXPECT_EQ(w.child<QComboBox>("comSymbol")->count(), 0);
  EXPECT_EQ(w.child<QListWidget>("lstSheets")->count(), 0);
  EXPECT_EQ(w->box("txtBal")->text(), "");
  EXPECT_EQ(f.b.logText(), "");
}

}  // namespace
}  // namespace quillon
