// The sheet window through its widgets: opening and valuation, totals, input boxes, colours, keys,
// menu and the close rule.
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <set>

#include "numbers.h"
#include "optionpricing.h"
#include "sheetwindow_support.h"

namespace quillon::test {
namespace {

using Instrument = ManualPreset::Instrument;

// The tests compare colours as whole QColor values, so a shade that is merely close to one of
// these fails.
const QColor kRed(255, 0, 0);
const QColor kAqua(0, 255, 255);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);

// Adds nothing to the shared fixture except a suite name. Its tests each build their own sheets,
// while InputBoxTest below prepares one in SetUp.
class SheetWindowTest : public SheetWindowFixture {};

// Black-Scholes without a yield, from the textbook formulas: Theta per calendar day, Vega and Rho
// per point.
struct BlackScholes {
  // All six are for one unit of the underlying. The valuation test multiplies delta, gamma, vega
  // and rho by 100 to match the stored columns, and takes theta as it is.
  double price, delta, gamma, theta, vega, rho;
  // T is in years and r and v are fractions: ten days at 10 and 30 percent are 10.0 / 365, 0.10
  // and 0.30. S, X, T and v must be above zero, because the formulas take log(S / X) and divide by
  // v * sqrtT.
  BlackScholes(double S, double X, double T, double r, double v, bool call) {
    // The cumulative standard normal: N(0) = 0.5 * erfc(0) = 0.5. Going through erfc keeps small
    // lower-tail values accurate, where 1 minus an upper tail would lose digits.
    auto N = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const double pi = std::acos(-1.0);
    const double sqrtT = std::sqrt(T);
    // With S = X = 1500, T = 10/365, r = 0.10 and v = 0.30 the logarithm is 0, so d1 = 0.145 *
    // 0.0274 / 0.04966, about 0.080, and d2 is about 0.030.
    const double d1 = (std::log(S / X) + (r + v * v / 2) * T) / (v * sqrtT);
    const double d2 = d1 - v * sqrtT;
    const double n1 = std::exp(-d1 * d1 / 2) / std::sqrt(2 * pi);
    // The strike discounted to today, shared by price, theta and rho: 1500 over ten days at 10
    // percent gives about 1495.90.
    const double disc = X * std::exp(-r * T);
    // Gamma and vega are the same for a call and a put of one strike, so they stand outside the
    // branch.
    gamma = n1 / (S * v * sqrtT);
    vega = S * n1 * sqrtT / 100;
    const double decay = -S * n1 * v / (2 * sqrtT);
    if (call) {
      price = S * N(d1) - disc * N(d2);
      delta = N(d1);
      theta = (decay - r * disc * N(d2)) / 365;
      rho = disc * T * N(d2) / 100;
    } else {
      price = disc * N(-d2) - S * N(-d1);
      // Put-call parity makes the put's delta the call's delta less 1, which puts it between -1
      // and 0.
      delta = N(d1) - 1;
      // The decay term is shared with the call; only the interest term changes sign, since the
      // holder of a put is due to receive the strike.
      theta = (decay + r * disc * N(-d2)) / 365;
      rho = -disc * T * N(-d2) / 100;
    }
  }
};

// --- Valuation ------------------------------------------------------------------------------

TEST_F(SheetWindowTest, OpeningValuesEveryLegIntoTheStoredColumns) {
  // 100 is the lot size, checked below in txtLotSize. 3 is the exposure margin in percent, which
  // the exposure tests further down rely on.
  addSymbol("TEST", 100, 3);
  // Expiry ten days after the installation's clock (15/01/2007).
  addSheet("TESTJAN", "TEST", "25/01/2007",
           {{"Market", 1500}, {"CallIV", 30}, {"PutIV", 25}, {"IntRate", 10}, {"Days", 99}});
  struct Leg {
    double strike;
    const char* type;
    // Positive is long, negative is short, and 0 keeps the row in the sheet without an open
    // position.
    double units;
  };
  const Leg legs[] = {{1400, "CE", 100}, {1400, "PE", 0}, {1500, "CE", -75},
                      {1500, "PE", -50}, {1600, "CE", 0}, {1600, "PE", 25}};
  // Each row gets the same traded price of 10, which plays no part in the valuation checks below.
  for (const Leg& l : legs) addRow("TESTJAN", l.strike, l.type, l.units, 10);

  frmSheetList& w = open("TESTJAN");

  // The sheet was stored with 99 days. Opening it works out 25 - 15 = 10 from the expiry and the
  // clock, and puts that in both the box and the stored row.
  EXPECT_EQ(text(w, "txtDays"), "10");
  EXPECT_EQ(sheetValue("TESTJAN", "Days"), 10);
  EXPECT_EQ(text(w, "txtLotSize"), "100");
  EXPECT_EQ(text(w, "txtExpiry"), "25/01/2007");
  EXPECT_EQ(text(w, "txtToday"), "15/01/2007");
  // A refresh clears its flag when it succeeds, so two cleared flags show that both the valuation
  // and the totals ran through.
  EXPECT_FALSE(w.boolRefreshTempSheet);
  EXPECT_FALSE(w.boolRefreshMainForm);

  // Each leg against the closed form, worked out here on its own (the standard normal through
  // erfc): the program's normal distribution is a polynomial good to 7.5e-8, and the stored
  // columns keep two (price) or four decimals.
  double sumDelta = 0, sumGamma = 0, sumTheta = 0, sumVega = 0, sumRho = 0;
  for (const Leg& l : legs) {
    const bool call = std::string(l.type) == "CE";
    // The sheet keeps rates and volatilities as percentages, the formulas want fractions: 10
    // becomes 0.10, 30 becomes 0.30 for calls and 25 becomes 0.25 for puts.
    const BlackScholes ref(1500, l.strike, 10.0 / 365, 0.10, call ? 0.30 : 0.25, call);
    SCOPED_TRACE(std::to_string(l.strike) + l.type);
    // Rounding to two decimals alone can move the price by 0.005; the remaining 0.001 leaves room
    // for the approximated normal distribution.
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "Price"), ref.price, 0.006);
    EXPECT_DOUBLE_EQ(rowValue("TESTJAN", l.strike, l.type, "IV"), call ? 30 : 25);
    // Delta is stored per 100 units and kept to four decimals, so rounding accounts for up to
    // 0.00005 of the tolerance.
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "Delta"), 100 * ref.delta, 1e-4);
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "Gamma"), 100 * ref.gamma, 1e-4);
    // Theta has no factor of 100, unlike the four other Greeks. The totals below therefore divide
    // the other sums by 100 and leave this one alone.
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "Theta"), ref.theta, 1e-4);
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "Vega"), 100 * ref.vega, 1e-4);
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "Rho"), 100 * ref.rho, 1e-4);
    // The position columns multiply the one-unit Greek by the units held: a delta of 0.5 on -75
    // units would give -37.5. A row with 0 units must therefore store 0.
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "DVal"), ref.delta * l.units, 1e-3);
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "GVal"), ref.gamma * l.units, 1e-3);
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "TVal"), ref.theta * l.units, 1e-3);
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "VVal"), ref.vega * l.units, 1e-3);
    // RVal carries the factor of 100 that DVal, GVal and VVal do not have.
    EXPECT_NEAR(rowValue("TESTJAN", l.strike, l.type, "RVal"), 100 * ref.rho * l.units, 1e-3);
    // The totals are the sums of the stored columns.
    sumDelta += l.units * rowValue("TESTJAN", l.strike, l.type, "Delta");
    // Summing the stored, already rounded columns matters: sums of the exact Greeks could round to
    // another whole number in the boxes.
    sumGamma += l.units * rowValue("TESTJAN", l.strike, l.type, "Gamma");
    sumTheta += l.units * rowValue("TESTJAN", l.strike, l.type, "Theta");
    sumVega += l.units * rowValue("TESTJAN", l.strike, l.type, "Vega");
    sumRho += l.units * rowValue("TESTJAN", l.strike, l.type, "Rho");
  }
  // The stored deltas are per 100 units, so the sum of units times delta is divided by 100 before
  // it is rounded to a whole number.
  EXPECT_EQ(text(w, "txtDelta"), std::to_string(whole(sumDelta / 100)));
  EXPECT_EQ(text(w, "txtGamma"), decimalText(roundEven(sumGamma / 100, 2)));
  EXPECT_EQ(text(w, "txtTheta"), std::to_string(whole(sumTheta)));
  EXPECT_EQ(text(w, "txtVega"), std::to_string(whole(sumVega / 100)));
  EXPECT_EQ(text(w, "txtRho"), std::to_string(whole(sumRho / 100)));

  // The grid shows the open rows (Mini-Max ticked), formatted.
  StrikeGridModel& grid = *w.gridModel();
  // Six rows are stored, but 1400 PE and 1600 CE have no units. That leaves 1400 CE, 1500 CE, 1500
  // PE and 1600 PE, which is why grid row 1 is already the 1500 strike.
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Strike");
  EXPECT_EQ(grid.text(0, 0), "1400.00");
  EXPECT_EQ(grid.text(0, 1), "CE");
  EXPECT_EQ(grid.text(0, 2), "100");
  EXPECT_EQ(grid.text(0, 4),
            QString::fromStdString(formatFixed(rowValue("TESTJAN", 1400, "CE", "Price"), 2)));
  EXPECT_EQ(grid.text(0, 5), "30.0");
  EXPECT_EQ(grid.text(1, 0), "1500.00");
  // Widths in twips; the hidden columns have width 0.
  EXPECT_TRUE(w.MSHFlexGrid1->isColumnHidden(10));
  EXPECT_TRUE(w.MSHFlexGrid1->isColumnHidden(18));
  // A twip is 1/1440 inch, so 900 twips are 60 pixels at 96 dpi. Using the grid's own dpi keeps
  // the check independent of the screen.
  EXPECT_EQ(w.MSHFlexGrid1->columnWidth(2),
            static_cast<int>(std::lround(900.0 * w.MSHFlexGrid1->logicalDpiX() / 1440)));
}

