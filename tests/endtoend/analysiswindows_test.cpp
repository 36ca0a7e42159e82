// The day goes on in the analysis windows: a simulation of NIFTYJAN from its window's Simulate
// command, the aggregate of its symbol and the expenses of the book, each checked against the
// day's book worked out by hand (traderday.cpp).
#include <QListWidget>

#include "frmaggregate.h"
#include "frmexpense.h"
#include "frmsimulation.h"
#include "traderday.h"

namespace quillon::endtoend {
namespace {

// Chooses a combo box entry as a click in its list does.
TEST_F(TraderDay, SimulationAggregateAndExpensesOfTheDaysBook) {
  ASSERT_NO_FATAL_FAILURE(playTheDay());
  app.boxes.clear();

  // NIFTYJAN: market 3600, 10 days, calls and puts at 20 %, no interest, its ladder 4 steps of
  // 50 each side. Long 130 futures at 3605; long 65 CE 3600 and short 65 PE 3600 (a synthetic
  // future); the premium -422 and the realised 812 of CE 3700 stand at every level.
  frmSheetList* nifty = activate("NIFTYJAN");
  ASSERT_NE(nifty, nullptr);
  action(nifty, "Simulate")->trigger();
  settle();
  auto* sim = qobject_cast<frmSimulation*>(launchers->openWindow(WindowId::Simulation));
  ASSERT_NE(sim, nullptr);
  ASSERT_TRUE(sim->isVisible());
  EXPECT_EQ(child<QComboBox>(sim, "comSheet")->currentText(), "NIFTYJAN");
  EXPECT_EQ(text(child<QLineEdit>(sim, "txtMiddle")), "3600");
  EXPECT_EQ(text(child<QLineEdit>(sim, "txtUp")), "4");
  EXPECT_EQ(text(child<QLineEdit>(sim, "txtDown")), "4");
  EXPECT_EQ(text(child<QLineEdit>(sim, "txtPriceDiff")), "50");
  FlexGrid* g = sim->grid();
  ASSERT_EQ(g->Rows(), 1 + 9);  // 3400 .. 3800
  EXPECT_EQ(g->gridModel().header(),
            (QStringList{"Market", "Today", "DN_Today", "Expiry", "DN_Expiry"}));
  // The synthetic is worth 65 (L - 3600) today (each price kept to two decimals, so within
  // 65 x 0.01) and at expiry; its delta is 65 today and at expiry (at 3600 each leg 0.5).
  // The delta-neutral quantity is -(130 + 65) = -195 at every level.
  //   3400: futures 130 (3400 - 3605) = -26650, synthetic -13000:
  //         -422 - 26650 - 13000 + 812 = -39260
  //   3600: futures -650, synthetic 0 (the call and the put are worth the same):
  //         -422 - 650 + 812 = -260, the sheet's own balance
  //   3800: futures 25350, synthetic 13000: -422 + 25350 + 13000 + 812 = 38740
  struct Level {
    int row;
    const char* market;
    double value;
  };
  for (const Level& l :
       {Level{1, "3400", -39260}, Level{5, "3600", -260}, Level{9, "3800", 38740}}) {
    SCOPED_TRACE(l.market);
    EXPECT_EQ(g->TextMatrix(l.row, 0), l.market);
    EXPECT_NEAR(g->TextMatrix(l.row, 1).toDouble(), l.value, 1);
    EXPECT_EQ(g->TextMatrix(l.row, 2), "-195");
    EXPECT_EQ(g->TextMatrix(l.row, 3).toDouble(), l.value);
    EXPECT_EQ(g->TextMatrix(l.row, 4), "-195");
  }
  EXPECT_EQ(g->TextMatrix(5, 1), "-260");
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempSim] WHERE [Sheet] = 'NIFTYJAN'"), 9);
  if (const char* path = std::getenv("QUILLON_SIMULATION_SCREENSHOT"); path && *path) {
    sim->resize(760, 420);
    settle();
    EXPECT_TRUE(sim->grab().save(QString::fromLocal8Bit(path))) << path;
  }
  sim->close();
  settle();

