#include "frmsimulation.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysistestsupport.h"
#include "gridhelpers.h"

namespace quillon {
namespace {

using test::Opened;

// NIFTYJAN at 2437 with no days left, long 100 futures at 2400 and one call on 2400 at no
// volatility; every level's figures are the expiry ones:
//   Today = 100 (L - 2400) + max(L - 2400, 0), D_Today = whole(call delta: 0 below, 0.5 at,
//   1 above the strike), DN_Today = -(100 + D).
// Its own ladder: 5 levels below and 15 above, 10 apart.
struct SimulationWindow : test::AnalysisFixture {
  SimulationWindow() {
    b.addSheet("NIFTYJAN", "NIFTY", "20070125");
    b.setSheetValue("NIFTYJAN", "Market", 2437);
    b.setSheetValue("NIFTYJAN", "PriceDiff", 10);
    b.setSheetValue("NIFTYJAN", "Below", 5);
    b.setSheetValue("NIFTYJAN", "Above", 15);
    b.setSheetValue("NIFTYJAN", "Future", 100);
    b.setSheetValue("NIFTYJAN", "Traded", 2400);
    b.addStrike("NIFTYJAN", 2400);
    b.setStrikeRow("NIFTYJAN", 2400, "CE", 1, 0);
    // A second symbol, earlier in the list, with one sheet of its own.
    b.addSheet("INFYJAN", "INFY", "20070118");
    b.setSheetValue("INFYJAN", "Market", 2000);
    b.setSheetValue("INFYJAN", "PriceDiff", 20);
    b.setSheetValue("INFYJAN", "Below", 2);
    b.setSheetValue("INFYJAN", "Above", 2);
    b.addStrike("INFYJAN", 2000);
    b.setStrikeRow("INFYJAN", 2000, "PE", -1, 0);
  }
};

std::vector<std::string> column(FlexGrid* g, int c) {
  std::vector<std::string> out;
  for (int r = 1; r < g->Rows(); ++r) out.push_back(g->TextMatrix(r, c).toStdString());
  return out;
}

TEST(frmSimulation, OpensOnTheActiveSheetWithItsLadderAndRunsAtOnce) {
  SimulationWindow f;
  f.activate("NIFTYJAN");
  Opened<frmSimulation> w(f.ctx);
  EXPECT_EQ(w->windowTitle(), "Simulation");
  auto* sheets = w.child<QComboBox>("comSheet");
  EXPECT_EQ(sheets->count(), 2);
  EXPECT_EQ(sheets->currentText(), "NIFTYJAN");
  EXPECT_EQ(w.child<QLineEdit>("txtMiddle")->text(), "2430");
  EXPECT_EQ(w.child<QLineEdit>("txtUp")->text(), "5");
  EXPECT_EQ(w.child<QLineEdit>("txtDown")->text(), "15");
  EXPECT_EQ(w.child<QLineEdit>("txtPriceDiff")->text(), "10");
  EXPECT_EQ(w.child<QComboBox>("comChart")->currentText(), "Balance");
  FlexGrid* g = w->grid();
  ASSERT_EQ(g->Rows(), 1 + 21);  // 2380 .. 2580
  EXPECT_EQ(g->gridModel().header(),
            (QStringList{"Market", "Today", "DN_Today", "Expiry", "DN_Expiry"}));
  EXPECT_EQ(g->TextMatrix(1, 0), "2380");
  EXPECT_EQ(g->TextMatrix(21, 0), "2580");
  // At 2380: 100 x -20 = -2000, the call worthless, DN -(100 + 0) = -100.
  EXPECT_EQ(g->TextMatrix(1, 1), "-2000");
  EXPECT_EQ(g->TextMatrix(1, 2), "-100");
  // At 2430: 100 x 30 + 30 = 3030, DN -(100 + 1) = -101.
  EXPECT_EQ(g->TextMatrix(6, 0), "2430");
  EXPECT_EQ(g->TextMatrix(6, 3), "3030");
  EXPECT_EQ(g->TextMatrix(6, 4), "-101");

  // Without an active sheet window the first sheet of the list is simulated.
  f.main.active = nullptr;
  Opened<frmSimulation> second(f.ctx);
  EXPECT_EQ(second.child<QComboBox>("comSheet")->currentText(), "INFYJAN");
  EXPECT_EQ(column(second->grid(), 0),
            (std::vector<std::string>{"1960", "1980", "2000", "2020", "2040"}));
}

TEST(frmSimulation, OkChecksItsBoxesInOrderAndRunsWithWholeNumbers) {
  SimulationWindow f;
  f.activate("NIFTYJAN");
  Opened<frmSimulation> w(f.ctx);
  auto* middle = w.child<QLineEdit>("txtMiddle");
  auto* below = w.child<QLineEdit>("txtUp");
  auto* above = w.child<QLineEdit>("txtDown");
  auto* step = w.child<QLineEdit>("txtPriceDiff");
  struct Case {
    const char* middle;
    const char* below;
    const char* above;
    const char* step;
    const char* message;  // nullptr: accepted
    QLineEdit* focus;
    std::vector<std::string> levels;  // accepted: the levels shown (first, count, last)
  };
  const std::vector<Case> cases = {
      {"abc", "10", "10", "10", "Middle! Invalid", middle, {}},
      {"0", "10", "10", "10", "Middle! Invalid", middle, {}},
      {"99999999999", "10", "10", "10", "Middle! Invalid", middle, {}},
      {"2400", "0.5", "10", "10", "Up! Invalid", below, {}},
      {"2400", "3", "", "10", "Down! Invalid", above, {}},
      {"2400", "3", "7", "0.4", "Price Diff! Invalid", step, {}},
      {"2400", "3", "7", "0.5", "Price Diff! Invalid", step, {}},
      // 2437.6 -> 2438 -> 2430; 2330 .. 2530.
      {"2437.6", "10", "10", "10", nullptr, nullptr, {"2330", "21", "2530"}},
      // 2250 .. 2750, three levels under 2400.
      {"2400", "3", "7", "50", nullptr, nullptr, {"2250", "11", "2750"}},
      // A step of 2.5 is 2; 0.6 levels below is 1: 2398 .. 2402.
      {"2400", "0.6", "1", "2.5", nullptr, nullptr, {"2398", "3", "2402"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.middle) + " " + c.below + " " + c.above + " " + c.step);
    f.b.app.boxes.clear();
    middle->setText(c.middle);
    below->setText(c.below);
    above->setText(c.above);
    step->setText(c.step);
    const std::vector<std::string> before = column(w->grid(), 0);
    w.child<QPushButton>("cmdOK")->click();
    test::settle();
    if (c.message) {
      EXPECT_EQ(f.b.app.boxTexts(), std::vector<std::string>{c.message});
      EXPECT_EQ(QApplication::focusWidget(), c.focus);
      EXPECT_EQ(column(w->grid(), 0), before);  // nothing ran
    } else {
      EXPECT_TRUE(f.b.app.boxes.empty());
      const auto levels = column(w->grid(), 0);
      ASSERT_FALSE(levels.empty());
      EXPECT_EQ(
          (std::vector<std::string>{levels.front(), std::to_string(levels.size()), levels.back()}),
          c.levels);
    }
  }
}

TEST(frmSimulation, CellsAreColouredBySignAndTheChartChoosesTheColumns) {
  SimulationWindow f;
  f.activate("NIFTYJAN");
  Opened<frmSimulation> w(f.ctx);
  w.child<QLineEdit>("txtMiddle")->setText("2400");
  w.child<QLineEdit>("txtUp")->setText("1");
  w.child<QLineEdit>("txtDown")->setText("1");
  w.child<QLineEdit>("txtPriceDiff")->setText("10");
  auto* chart = w.child<QComboBox>("comChart");
  chart->setCurrentText("All");
  FlexGrid* g = w->grid();
  EXPECT_EQ(g->Cols(), 5);  // the choice alone changes nothing
  w.child<QPushButton>("cmdOK")->click();
  ASSERT_EQ(g->Cols(), 15);
  ASSERT_EQ(g->Rows(), 4);
  const QColor W(255, 255, 255), R(255, 0, 0), C(0, 255, 255), G(0, 255, 0), Y(255, 255, 0);
  // Per level, today then expiry (alike, no days left): Today, DN, D, G, T, V, R.
  //   2390: -1000 red,  DN -100 green, D 0 and the rest 0: yellow
  //   2400:     0 cyan, DN -100 green, D whole(0.5) = 0: yellow
  //   2410:  1010 cyan, DN -101 green, D 1: yellow
  const std::vector<std::vector<QColor>> expected = {
      {W, R, G, Y, Y, Y, Y, Y, R, G, Y, Y, Y, Y, Y},
      {W, C, G, Y, Y, Y, Y, Y, C, G, Y, Y, Y, Y, Y},
      {W, C, G, Y, Y, Y, Y, Y, C, G, Y, Y, Y, Y, Y},
  };
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 15; ++c) {
      EXPECT_EQ(g->gridModel().data(g->gridModel().index(r, c), Qt::BackgroundRole).value<QColor>(),
                expected[static_cast<size_t>(r)][static_cast<size_t>(c)])
          << g->TextMatrix(r + 1, 0).toStdString() << " " << g->TextMatrix(0, c).toStdString()
          << " = " << g->TextMatrix(r + 1, c).toStdString();
    }
  }
  EXPECT_EQ(g->TextMatrix(1, 1), "-1000");
  EXPECT_EQ(g->TextMatrix(2, 1), "0");
  EXPECT_EQ(g->TextMatrix(3, 10), "1");  // D_Expiry at 2410