// The last argument of addRow seeds the stored Price with 7 and 8. Finding the same numbers after
// opening proves that the failed valuation did not overwrite them.
TEST_F(SheetWindowTest, ALegThatCannotBeValuedKeepsItsValuesAndIsReported) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1500}, {"CallIV", 30}, {"PutIV", 25}});
  addRow("TESTJAN", 0, "CE", 10, 5, 7);  // a zero strike cannot be valued
  addRow("TESTJAN", 0, "PE", 0, 0, 8);
  addRow("TESTJAN", 1500, "CE", 10, 5);
  addRow("TESTJAN", 1500, "PE", 0, 0);

  open("TESTJAN");

  EXPECT_EQ(inst.app.status[2], "Invalid Option Pricing");
  EXPECT_EQ(rowValue("TESTJAN", 0, "CE", "Price"), 7);
  EXPECT_EQ(rowValue("TESTJAN", 0, "PE", "Price"), 8);
  EXPECT_EQ(rowValue("TESTJAN", 0, "CE", "IV"), 30);  // the volatility is written all the same
  // The 1500 strike comes after the failing one, so a price here shows that one bad leg does not
  // end the valuation of the rest.
  EXPECT_GT(rowValue("TESTJAN", 1500, "CE", "Price"), 0);
}

// No addSymbol call is made for NOSUCH, so the sheet's row exists but the lot size it needs does
// not.
TEST_F(SheetWindowTest, ASheetWithoutItsSymbolIsReportedOnceAndStaysUsable) {
  addSheet("NOSUCHJAN", "NOSUCH", "25/01/2007", {{"Market", 100}});
  addRow("NOSUCHJAN", 100, "CE", 0, 0);
  addRow("NOSUCHJAN", 100, "PE", 0, 0);

  frmSheetList& w = open("NOSUCHJAN");
  const std::string firstPanel = inst.app.status[1];
  EXPECT_NE(firstPanel.find("NOSUCHJAN"), std::string::npos);
  EXPECT_NE(inst.logText().find("SHEETOPEN"), std::string::npos);
  EXPECT_GT(rowValue("NOSUCHJAN", 100, "CE", "Price"), -1);  // the strikes were still valued

  // Totals cannot split into lots without a lot size; repeated refreshes report it once.
  const auto panelWrites = inst.app.statusHistory.size();
  // Setting the flag by hand makes each round try the totals again. Three failing rounds may add
  // one status entry at most, so a repeated refresh cannot flood the panel.
  for (int i = 0; i < 3; ++i) {
    w.boolRefreshMainForm = true;
    w.RefreshFlexGrids();
  }
  EXPECT_LE(inst.app.statusHistory.size(), panelWrites + 1);
  EXPECT_TRUE(w.boolRefreshMainForm);  // a failed step leaves its flag set
  EXPECT_TRUE(w.txtMarket->isEnabled());
}

TEST_F(SheetWindowTest, TheListsHeadingIsNoSheet) {
  frmSheetList w(ctx);
  // The slot is taken from the registry before Load, because Load is told which slot the window
  // occupies.
  const int slot = inst.state.registry.AllocateSheetWindowSlot();
  w.Load("Sheet", slot);
  ASSERT_EQ(inst.app.boxes.size(), 1u);
  EXPECT_EQ(inst.app.boxes[0].text, "Select a Sheet First");
  EXPECT_EQ(inst.app.boxes[0].title, "Sheet Open");
  // Neither flag may stay set after the refusal, or a later refresh would try to value a sheet
  // that does not exist.
  EXPECT_FALSE(w.boolRefreshTempSheet);
  EXPECT_FALSE(w.boolRefreshMainForm);
  EXPECT_EQ(main.sheetListRefreshes, 0);  // no refresh ran
}

// --- Totals ---------------------------------------------------------------------------------