  // The aggregate of NIFTY: its one sheet's stored totals. Gamma, vega and theta of the two
  // legs cancel; rho does not: 65 x 0.01 x 3600 x 10 / 365 = 64.11 -> 64.
  nifty = activate("NIFTYJAN");
  action(nifty, "mnuAggregate")->trigger();
  settle();
  auto* agg = qobject_cast<frmAggregate*>(launchers->openWindow(WindowId::Aggregate));
  ASSERT_NE(agg, nullptr);
  EXPECT_EQ(child<QComboBox>(agg, "comSymbol")->currentText(), "NIFTY");
  ASSERT_EQ(child<QListWidget>(agg, "lstSheets")->count(), 1);
  const auto aggBoxes = [agg] {
    std::vector<std::string> out;
    for (const char* name : {"txtDN", "txtD", "txtG", "txtV", "txtT", "txtR", "txtFut", "txtEqu",
                             "txtBal", "txtExp", "txtSPAN", "txtExposure"}) {
      out.push_back(agg->box(name)->text().toStdString());
    }
    return out;
  };
  EXPECT_EQ(aggBoxes(), (std::vector<std::string>{"-195", "65", "0", "0", "0", "64", "130", "0",
                                                  "-260", "168", "0", "0.0475"}));
  // RELIANCE: no open option; 100 equity, the balance 3250 and charges 381 of the day's book.
  choose(child<QComboBox>(agg, "comSymbol"), "RELIANCE");
  EXPECT_EQ(aggBoxes(), (std::vector<std::string>{"-100", "0", "0", "0", "0", "0", "0", "100",
                                                  "3250", "381", "0", "0.0129"}));
  agg->close();
  settle();

  // The expenses, recomputed from every trade of the day (all dated 15/01/2007, so all in the
  // month that ends on the expiry 25/01/2007), with the charges of traderday.cpp:
  //   NIFTYJAN  futures 20.1799 + 49.842 + 10.03405 = 80.05595            -> 80.06
  //             options 1.9019 + 41.993055 + 1.0374 + 42.824275 = 87.75663 -> 87.76
  //   RELIANCEJAN futures 138.9825 + 27.907 = 166.8895; equity 41.672 + 47.16 = 88.832;
  //             options 6.65 + 118.0114 = 124.6614
  //   all       futures 246.94545 -> 246.95; equity 88.83; options 212.41803 -> 212.42;
  //             total 246.95 + 88.83 + 212.42 = 548.2
  nifty = activate("NIFTYJAN");
  action(nifty, "mnuExpenses")->trigger();
  settle();
  auto* exp = qobject_cast<frmExpense*>(launchers->openWindow(WindowId::Expense));
  ASSERT_NE(exp, nullptr);
  EXPECT_TRUE(state().boolFRMEXPLOADED);
  EXPECT_EQ(child<QComboBox>(exp, "comSheet")->currentText(), "NIFTYJAN");
  EXPECT_EQ(child<QDateEdit>(exp, "DTPickerMonth1")->date(), QDate(2006, 11, 30));
  EXPECT_EQ(child<QDateEdit>(exp, "DTPickerMonth2")->date(), QDate(2006, 12, 28));
  EXPECT_EQ(child<QDateEdit>(exp, "DTPickerMonth3")->date(), QDate(2007, 1, 25));
  const auto block = [exp] {
    std::vector<std::vector<std::string>> out(4);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        out[static_cast<size_t>(r)].push_back(exp->blockBox(r, c)->text().toStdString());
      }
    }
    return out;
  };
  using Block = std::vector<std::vector<std::string>>;
  EXPECT_EQ(block(), (Block{{"0", "0", "80.06", "80.06"},
                            {"0", "0", "0", "0"},
                            {"0", "0", "87.76", "87.76"},
                            {"0", "0", "167.82", "167.82"}}));
  // One run of one date: a row, a blank row and the total row.
  EXPECT_EQ(exp->grid()->Rows(), 1 + 1 + 2);
  choose(child<QComboBox>(exp, "comSheet"), "---ALL---");
  EXPECT_EQ(block(), (Block{{"0", "0", "246.95", "246.95"},
                            {"0", "0", "88.83", "88.83"},
                            {"0", "0", "212.42", "212.42"},
                            {"0", "0", "548.2", "548.2"}}));
  EXPECT_EQ(exp->grid()->Rows(), 1 + 2 + 2);
  exp->close();
  settle();
  EXPECT_FALSE(state().boolFRMEXPLOADED);
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
  EXPECT_EQ(test::readFile(inst.logPath).find(": Error "), std::string::npos)
      << test::readFile(inst.logPath);
}

}  // namespace
}  // namespace quillon::endtoend
