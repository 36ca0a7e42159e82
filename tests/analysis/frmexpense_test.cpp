#include "frmexpense.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "analysistestsupport.h"
#include "gridhelpers.h"

namespace quillon {
namespace {

using test::Opened;

// The book, its rates and its charges, each worked out by hand. The clock stands at 15/01/2007.
//   futures   brokerage .0001, securities transaction tax .0002 (sales only)
//   options   on strike + premium: STT .0001 (sales only); on premium: transaction .0005
//   equity    brokerage .001
// NIFTYJAN (expiry 25/01/2007: months end 30/11/2006, 28/12/2006, 25/01/2007):
//   30/11/2006  buy 10 FUT @ 2000     10 x 2000 x .0001 = 2                      month 1
//   01/12/2006  sell 10 FUT @ 2100    10 x 2100 x (.0001 + .0002) = 6.3          month 2
//   10/01/2007  buy 5 CE 2000 @ 12.5  5 x 12.5 x .0005 = 0.03125                 month 3
//   10/01/2007  sell 5 CE 2000 @ 13.5 5 x 2013.5 x .0001 + 5 x 13.5 x .0005
//                                     = 1.00675 + 0.03375 = 1.0405               month 3
//               options of month 3:   0.03125 + 1.0405 = 1.07175 -> 1.07
//   26/01/2007  buy 1 FUT @ 2000      0.2, after month 3: in the grid only
// RELIANCEJAN (same months):
//   28/12/2006  buy 1 EQ @ 125        0.125 -> 0.12 (half to even)               month 2
//   02/01/2007  buy 1 EQ @ 375        0.375 -> 0.38                              month 3
// NIFTYFEB: no trades.
struct ExpenseWindow : test::AnalysisFixture {
  ExpenseWindow() {
    b.addSheet("NIFTYJAN", "NIFTY", "20070125");
    b.addSheet("RELIANCEJAN", "RELIANCE", "20070125");
    b.addSheet("NIFTYFEB", "NIFTY", "20070222");
    ChargeRates& r = b.state.rates;
    r.varChgBROK_F = 0.0001;
    r.varChgSTT_F = 0.0002;
    r.varChgSTT_O_SP = 0.0001;
    r.varChgTC_O_P = 0.0005;
    r.varChgBROK_E_SQUP = 0.001;
    trade("30/11/2006", "FUT", 0, 10, 2000, "1001", "NIFTYJAN");
    trade("01/12/2006", "FUT", 0, -10, 2100, "1002", "NIFTYJAN");
    trade("10/01/2007", "CE", 2000, 5, 12.5, "1003", "NIFTYJAN");
    trade("10/01/2007", "CE", 2000, -5, 13.5, "1004", "NIFTYJAN");
    trade("26/01/2007", "FUT", 0, 1, 2000, "1005", "NIFTYJAN");
    trade("28/12/2006", "EQ", 0, 1, 125, "1006", "RELIANCEJAN");
    trade("02/01/2007", "EQ", 0, 1, 375, "1007", "RELIANCEJAN");
  }
  void trade(const char* dated, const char* fo, double strike, int units, double price,
             const char* tradeNum, const char* sheet) {
    SQLite::Statement q(b.db.sql(),
                        "INSERT INTO [TempTrack] VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, 0, ?)");
    q.bind(1, dated);
    q.bind(2, fo);
    q.bind(3, strike);
    q.bind(4, units);
    q.bind(5, price);
    q.bind(6, tradeNum);
    q.bind(7, std::string(dated) + " 10:00:00");
    q.bind(8, DateSortKey(dated));
    q.bind(9, sheet);
    q.exec();
  }
  // The block as shown, row by row: futures, equity, options, total; months 1 to 3 and total.
  static std::vector<std::vector<std::string>> block(Opened<frmExpense>& w) {
    std::vector<std::vector<std::string>> out(4);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c)
        out[static_cast<size_t>(r)].push_back(w->blockBox(r, c)->text().toStdString());
    }
    return out;
  }
  static std::vector<QDate> pickers(Opened<frmExpense>& w) {
    std::vector<QDate> out;
    for (const char* name : {"DTPickerMonth1", "DTPickerMonth2", "DTPickerMonth3"}) {
      out.push_back(w.child<QDateEdit>(name)->date());
    }
    return out;
  }
};

using Block = std::vector<std::vector<std::string>>;