TEST_F(SheetWindowTest, TotalsOfOpenAndFlatRowsFuturesAndEquity) {
  // The lot size of 100 drives the delta-neutral split, and the 3 percent drives the exposure
  // margin of 1290 below.
  addSymbol("TEST", 100, 3);
  // Expiry today: every leg is worth its intrinsic value, with a delta of 0, 1/2 or 1.
  addSheet("TESTJAN", "TEST", "15/01/2007",
           {{"Market", 1000},
            {"CallIV", 20},
            {"PutIV", 20},
            {"Future", 10},
            {"Traded", 990},
            {"Equity", 0},
            {"ETraded", 1234.4},
            {"Expense", 99},
            {"ExpFuture", 11},
            {"ExpEquity", 3},
            {"ExpOptions", 7}});
  addRow("TESTJAN", 900, "CE", 200, 110.5);  // worth 100, delta 1
  addRow("TESTJAN", 900, "PE", -100, 5);     // worth 0, delta 0
  addRow("TESTJAN", 1000, "CE", 0, -250);    // flat, realised -250
  addRow("TESTJAN", 1000, "PE", 0, 300);     // flat, realised 300
  addRow("TESTJAN", 1100, "CE", -300, 20);   // worth 0, delta 0
  addRow("TESTJAN", 1100, "PE", 50, 95);     // worth 100, delta -1

  frmSheetList& w = open("TESTJAN");

  // Option exposure 6,500 + 26,850 and futures 10 x 990: 43,250 of notional.
  EXPECT_EQ(text(w, "txtExposure"), "0.0043");
  // The premium of the open rows, paid as minus and received as plus: -22100 + 500 + 6000 - 4750 =
  // -20350. The two flat rows are left to the realised boxes.
  EXPECT_EQ(text(w, "txtPremiumGain"), "-20350");
  // Units times current worth, without the traded price: 200 x 100 + -300 x 0 = 20000. What was
  // paid is already in the premium, so subtracting it here would count it twice.
  EXPECT_EQ(text(w, "txtCallGainU"), "20000");
  EXPECT_EQ(text(w, "txtPutGainU"), "5000");
  // Futures are measured against their traded price instead: (1000 - 990) x 10 = 100.
  EXPECT_EQ(text(w, "txtFutureGainU"), "100");
  EXPECT_EQ(text(w, "txtEquityGainU"), "0");
  EXPECT_EQ(text(w, "txtCallGainR"), "-250");
  EXPECT_EQ(text(w, "txtPutGainR"), "300");
  EXPECT_EQ(text(w, "txtFutureGainR"), "0");     // futures open
  EXPECT_EQ(text(w, "txtEquityGainR"), "1234");  // equity flat: whole(1234.4)
  // Premium, unrealised and realised gains together: -20350 + 20000 + 5000 + 100 - 250 + 300 +
  // 1234 = 6034.
  EXPECT_EQ(text(w, "txtBalance"), "6034");
  // The total is built from its parts, 11 + 3 + 7 = 21, and replaces the 99 stored in Expense. The
  // net balance is then 6034 - 21 = 6013.
  EXPECT_EQ(text(w, "txtExpTotal"), "21");
  EXPECT_EQ(text(w, "txtNetBalance"), "6013");
  EXPECT_EQ(text(w, "txtCallLong"), "200");
  EXPECT_EQ(text(w, "txtCallShort"), "-300");
  // Long and short are summed apart and the short side keeps its sign, so the net is a plain sum:
  // 200 + -300 = -100.
  EXPECT_EQ(text(w, "txtCallNet"), "-100");
  EXPECT_EQ(text(w, "txtPutLong"), "50");
  EXPECT_EQ(text(w, "txtPutShort"), "-100");
  EXPECT_EQ(text(w, "txtPutNet"), "-50");
  // Net delta 200 x 1 + 50 x -1 = 150 with 10 futures: DN -160, two lots short and 40 in equity.
  EXPECT_EQ(text(w, "txtDelta"), "150");
  // The quantity that cancels the delta of options and futures together: -(150 + 10) = -160.
  EXPECT_EQ(text(w, "txtDeltaNeutral"), "-160");
  // -160 is -1.6 lots of 100, which rounds to -2 lots or -200 units. Equity takes the difference,
  // -160 - (-200) = 40.
  EXPECT_EQ(text(w, "txtDNFuture"), "-200");
  EXPECT_EQ(text(w, "txtDNEquity"), "40");
  // The average prices show two decimals after the colouring.
  EXPECT_EQ(text(w, "txtFutureTraded"), "990.00");
  EXPECT_EQ(text(w, "txtEquityTraded"), "1234.40");

  // Per strike: DN / Delta x 100, and 0 where the delta is 0.
  EXPECT_EQ(rowValue("TESTJAN", 900, "CE", "DNeutral"), -160);
  EXPECT_EQ(rowValue("TESTJAN", 900, "PE", "DNeutral"), 0);
  EXPECT_EQ(rowValue("TESTJAN", 1000, "CE", "DNeutral"), -320);
  EXPECT_EQ(rowValue("TESTJAN", 1000, "PE", "DNeutral"), 320);
  EXPECT_EQ(rowValue("TESTJAN", 1100, "CE", "DNeutral"), 0);
  EXPECT_EQ(rowValue("TESTJAN", 1100, "PE", "DNeutral"), 160);

  // The stored row.
  EXPECT_EQ(sheetValue("TESTJAN", "Balance"), 6034);
  EXPECT_EQ(sheetValue("TESTJAN", "Expense"), 21);
  EXPECT_EQ(sheetValue("TESTJAN", "Prim"), -20350);
  // The open premium plus the realised option results: -20350 - 250 + 300 = -20300.
  EXPECT_EQ(sheetValue("TESTJAN", "PrimR"), -20300);
  EXPECT_EQ(sheetValue("TESTJAN", "EquR"), 1234);
  EXPECT_EQ(sheetValue("TESTJAN", "CallU"), 20000);
  EXPECT_EQ(sheetValue("TESTJAN", "DNeutral"), -160);
  EXPECT_EQ(sheetValue("TESTJAN", "Delta"), 150);
  EXPECT_EQ(sheetValue("TESTJAN", "Stock"), 0);
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "Exposure"), 0.0043);
  // Worked out from the rounded exposure: 0.0043 crore is 43,000, and 3 percent of that is 1290.
  // The unrounded 43,250 would give 1297.5.
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "Exposure Margin"), 1290);
  EXPECT_EQ(sheetValue("TESTJAN", "NetBalance"), 0);  // never written
  EXPECT_GE(main.sheetListRefreshes, 1);
}

TEST_F(SheetWindowTest, ExposureInCroresAndItsMargin) {
  addSymbol("TEST", 100, 3);
  addSheet(
      "TESTJAN", "TEST", "25/01/2007",
      {{"Market", 4500.125}, {"Future", 1}, {"Traded", 12345678}, {"Equity", 20}, {"ETraded", 0}});
  frmSheetList& w = open("TESTJAN");
  // One crore is ten million, so 1 x 12345678 shows as 1.2346. The equity was traded at 0 and adds
  // nothing.
  EXPECT_EQ(text(w, "txtExposure"), "1.2346");
  // Again taken from the rounded figure: 12,346,000 x 3 percent = 370380, where the exact notional
  // would give 370370.34.
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "Exposure Margin"), 370380);
  // 4500.125 has an exact binary form, so this is a true tie and shows the rounding rule rather
  // than a floating-point accident.
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "Market"), 4500.12);  // two decimals, half to even
  // The stock value uses the market as it was entered: 4500.125 x 20 = 90002.5, which whole() then
  // rounds.
  EXPECT_EQ(sheetValue("TESTJAN", "Stock"), whole(4500.125 * 20));
}

// With no option rows the delta comes from the futures alone, so the neutral quantity is simply
// the futures units with the opposite sign.
TEST_F(SheetWindowTest, DeltaNeutralSplitIntoLotsAndRealisedFutures) {
  struct Case {
    double lot;
    double future, traded;
    // In each case the futures and equity parts add up to dn, for example -200 + 50 = -150. A
    // change to the rounding of lots must keep that sum.
    const char *dn, *dnFuture, *dnEquity, *futR, *futU;
  };
  const Case cases[] = {
      {100, 150, 1000, "-150", "-200", "50", "0", "0"},   // -1.5 lots go to -2
      {100, 250, 1000, "-250", "-200", "-50", "0", "0"},  // -2.5 lots go to the even -2
      {50, -40, 1000, "40", "50", "-10", "0", "0"},       // 0.8 lots go to 1
      {100, 0, 555.5, "0", "0", "0", "556", "0"},         // flat: whole(555.5) realised
      {100, 3, 999.5, "-3", "0", "-3", "0", "2"},         // open: (1000 - 999.5) x 3 = 1.5
  };
  // Lot sizes differ between the cases and belong to the symbol, so each case gets its own symbol
  // and sheet: SYM0 with SYM0JAN, then SYM1 with SYM1JAN.
  int n = 0;
  for (const Case& c : cases) {
    const std::string symbol = "SYM" + std::to_string(n++);
    const std::string key = symbol + "JAN";
    addSymbol(symbol, c.lot, 3);
    addSheet(key, symbol, "25/01/2007",
             {{"Market", 1000}, {"Future", c.future}, {"Traded", c.traded}});
    frmSheetList& w = open(key);
    SCOPED_TRACE(key);
    EXPECT_EQ(text(w, "txtDeltaNeutral"), c.dn);
    EXPECT_EQ(text(w, "txtDNFuture"), c.dnFuture);
    EXPECT_EQ(text(w, "txtDNEquity"), c.dnEquity);
    EXPECT_EQ(text(w, "txtFutureGainR"), c.futR);
    EXPECT_EQ(text(w, "txtFutureGainU"), c.futU);
  }
}