  // "Balance" and "DNeutral" show the same grid; "Delta" its own pair.
  std::vector<std::string> balance;
  for (const char* choice : {"Balance", "DNeutral", "Delta"}) {
    chart->setCurrentText(choice);
    w.child<QPushButton>("cmdOK")->click();
    ASSERT_EQ(g->Cols(), 5) << choice;
    std::string text = gridText(*g).toStdString();
    if (balance.empty()) balance.push_back(text);
    if (std::string(choice) == "Delta") {
      EXPECT_NE(text, balance[0]);
      EXPECT_EQ(g->TextMatrix(0, 2), "D_Today");
    } else {
      EXPECT_EQ(text, balance[0]) << choice;
    }
  }
}

TEST(frmSimulation, SymbolWiseListsEachSymbolOnceAndShowsItsRows) {
  SimulationWindow f;
  f.b.addSheet("NIFTYFEB", "NIFTY", "20070222");
  f.b.setSheetValue("NIFTYFEB", "PriceDiff", 10);
  f.activate("NIFTYJAN");
  Opened<frmSimulation> w(f.ctx);
  w.child<QRadioButton>("optSymbolWise")->click();
  test::settle();
  auto* sheets = w.child<QComboBox>("comSheet");
  ASSERT_EQ(sheets->count(), 2);
  EXPECT_EQ(sheets->itemText(0), "INFY");
  EXPECT_EQ(sheets->itemText(1), "NIFTY");
  // INFY's first sheet gives the ladder: 2000, 2 below and 2 above, 20 apart. The short put on
  // 2000 at no volatility: at 1960 it costs -40.
  EXPECT_EQ(column(w->grid(), 0),
            (std::vector<std::string>{"1960", "1980", "2000", "2020", "2040"}));
  EXPECT_EQ(w->grid()->TextMatrix(1, 1), "-40");
  EXPECT_EQ(test::scalar(f.b.db, "SELECT COUNT(*) FROM SimMin WHERE Sheet = 'INFY'"), 5);

  // Picking NIFTY runs both NIFTY sheets into one row per level (NIFTYFEB has no open option
  // and adds nothing).
  test::choose(sheets, "NIFTY");
  EXPECT_EQ(w->grid()->Rows(), 1 + 21);
  EXPECT_EQ(w->grid()->TextMatrix(6, 1), "3030");
}

}  // namespace
}  // namespace quillon