TEST(frmExpense, TheActiveSheetsBlockAndGridAndTheWholeBook) {
  ExpenseWindow f;
  f.activate("NIFTYJAN");
  Opened<frmExpense> w(f.ctx);
  EXPECT_EQ(w->windowTitle(), "Expenses");
  auto* sheets = w.child<QComboBox>("comSheet");
  ASSERT_EQ(sheets->count(), 4);
  EXPECT_EQ(sheets->itemText(0), "---ALL---");
  EXPECT_EQ(sheets->currentText(), "NIFTYJAN");
  EXPECT_EQ(w.child<QLabel>("lblExpiry")->text(), "25/01/2007");
  EXPECT_EQ(f.pickers(w),
            (std::vector<QDate>{QDate(2006, 11, 30), QDate(2006, 12, 28), QDate(2007, 1, 25)}));
  EXPECT_EQ(w.child<QCheckBox>("chkMonth1")->text(), QLocale().monthName(11));
  EXPECT_EQ(w.child<QCheckBox>("chkMonth3")->text(), QLocale().monthName(1));
  // Futures 2 + 6.3 + 0 = 8.3; options 1.07; month totals 2, 6.3, 1.07; all 9.37.
  EXPECT_EQ(f.block(w), (Block{{"2", "6.3", "0", "8.3"},
                               {"0", "0", "0", "0"},
                               {"0", "0", "1.07", "1.07"},
                               {"2", "6.3", "1.07", "9.37"}}));
  // The grid: one row per run of a date, in trade-number order, then a blank and a total row.
  // TOT is kept to four decimals: 1.07175 -> 1.0718; 2 + 6.3 + 1.0718 + 0.2 = 9.5718 -> 9.57.
  FlexGrid* g = w->grid();
  ASSERT_EQ(g->Rows(), 1 + 4 + 2);
  EXPECT_EQ(g->gridModel().header(),
            (QStringList{"DATED", "BROK", "ST", "SD", "TC", "TOC", "IPF", "STT", "TOT", "Sheet"}));
  EXPECT_EQ(g->TextMatrix(1, 0), "30/11/2006");
  EXPECT_EQ(g->TextMatrix(3, 0), "10/01/2007");
  EXPECT_EQ(g->TextMatrix(3, 8), "1.07");
  EXPECT_EQ(g->TextMatrix(4, 0), "26/01/2007");
  EXPECT_EQ(g->TextMatrix(6, 0), "Total : ");
  EXPECT_EQ(g->TextMatrix(6, 8), "9.57");
  // The tax of the futures sale, 10 x 2100 x .0002 = 4.2, and of the call sale, 1.00675 (kept as
  // 1.0068): 5.2068.
  EXPECT_EQ(g->TextMatrix(6, 7), "5.21");

  // All sheets: today's month, so the same months; RELIANCE adds 0.12 and 0.38 of equity.
  test::choose(sheets, "---ALL---");
  EXPECT_EQ(f.block(w), (Block{{"2", "6.3", "0", "8.3"},
                               {"0", "0.12", "0.38", "0.5"},
                               {"0", "0", "1.07", "1.07"},
                               {"2", "6.42", "1.45", "9.87"}}));
  EXPECT_EQ(w.child<QLabel>("lblExpiry")->text(), "25/01/2007");  // kept
  EXPECT_EQ(g->Rows(), 1 + 6 + 2);

  // A changed picker counts at the next OK: month 1 ending 01/12/2006 takes the sale too.
  w.child<QDateEdit>("DTPickerMonth1")->setDate(QDate(2006, 12, 1));
  w.child<QPushButton>("cmdOK")->click();
  EXPECT_EQ(f.block(w)[0], (std::vector<std::string>{"8.3", "0", "0", "8.3"}));
  EXPECT_EQ(f.b.logText(), "");
}

TEST(frmExpense, EmptyScopesSymbolsAndSheetsThatLeftTheList) {
  ExpenseWindow f;
  Opened<frmExpense> w(f.ctx);  // no active sheet window: all sheets
  auto* sheets = w.child<QComboBox>("comSheet");
  EXPECT_EQ(sheets->currentText(), "---ALL---");
  EXPECT_EQ(f.block(w)[3][3], "9.87");

  // A sheet without trades: 0 everywhere, a grid of headers only. Its expiry is February's.
  test::choose(sheets, "NIFTYFEB");
  EXPECT_EQ(f.block(w), Block(4, std::vector<std::string>(4, "0")));
  EXPECT_EQ(w->grid()->Rows(), 1);
  EXPECT_EQ(f.pickers(w),
            (std::vector<QDate>{QDate(2006, 12, 28), QDate(2007, 1, 25), QDate(2007, 2, 22)}));

  // Symbol-wise: the list is refilled with "---ALL---" chosen; NIFTY's nearest expiry sets the
  // months and both NIFTY sheets count.
  w.child<QRadioButton>("optSymbolWise")->click();
  EXPECT_EQ(sheets->currentText(), "---ALL---");
  ASSERT_EQ(sheets->count(), 3);
  test::choose(sheets, "NIFTY");
  EXPECT_EQ(w.child<QLabel>("lblExpiry")->text(), "25/01/2007");
  EXPECT_EQ(f.block(w)[3], (std::vector<std::string>{"2", "6.3", "1.07", "9.37"}));
  EXPECT_EQ(w->grid()->Rows(), 1 + 4 + 2);

  // A symbol that has left the sheet list since: an empty result, not a failure.
  f.b.db.exec("DELETE FROM [TempSheetList] WHERE [Symbol] = 'RELIANCE'");
  test::choose(sheets, "RELIANCE");
  EXPECT_EQ(f.block(w), Block(4, std::vector<std::string>(4, "0")));
  EXPECT_EQ(w.child<QLabel>("lblExpiry")->text(), "");
  EXPECT_EQ(w->grid()->Rows(), 1);
  EXPECT_EQ(f.b.logText(), "");
}

TEST(frmExpense, TheOpenFlagIsClearedWhenTheWindowCloses) {
  ExpenseWindow f;
  Opened<frmExpense> w(f.ctx);
  f.b.state.boolFRMEXPLOADED = true;
  w->close();
  EXPECT_FALSE(f.b.state.boolFRMEXPLOADED);
}

}  // namespace
}  // namespace quillon