// The short 30000 futures make the neutral quantity large, and a tiny delta as divisor makes the
// per-strike quantity larger still.
TEST_F(SheetWindowTest, AStrikeWithAlmostNoDeltaGetsNoOverflowingQuantity) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007",
           {{"Market", 1000}, {"CallIV", 20}, {"PutIV", 20}, {"Future", -30000}, {"Traded", 1000}});
  addRow("TESTJAN", 1000, "CE", 0, 0);
  addRow("TESTJAN", 1000, "PE", 0, 0);
  // A call so far out of the money that its stored delta is 0.0001: 30000 / 0.0001 x 100 is far
  // beyond a whole number.
  const OptionPricing pricing(inst.app, inst.log);
  // Walks the strike up one point at a time until the delta, scaled and rounded as the sheet
  // stores it, has fallen to 0.0001 or less. The assertion that follows rules out a jump straight
  // to 0, where the plain zero-delta rule would apply instead.
  double far = 1000;
  while (roundEven(100 * pricing.AllGreeks("BAS", "CE", 1000, far, 10.0 / 365, 0, 0, 0.2)->OptDelta,
                   4) > 0.0001) {
    far += 1;
  }
  ASSERT_EQ(
      roundEven(100 * pricing.AllGreeks("BAS", "CE", 1000, far, 10.0 / 365, 0, 0, 0.2)->OptDelta,
                4),
      0.0001);
  // 30000 / 0.0001 x 100 is 30,000,000,000, while a 32-bit integer ends at 2,147,483,647.
  addRow("TESTJAN", far, "CE", 0, 0);
  addRow("TESTJAN", far, "PE", 0, 0);
  frmSheetList& w = open("TESTJAN");
  EXPECT_EQ(text(w, "txtDeltaNeutral"), "30000");
  // The oversized strike must not abort the step: the sheet's totals and the quantities of the
  // other strikes are still written.
  EXPECT_EQ(sheetValue("TESTJAN", "DNeutral"), 30000);  // the totals were stored
  const double atm = rowValue("TESTJAN", 1000, "CE", "Delta");
  // The expected value starts from the stored delta, about 50.66 here, which gives a quantity of
  // about 59,200.
  EXPECT_EQ(rowValue("TESTJAN", 1000, "CE", "DNeutral"), whole(30000 / atm * 100));
  EXPECT_EQ(rowValue("TESTJAN", far, "CE", "Delta"), 0.0001);
  // A quantity that does not fit is stored as 0, the same value a strike without any delta gets.
  EXPECT_EQ(rowValue("TESTJAN", far, "CE", "DNeutral"), 0);
}

// --- Input boxes ----------------------------------------------------------------------------

class InputBoxTest : public SheetWindowFixture {
 protected:
  // CallIV is a whole number and PutIV has a fraction on purpose: the two volatility tests below
  // depend on that difference.
  void SetUp() override {
    addSymbol("TEST", 100, 3);
    addSheet("TESTJAN", "TEST", "30/01/2026",
             {{"Market", 1000}, {"CallIV", 25}, {"PutIV", 25.5}, {"IntRate", 10}});
    addRow("TESTJAN", 1000, "CE", 10, 20);
    addRow("TESTJAN", 1000, "PE", 0, 0);
    w = &open("TESTJAN");
  }
  // Points at the window that open() returned. SetUp fills it before each test body runs, and the
  // tests only borrow it.
  frmSheetList* w = nullptr;
};

// The cases share one window and one sheet, so their order counts: the stored 100000 expected
// after "abc" is what the cases before it left there.
TEST_F(InputBoxTest, MarketLevelChecks) {
  struct Case {
    const char* typed;
    const char* boxAfter;
    // The sheet's value after the entry. It can differ from the box: "abc" turns the box to 0
    // while the sheet keeps 100000.
    double stored;
    const char* message;  // "" for none
  };
  const Case cases[] = {
      {"100000", "100000", 100000, ""},
      {"100001", "100000", 100000, "Max Market Value = 100000"},
      {"abc", "0", 100000, "Input Numeric Value"},
      {"-5", "-5", -5, ""},  // no lower limit
      {"1234.5", "1234.5", 1234.5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Messages gather over the whole test, so they are dropped before each entry to leave only
    // those of the current case.
    inst.app.boxes.clear();
    typeAndEnter(w->txtMarket, c.typed);
    EXPECT_EQ(text(*w, "txtMarket"), c.boxAfter);
    EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "Market"), c.stored);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(messages().empty());
    } else {
      EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    }
  }
}

TEST_F(InputBoxTest, VolatilityAppliesOnlyWhenItsWholeNumberChanges) {
  // Read before anything is typed, as the base for checking that a higher volatility raises the
  // call's price.
  const double priceAt25 = rowValue("TESTJAN", 1000, "CE", "Price");
  typeAndEnter(w->txtCallIV, "25.4");
  // 25.4 rounds to 25, which equals the remembered value, so nothing is stored or valued again.
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "CallIV"), 25);
  EXPECT_EQ(text(*w, "txtCallIV"), "25.4");  // kept until the next valuation
  // A valuation rewrites the box from the sheet, which is when the ignored 25.4 disappears.
  w->RefreshTempSheet();
  EXPECT_EQ(text(*w, "txtCallIV"), "25");

  typeAndEnter(w->txtCallIV, "25.6");
  // 25.6 rounds to 26 and differs from 25, so it is applied. The full 25.6 is stored; the rounded
  // number serves only for the comparison.
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "CallIV"), 25.6);
  EXPECT_GT(rowValue("TESTJAN", 1000, "CE", "Price"), priceAt25);
  // 26 is remembered: 26.4 counts as no change.
  typeAndEnter(w->txtCallIV, "26.4");
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "CallIV"), 25.6);
}

// The rounded entry is compared with an unrounded remembered value. 25.5 becomes 26, which never
// equals 25.5, so typing the same number again still counts as a change.
TEST_F(InputBoxTest, PutVolatilityWithAFractionCountsAsChangedEveryTime) {
  // Behind the window's back; only a store of the four boxes puts the window's market back.
  setSheetValue("TESTJAN", "Market", 1234);
  typeAndEnter(w->txtCallIV, "25");  // unchanged: nothing stored
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "Market"), 1234);
  setSheetValue("TESTJAN", "Market", 1234);
  // Puts 1000 in the box without applying it. If the next entry stores the boxes, this replaces
  // the 1234 in the sheet, which makes the store visible.
  w->txtMarket->setText("1000");
  typeAndEnter(w->txtPutIV, "25.5");  // remembered 25.5, test value 26: stored again
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "Market"), 1000);
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "PutIV"), 25.5);
}

TEST_F(InputBoxTest, DaysMoveTheValuationDate) {
  // The valuation date is the expiry less the days: 30/01/2026 - 5 = 25/01/2026. With -2 it falls
  // after the expiry, on 01/02/2026.
  typeAndEnter(w->txtDays, "5");
  EXPECT_EQ(text(*w, "txtToday"), "25/01/2026");
  EXPECT_EQ(sheetValue("TESTJAN", "Days"), 5);
  EXPECT_EQ(text(*w, "txtDays"), "5");
  typeAndEnter(w->txtDays, "-2");
  EXPECT_EQ(text(*w, "txtToday"), "01/02/2026");
  // Days typed equal to the remembered days store nothing.
  setSheetValue("TESTJAN", "CallIV", 40);
  typeAndEnter(w->txtDays, "-2");
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "CallIV"), 40);
}

TEST_F(InputBoxTest, FocusSelectsTheWholeTextAndLeavingAppliesIt) {
  w->activateWindow();
  // Focus events reach a widget only in the active window, and activation arrives later from the
  // window system, so it has to be awaited.
  ASSERT_TRUE(waitFor([this] { return w->isActiveWindow(); }));
  w->txtMarket->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitFor([this] { return w->txtMarket->hasFocus(); }));
  // Runs whatever the focus change queued before the selection is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(w->txtMarket->selectedText(), "1000");
  // Setting the text alone does not apply it; the sheet changes when the focus moves to the days
  // box.
  w->txtMarket->setText("1010");
  w->txtDays->setFocus(Qt::TabFocusReason);  // leaving the market box applies it
  ASSERT_TRUE(waitFor([this] { return w->txtDays->hasFocus(); }));
  EXPECT_DOUBLE_EQ(sheetValue("TESTJAN", "Market"), 1010);
  EXPECT_EQ(w->txtDays->selectedText(), w->txtDays->text());
}

TEST_F(InputBoxTest, TypingStopsAtTheLongestTextButTheProgramWritesMore) {
  // validate() takes the cursor position by reference, so it needs a variable; its value does not
  // matter here.
  int pos = 0;
  QString eight = "12345678";
  // The market box takes seven characters, so the eighth is refused. The days box refuses a third.
  EXPECT_EQ(w->txtMarket->validator()->validate(eight, pos), QValidator::Invalid);
  QString seven = "1234567";
  EXPECT_EQ(w->txtMarket->validator()->validate(seven, pos), QValidator::Acceptable);
  QString threeDays = "100";
  EXPECT_EQ(w->txtDays->validator()->validate(threeDays, pos), QValidator::Invalid);
  // Nine characters, two more than can be typed: the limit must not cut numbers that the program
  // itself writes.
  w->setBoxText("txtMarket", "12345.678");
  EXPECT_EQ(text(*w, "txtMarket"), "12345.678");
}

// --- Colours --------------------------------------------------------------------------------

TEST_F(SheetWindowTest, GridColoursInTheOpenRowsAndAllRowsViews) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1000}, {"CallIV", 18.25}, {"PutIV", 20}});
  addRow("TESTJAN", 900, "CE", -10, 50);  // short call
  addRow("TESTJAN", 900, "PE", 5, 3);     // long put
  addRow("TESTJAN", 1000, "CE", 0, 0);
  addRow("TESTJAN", 1000, "PE", 0, 0);
  frmSheetList& w = open("TESTJAN");
  StrikeGridModel& g = *w.gridModel();
  // An invalid QVariant would turn into an invalid QColor here, so a cell without its own colour
  // fails the comparisons. The one cell expected to have none is tested with isValid() instead.
  auto colour = [&g](int row, int column) {
    return g.data(g.index(row, column), Qt::ForegroundRole).value<QColor>();
  };

  // Open rows: CE rows yellow, PE rows green, units and price red or aqua by sign.
  ASSERT_EQ(g.rowCount(), 2);
  EXPECT_EQ(colour(0, 0), kYellow);
  EXPECT_EQ(colour(0, 2), kRed);
  EXPECT_EQ(colour(0, 3), kRed);
  EXPECT_EQ(colour(1, 0), kGreen);
  EXPECT_EQ(colour(1, 2), kAqua);
  EXPECT_EQ(g.text(0, 5), "18.3");  // 18.25 half away from zero

  // All rows: even grid rows green, units aqua from 0 up.
  w.chkMiniMax->click();
  // Unticking Mini-Max brings in the two flat rows of the 1000 strike and switches to the other
  // colour rule.
  ASSERT_EQ(g.rowCount(), 4);
  EXPECT_FALSE(g.data(g.index(0, 0), Qt::ForegroundRole).isValid());  // the grid's yellow
  EXPECT_EQ(colour(0, 2), kRed);
  // The rule counts the heading as grid row 0, so the even grid rows are rows 1 and 3 of the
  // model.
  EXPECT_EQ(colour(1, 0), kGreen);
  EXPECT_EQ(colour(1, 2), kAqua);
  EXPECT_EQ(colour(2, 2), kAqua);  // 0 units
  EXPECT_EQ(colour(3, 5), kGreen);
  EXPECT_EQ(g.text(2, 0), "1000.00");
}

// A price tick tells the grid only the cells that changed; what it shows is what a grid bound
// afresh shows.
TEST_F(SheetWindowTest, APriceTickChangesOnlyTheCellsWhoseValuesMoved) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1000}, {"CallIV", 18.25}, {"PutIV", 20}});
  addRow("TESTJAN", 900, "CE", -10, 50);
  addRow("TESTJAN", 900, "PE", 5, 3);
  addRow("TESTJAN", 1000, "CE", 0, 0);
  addRow("TESTJAN", 1000, "PE", 0, 0);
  frmSheetList& w = open("TESTJAN");
  // Clicked before the signals are connected, so the reset caused by changing the view is not
  // counted.
  w.chkMiniMax->click();  // every row
  StrikeGridModel& g = *w.gridModel();
  ASSERT_EQ(g.rowCount(), 4);
  // Takes a copy of each cell's text and colour. 0 stands for no colour and cannot be mistaken for
  // black, because rgb() returns an opaque value with its alpha bits set.
  auto cells = [&g] {
    std::vector<std::pair<QString, QRgb>> out;
    for (int r = 0; r < g.rowCount(); ++r) {
      for (int c = 0; c < g.columnCount(); ++c) {
        const QVariant colour = g.data(g.index(r, c), Qt::ForegroundRole);
        out.emplace_back(g.text(r, c), colour.isValid() ? colour.value<QColor>().rgb() : 0);
      }
    }
    return out;
  };
  int resets = 0;
  std::vector<std::pair<QModelIndex, QModelIndex>> told;
  QObject::connect(&g, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&g, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) { told.emplace_back(a, b); });
  const auto before = cells();

  // The handler is called directly, so the new market is applied without depending on real focus
  // changes.
  w.txtMarket->setText("1010");
  w.txtMarket_LostFocus();
  // A model reset would make the view drop its current cell and selection, so a price tick has to
  // announce changed cells instead.
  EXPECT_EQ(resets, 0);
  ASSERT_FALSE(told.empty());
  std::vector<bool> priceTold(4, false);
  for (const auto& [a, b] : told) {
    EXPECT_GE(a.column(), 4) << "strike, type, units and traded price did not change";
    // A row counts as told only if the last range announced for it starts at the price column. A
    // later range starting further right would set it back to false.
    for (int r = a.row(); r <= b.row(); ++r) priceTold[static_cast<size_t>(r)] = a.column() == 4;
  }
  EXPECT_EQ(priceTold, std::vector<bool>(4, true));
  const auto after = cells();
  // Guards the comparisons below: had the tick changed nothing, they would pass without proving
  // anything.
  EXPECT_NE(after, before);

  // The same tick again changes nothing.
  told.clear();
  // Both flags are set by hand so that valuation and totals run in full, though every result
  // equals the one already shown.
  w.boolRefreshTempSheet = true;
  w.boolRefreshMainForm = true;
  w.RefreshFlexGrids();
  EXPECT_TRUE(told.empty());

  // Bound afresh (open rows, then every row again), the grid shows the same cells.
  w.chkMiniMax->click();
  w.chkMiniMax->click();
  // One reset per click, since each switch of view binds the rows anew.
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(cells(), after);
}

TEST_F(SheetWindowTest, BoxesColourBySign) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1000}, {"Future", -5}, {"Traded", 990}});
  frmSheetList& w = open("TESTJAN");
  EXPECT_EQ(textColour(w, "txtFuture"), kRed);
  EXPECT_EQ(textColour(w, "txtFutureTraded"), kRed);  // takes its units' colour
  // setBoxText changes only the text. The colours follow when ColorTextBoxes runs, so several
  // boxes can be set first.
  w.setBoxText("txtBalance", "0");
  w.setBoxText("txtNetBalance", "-0.01");
  w.setBoxText("txtFuture", "5");
  w.ColorTextBoxes();
  // Zero counts as not negative and is aqua. -0.01 is red, so the sign is judged before any
  // rounding to a whole number.
  EXPECT_EQ(textColour(w, "txtBalance"), kAqua);
  EXPECT_EQ(textColour(w, "txtNetBalance"), kRed);
  // The average price is positive in both checks; its colour changes because the units went from
  // -5 to 5.
  EXPECT_EQ(textColour(w, "txtFutureTraded"), kAqua);
  // Boxes outside the rule keep their design colours.
  EXPECT_EQ(textColour(w, "txtCallIV"), kYellow);
  EXPECT_EQ(textColour(w, "txtPutIV"), kGreen);
  EXPECT_EQ(w.box("txtBalance")->palette().color(QPalette::Base), QColor(0, 0, 0));
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
 public:
  // Returning false passes the event on, so the watched widget still paints normally.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++painted[watched->objectName()];
    return false;
  }
  // Keyed by object name, so widgets sharing a name would share a count.
  std::map<QString, int> painted;
};

// Text cursors stand still while it lives.
struct NoCursorFlash {
  // A flash time of 0 stops the blinking. It applies to the whole application, so it has to be put
  // back for the tests that follow.
  NoCursorFlash() { QApplication::setCursorFlashTime(0); }
  // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
  ~NoCursorFlash() { QApplication::setCursorFlashTime(flashTime); }
  NoCursorFlash(const NoCursorFlash&) = delete;
  NoCursorFlash& operator=(const NoCursorFlash&) = delete;
  // Member initialisers run before the constructor's body, so this saves the old time before it is
  // set to 0.
  const int flashTime = QApplication::cursorFlashTime();
};

TEST_F(SheetWindowTest, ARefreshRepaintsOnlyTheBoxesWhoseTextOrColourChanged) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007",
           {{"Market", 1000}, {"CallIV", 18.25}, {"PutIV", 20}, {"Future", 5}, {"Traded", 990}});
  addRow("TESTJAN", 1000, "CE", -10, 50);
  frmSheetList& w = open("TESTJAN");
  // No box has the focus and no text cursor blinks while the paints are counted: a focus that
  // comes with the window's activation, and a blinking cursor, paint a box too. The activation is
  // awaited first, so that it cannot hand a box the focus once the count has begun.
  const NoCursorFlash noFlash;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // The window remembers which child should have the focus, and the application knows which widget
  // has it now. Both are cleared so that neither can cause a paint later.
  if (QWidget* f = w.focusWidget()) f->clearFocus();
  if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  // Flushes paints still waiting from the opening before the counter is attached.
  QCoreApplication::processEvents();
  PaintCounter counter;
  const QList<QLineEdit*> boxes = w.findChildren<QLineEdit*>();
  const QList<QGroupBox*> groups = w.findChildren<QGroupBox*>();
  ASSERT_FALSE(groups.isEmpty());
  for (QLineEdit* b : boxes) b->installEventFilter(&counter);
  for (QGroupBox* g : groups) {
    // The counter tells widgets apart by name, so each group is named after its title, with a
    // prefix that keeps it distinct from the boxes.
    g->setObjectName("group " + g->title());
    g->installEventFilter(&counter);
  }
  struct Shown {
    QString text;
    // Equal cache keys mean equal palette contents, so one number stands for all the colours of a
    // box.
    qint64 palette;
  };
  auto shown = [&boxes] {
    std::map<QString, Shown> out;
    for (QLineEdit* b : boxes) out[b->objectName()] = {b->text(), b->palette().cacheKey()};
    return out;
  };
  const auto before = shown();

  // The four average-price boxes are written with their number and then given two decimals (in
  // that order, with the pump between): they paint on every refresh.
  const std::set<QString> rewritten = {"txtFutureTraded", "txtEquityTraded", "txtFutureTradedAgg",
                                       "txtEquityTradedAgg"};
  auto paintedOutside = [&](const std::set<QString>& allowed) {
    std::set<QString> out;
    for (const auto& [name, n] : counter.painted) {
      // The test for n > 0 is needed because reading counter.painted[name] further down adds an
      // entry of 0 for a name that never painted.
      if (n > 0 && !allowed.count(name) && !rewritten.count(name)) out.insert(name);
    }
    return out;
  };

  // A refresh that finds every value as shown sets no other text and no palette, and paints no
  // other box and no group.
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  ASSERT_TRUE(w.isActiveWindow());
  w.boolRefreshTempSheet = true;
  w.boolRefreshMainForm = true;
  w.RefreshFlexGrids();
  QCoreApplication::processEvents();
  EXPECT_EQ(paintedOutside({}), std::set<QString>{});
  const auto same = shown();
  for (const auto& [name, b] : before) {
    EXPECT_EQ(same.at(name).text, b.text) << name.toStdString();
    EXPECT_EQ(same.at(name).palette, b.palette) << name.toStdString();
  }

  // The market moves: the boxes whose text or colour changed paint, the others and the groups
  // beneath the changed ones do not.
  counter.painted.clear();
  w.txtMarket->setText("1010");
  w.txtMarket_LostFocus();
  w.boolRefreshTempSheet = true;
  w.boolRefreshMainForm = true;
  w.RefreshFlexGrids();
  QCoreApplication::processEvents();
  const auto after = shown();
  std::set<QString> changed;
  for (const auto& [name, b] : after) {
    // A box counts as changed if either its text or its palette differs, because a new sign can
    // alter the colour.
    if (b.text != same.at(name).text || b.palette != same.at(name).palette) changed.insert(name);
  }
  EXPECT_TRUE(changed.count("txtMarket"));
  // Moves from (1000 - 990) x 5 = 50 to (1010 - 990) x 5 = 100. Units and lot size do not depend
  // on the market and must stay out of the set.
  EXPECT_TRUE(changed.count("txtFutureGainU"));
  EXPECT_FALSE(changed.count("txtFuture"));
  EXPECT_FALSE(changed.count("txtLotSize"));
  for (const QString& name : changed) EXPECT_GT(counter.painted[name], 0) << name.toStdString();
  EXPECT_EQ(paintedOutside(changed), std::set<QString>{});
}

TEST_F(SheetWindowTest, BoxesFillTheirOwnBackgroundAsTheWindowBeneathWouldPaintIt) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1000}, {"Future", -5}, {"Traded", 990}});
  frmSheetList& w = open("TESTJAN");
  QCoreApplication::processEvents();
  // The window is rendered twice, first with the boxes filling their own background and then with
  // the fill switched off. Equal images prove that the fill adds no visible difference.
  const QImage filled = w.grab().toImage();
  for (QLineEdit* b : w.findChildren<QLineEdit*>()) {
    EXPECT_TRUE(b->autoFillBackground()) << b->objectName().toStdString();
    b->setAutoFillBackground(false);
  }
  const QImage beneath = w.grab().toImage();
  ASSERT_EQ(filled.size(), beneath.size());
  EXPECT_TRUE(filled == beneath) << "a box's own fill differs from the window beneath it";
}

TEST_F(SheetWindowTest, OnlineSwitchAndIndexSheets) {
  addSymbol("TEST", 100, 3);
  addSheet("NIFTYJAN", "NIFTY", "25/01/2007", {{"Market", 4000}});
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1000}});
  frmSheetList& nifty = open("NIFTYJAN");
  frmSheetList& other = open("TESTJAN");

  // Online mode reads the files of the day by itself, so the source ticks and file lists start
  // disabled on both kinds of sheet.
  for (frmSheetList* w : {&nifty, &other}) {
    EXPECT_TRUE(w->chkOnline->isChecked());
    EXPECT_FALSE(w->chkLoad[0]->isEnabled());
    EXPECT_FALSE(w->chkLoad[1]->isEnabled());
    EXPECT_FALSE(w->fileLoad[0]->isEnabled());
  }
  EXPECT_FALSE(nifty.txtEquity->isEnabled());
  EXPECT_FALSE(nifty.txtEquityTradedAgg->isEnabled());
  EXPECT_TRUE(other.txtEquity->isEnabled());

  nifty.chkOnline->click();
  EXPECT_TRUE(nifty.chkLoad[0]->isEnabled());
  EXPECT_TRUE(nifty.fileLoad[0]->isEnabled());
  // Going offline frees only the first source on an index sheet. The equity source stays disabled
  // and loses its tick, whereas the TEST sheet gets both.
  EXPECT_FALSE(nifty.chkLoad[1]->isEnabled());
  EXPECT_FALSE(nifty.chkLoad[1]->isChecked());
  EXPECT_FALSE(nifty.fileLoad[1]->isEnabled());
  other.chkOnline->click();
  EXPECT_TRUE(other.chkLoad[1]->isEnabled());
  EXPECT_TRUE(other.chkLoad[1]->isChecked());
  EXPECT_TRUE(other.fileLoad[1]->isEnabled());
  // Back online, the controls freed by going offline are disabled again.
  nifty.chkOnline->click();
  EXPECT_FALSE(nifty.chkLoad[0]->isEnabled());
  EXPECT_FALSE(nifty.fileLoad[0]->isEnabled());
}

// --- Keys, launchers and menu ---------------------------------------------------------------

TEST_F(SheetWindowTest, CtrlAOpensLoadAtOnceFromTheInputBoxesAndTheGrid) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 3500.50}, {"CallIV", 20}, {"PutIV", 20}});
  addRow("TESTJAN", 3500, "CE", 10, 5);
  addRow("TESTJAN", 3500, "PE", 0, 0);
  frmSheetList& w = open("TESTJAN");
  for (QWidget* target : std::initializer_list<QWidget*>{w.txtMarket, w.txtDays, w.txtCallIV,
                                                         w.txtPutIV, w.MSHFlexGrid1}) {
    SCOPED_TRACE(target->objectName().toStdString());
    launchers.shown.clear();
    target->setFocus();
    // Taking the focus selects the whole text. Clearing that first means a selection found at the
    // end could only come from the box's own Ctrl+A.
    if (auto* edit = qobject_cast<QLineEdit*>(target)) edit->deselect();
    // The window claims the key before the shortcut map and the box see it...
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_A, Qt::ControlModifier);
    // A new event starts out accepted, so it must be ignored first, or isAccepted() would prove
    // nothing.
    override.ignore();
    QCoreApplication::sendEvent(target, &override);
    EXPECT_TRUE(override.isAccepted());
    // ...and the press opens the window once, without the box's select-all.
    keyDown(target, Qt::Key_A, Qt::ControlModifier);
    keyUp(target, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(launchers.shown, std::vector<WindowId>{WindowId::AtOnce});
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
      EXPECT_FALSE(edit->hasSelectedText());
    }
  }
  // A plain A is still typed.
  w.txtMarket->setFocus();
  w.txtMarket->clear();
  launchers.shown.clear();
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(w.txtMarket, &a);
  EXPECT_TRUE(launchers.shown.empty());
}

TEST_F(SheetWindowTest, KeyTableActsOnReleaseWhicheverControlHasTheFocus) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007",
           {{"Market", 3500.50}, {"Future", -75}, {"Traded", 3400}, {"CallIV", 20}, {"PutIV", 20}});
  addRow("TESTJAN", 3500, "CE", 0, 0);
  addRow("TESTJAN", 3500, "PE", -25, 40);
  frmSheetList& w = open("TESTJAN");
  w.txtMarket->setFocus();

  keyDown(w.txtMarket, Qt::Key_F4);
  EXPECT_TRUE(launchers.shown.empty());  // nothing on the press
  keyUp(w.txtMarket, Qt::Key_F4, Qt::AltModifier);
  EXPECT_TRUE(launchers.shown.empty());  // Alt+F4 does nothing here
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    WindowId expected;
  };
  const Case cases[] = {{Qt::Key_F4, Qt::NoModifier, WindowId::Aggregate},
                        {Qt::Key_F5, Qt::NoModifier, WindowId::Track},
                        {Qt::Key_F6, Qt::NoModifier, WindowId::Reports},
                        {Qt::Key_F7, Qt::NoModifier, WindowId::Simulation},
                        {Qt::Key_F9, Qt::NoModifier, WindowId::Unload},
                        {Qt::Key_W, Qt::ControlModifier, WindowId::Lock}};
  for (const Case& c : cases) {
    // Emptied for each key, so the comparison also shows that a key opens exactly one window.
    launchers.shown.clear();
    keyUp(w.txtMarket, c.key, c.modifiers);
    EXPECT_EQ(launchers.shown, std::vector<WindowId>{c.expected}) << c.key;
  }
  // Ctrl+S goes to the main window's sheet list and not through the launchers, so it is counted
  // elsewhere.
  keyUp(w.txtMarket, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(main.sheetListShown, 1);
  keyUp(w.txtMarket, Qt::Key_F3);
  keyUp(w.txtMarket, Qt::Key_F10);
  keyUp(w.txtMarket, Qt::Key_Escape);
  // The single entry is the Lock window left by the last case, so F3, F10 and Escape opened
  // nothing.
  EXPECT_EQ(launchers.shown.size(), 1u);

  // F2: the net futures units as shown and the market in its shortest form.
  keyUp(w.txtMarket, Qt::Key_F2);
  ASSERT_EQ(launchers.manual.size(), 1u);
  EXPECT_EQ(launchers.manual[0].instrument, Instrument::Future);
  EXPECT_EQ(launchers.manual[0].quantity, "-75");
  // 3500.50 loses its trailing zero here, while the strike taken from the grid below keeps both
  // decimals as shown.
  EXPECT_EQ(launchers.manual[0].price, "3500.5");

  // F1 without a current cell: the call only. On the put row: strike, units and price.
  keyUp(w.txtMarket, Qt::Key_F1);
  ASSERT_EQ(launchers.manual.size(), 2u);
  EXPECT_EQ(launchers.manual[1].instrument, Instrument::Call);
  EXPECT_EQ(launchers.manual[1].strike, "");
  StrikeGridModel& g = *w.gridModel();
  // The call has no units, so the put is the only open row and stands at row 0.
  ASSERT_EQ(g.rowCount(), 1);
  w.MSHFlexGrid1->setCurrentIndex(g.index(0, 0));
  w.MSHFlexGrid1->setFocus();
  keyUp(w.MSHFlexGrid1, Qt::Key_F1);
  // The window's table and the grid's own handler both run the launcher.
  ASSERT_EQ(launchers.manual.size(), 4u);
  for (size_t i : {2u, 3u}) {
    EXPECT_EQ(launchers.manual[i].instrument, Instrument::Put);
    EXPECT_EQ(launchers.manual[i].strike, "3500.00");
    EXPECT_EQ(launchers.manual[i].quantity, "-25");
    // The price handed over is the valued one from grid column 4, not the traded price of 40.
    EXPECT_EQ(launchers.manual[i].price, g.text(0, 4).toStdString());
  }
}

TEST_F(SheetWindowTest, LayoutKeysUseTheWindowsOwnToggle) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1000}});
  frmSheetList& w = open("TESTJAN");
  w.txtMarket->setFocus();
  // Empty until a layout key has been used. F12 sets it to true and F11 to false.
  EXPECT_FALSE(w.sheetListToggle().has_value());
  keyUp(w.txtMarket, Qt::Key_F12);
  EXPECT_EQ(w.sheetListToggle(), std::optional<bool>(true));
  keyUp(w.txtMarket, Qt::Key_F11);  // hides the list
  EXPECT_EQ(main.toggledFrom, std::vector<int>{w.slot()});
  EXPECT_EQ(w.sheetListToggle(), std::optional<bool>(false));
  keyUp(w.txtMarket, Qt::Key_F12);  // nothing while hidden
  // Still the one switch from the first F12; the second found the list hidden and did nothing.
  EXPECT_EQ(main.heightSwitches, 1);
}

TEST_F(SheetWindowTest, MenuEntriesInOrderWithHiddenOnes) {
  addSheet("NOSHEETJAN", "NOSHEET", "25/01/2007");
  frmSheetList w(ctx);
  QStringList top;
  for (QAction* a : w.menuActions()) top << a->text();
  EXPECT_EQ(top, QStringList({"&New", "&Delete", "&Save", "&Load (F8)", "&Unload (F9)", "Manua&l",
                              "&Charges", "A&ggregate (F4)", "&Track (F5)", "&Report (F6)",
                              "Si&mulate (F7)", "&Window", "E&xit", "&Help"}));
  ASSERT_EQ(w.menus().size(), 14);
  // Position 5 is the Manual menu, counting from 0 in the order checked above.
  QMenu* manual = w.menus()[5];
  QStringList visible, hidden;
  for (QAction* a : manual->actions()) (a->isVisible() ? visible : hidden) << a->text();
  EXPECT_EQ(visible, QStringList({"Trade", "&Expenses", "Find &Carry Forward", "&Net Position",
                                  "&Span File", "Se&ttings", "Script Master", "Load Trade File",
                                  "Load At Once", "Column Profile", "&Add Strike"}));
  EXPECT_EQ(hidden, QStringList({"Auto Square Off"}));

  // Track without a sheet asks for one; Save answered No saves nothing; Exit quits.
  auto trigger = [&w](const QString& text) {
    for (QAction* a : w.menuActions()) {
      if (a->text() == text) a->trigger();
    }
  };
  trigger("&Track (F5)");
  EXPECT_EQ(messages(), std::vector<std::string>{"Load a Sheet First"});
  EXPECT_TRUE(launchers.shown.empty());
  // Queued beforehand, because the answer is taken while trigger() is still running.
  inst.app.answers.push_back(MsgAnswer::No);
  trigger("&Save");
  ASSERT_EQ(inst.app.boxes.size(), 2u);
  EXPECT_EQ(inst.app.boxes[1].text, "Save All Sheets ?");
  EXPECT_EQ(inst.app.boxes[1].title, "SAVE ALL !");
  EXPECT_EQ(inst.logText().find("Saved"), std::string::npos);
  // Answered Yes, a save that fails says so.
  inst.db.exec(
      "CREATE TRIGGER [refuse] BEFORE INSERT ON [SheetList] BEGIN SELECT RAISE(ABORT, 'full'); "
      "END");
  inst.app.answers.push_back(MsgAnswer::Yes);
  trigger("&Save");
  // Two boxes from before, then the question and the failure message, which puts the failure at
  // index 3.
  ASSERT_EQ(inst.app.boxes.size(), 4u);
  EXPECT_EQ(inst.app.boxes[3].text, "Save Failed! The sheets were not saved.");
  inst.db.exec("DROP TRIGGER [refuse]");
  trigger("E&xit");
  EXPECT_EQ(main.quits, 1);
  // Delete takes the sheet's name from the symbol box, so no sheet has to be loaded first.
  w.setBoxText("txtSymbol", "NOSHEETJAN");
  trigger("&Delete");
  EXPECT_EQ(main.deleted, std::vector<std::string>{"NOSHEETJAN"});
  for (QAction* a : manual->actions()) {
    if (a->text() == "&Expenses") a->trigger();
  }
  EXPECT_EQ(launchers.shown, std::vector<WindowId>{WindowId::Expense});
  EXPECT_TRUE(inst.state.boolFRMEXPLOADED);
}

TEST_F(SheetWindowTest, CommandEntriesRunFromAMenuBar) {
  frmSheetList w(ctx);
  QMenuBar bar;
  // Each command is a menu of its own, so it has to behave like a button when it is pressed in the
  // bar.
  for (QMenu* m : w.menus()) bar.addAction(m->menuAction());
  bar.resize(900, 30);
  bar.show();
  ASSERT_TRUE(waitFor([&bar] { return bar.isVisible(); }));
  // The geometry is read after the bar is visible, when its entries have been laid out.
  const QRect r = bar.actionGeometry(w.menus()[0]->menuAction());  // "&New"
  // Only a press is sent and no release, so the command has to start on the press itself.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(r.center()),
                    bar.mapToGlobal(QPointF(r.center())), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(&bar, &press);
  ASSERT_TRUE(waitFor([this] { return !launchers.shown.empty(); }));
  EXPECT_EQ(launchers.shown, std::vector<WindowId>{WindowId::New});
  // The entry's menu must not be left open after its command has run.
  EXPECT_FALSE(w.menus()[0]->isVisible());
}

// --- Focus and close ------------------------------------------------------------------------

TEST_F(SheetWindowTest, TheWindowItselfTakingTheFocusRevaluesIt) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1000}, {"CallIV", 20}, {"PutIV", 20}});
  addRow("TESTJAN", 1000, "CE", 1, 0);
  addRow("TESTJAN", 1000, "PE", 0, 0);
  frmSheetList& w = open("TESTJAN");
  w.activateWindow();
  ASSERT_TRUE(waitFor([&w] { return w.isActiveWindow(); }));
  const double before = rowValue("TESTJAN", 1000, "CE", "Price");
  // Changes the sheet without telling the window, so the price can only follow once the window
  // reads the sheet again.
  setSheetValue("TESTJAN", "Market", 1100);  // as a load would have stored it
  w.txtMarket->setFocus();                   // a control: no re-pricing
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(rowValue("TESTJAN", 1000, "CE", "Price"), before);
  // Focus on the window itself rather than on one of its controls triggers the new valuation,
  // which also brings the stored 1100 into the market box.
  w.setFocus(Qt::OtherFocusReason);
  QCoreApplication::processEvents();
  EXPECT_GT(rowValue("TESTJAN", 1000, "CE", "Price"), before);
  EXPECT_EQ(text(w, "txtMarket"), "1100");
}

TEST_F(SheetWindowTest, CloseIsRefusedUnlessQuittingOrDeletedAndTheSlotCanBeReused) {
  addSymbol("TEST", 100, 3);
  addSheet("TESTJAN", "TEST", "25/01/2007", {{"Market", 1000}});
  addSheet("TESTFEB", "TEST", "22/02/2007", {{"Market", 1000}});
  frmSheetList& w = open("TESTJAN");
  // Kept from before the close, to check afterwards that the slot was released and to load into it
  // again.
  const int slot = w.slot();
  EXPECT_EQ(inst.state.registry.OpenSheetCount, 1);
  EXPECT_EQ(inst.state.registry.FindSheetWindow("TESTJAN"), slot);

  // Neither boolDeleted nor EXITAPPFLAG is set, so the close is refused. The window stays visible
  // and keeps its place in the registry.
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(inst.state.registry.OpenSheetCount, 1);

  w.boolDeleted = true;
  EXPECT_TRUE(w.close());
  EXPECT_EQ(inst.state.registry.OpenSheetCount, 0);
  // Closing must give back the slot, the count and the name together, or the sheet could not be
  // opened again cleanly.
  EXPECT_TRUE(inst.state.registry.isFree(slot));
  EXPECT_EQ(inst.state.registry.FindSheetWindow("TESTJAN"), -1);

  // Loaded again in the same slot for another sheet: a fresh window.
  inst.state.registry.AllocateSheetWindowSlot();
  w.Load("TESTFEB", slot);
  w.show();
  // Load has to clear the mark left by the deletion; otherwise the close attempted below would go
  // through.
  EXPECT_FALSE(w.boolDeleted);
  EXPECT_EQ(w.caption(), "TESTFEB");
  EXPECT_EQ(text(w, "txtExpiry"), "22/02/2007");
  EXPECT_EQ(inst.state.registry.FindSheetWindow("TESTFEB"), slot);
  EXPECT_FALSE(w.close());
  // Quitting lifts the refusal for a window that was not deleted, and the count of open sheets
  // still goes down to 0.
  inst.state.EXITAPPFLAG = true;
  EXPECT_TRUE(w.close());
  EXPECT_EQ(inst.state.registry.OpenSheetCount, 0);
}

}  // namespace
}  // namespace quillon::test
