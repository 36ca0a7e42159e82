// The sheet's totals and option totals, headless: reference tables worked out by hand.
#include "sheettotals.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <cmath>

#include "quillonerror.h"
#include "sheetvaluation.h"
#include "testdb.h"

namespace quillon {
namespace {

// Six strike rows at expiry, market 1000, worth their intrinsic value with a delta (stored x 100)
// of 0, 50 or 100:
//   900 CE  Units  200  Traded 110.5  Price 100  Delta  100
//   900 PE  Units -100  Traded   5    Price   0  Delta    0
//  1000 CE  Units    0  Traded -250   Price   0  Delta   50   (flat, realised -250)
//  1000 PE  Units    0  Traded  300   Price   0  Delta  -50   (flat, realised  300)
//  1100 CE  Units -300  Traded  20    Price   0  Delta    0
//  1100 PE  Units   50  Traded  95    Price 100  Delta -100
// Futures 10 at 990, equity flat with 1234.4 realised, charges 11 + 3 + 7 (Expense 99 stored).
TotalsInputs openAndFlatRows() {
  TotalsInputs in;
  StoredSheetInputs& r = in.row;
  r.Market = 1000;
  r.CallIV = 20;
  r.PutIV = 20;
  r.Days = 0;
  r.Future = 10;
  r.Traded = 990;
  r.Equity = 0;
  r.ETraded = 1234.4;
  r.Expense = 99;
  r.ExpFuture = 11;
  r.ExpEquity = 3;
  r.ExpOptions = 7;
  r.EquityRealised = 1234.4;  // Equity = 0
  StrikeSums& s = in.sums;
  s.shortPaid = -100 * 5 + 0 * 300 + -300 * 20;  // -6,500
  s.shortReceived = 0;                           // 1000 CE: 0 x -250
  s.longPaid = 200 * 110.5 + 0 * 300 + 50 * 95;  // 26,850
  s.longReceived = 0;
  s.premium = 22100 - 500 + 0 + 0 - 6000 + 4750;  // 20,350
  s.callValue = 200 * 100;                        // 20,000
  s.putValue = 50 * 100;                          // 5,000
  s.callRealised = -250;
  s.putRealised = 300;
  s.callLong = 200;
  s.callShort = -300;
  s.putLong = 50;
  s.putShort = -100;
  s.delta = 200 * 100 + 50 * -100;  // 15,000
  in.Delta = 150;                   // 15,000 / 100
  in.LotSize = 100;
  in.ExpMargin = 3;
  return in;
}

TEST(SheetTotals, OpenAndFlatRowsFuturesAndEquity) {
  const SheetTotals t = ComputeSheetTotals(openAndFlatRows());
  struct Box {
    const std::string& text;
    const char* expected;
    const char* why;
  };
  const Box boxes[] = {
      {t.Exposure, "0.0043", "6,500 + 0 + 26,850 + 0 + 10 x 990 = 43,250; / 10,000,000"},
      {t.PremiumGain, "-20350", "-(20,350)"},
      {t.CallGainU, "20000", "200 x 100"},
      {t.PutGainU, "5000", "50 x 100"},
      {t.FutureGainU, "100", "(1000 - 990) x 10"},
      {t.EquityGainU, "0", "(1000 - 1234.4) x 0"},
      {t.CallGainR, "-250", "the flat call"},
      {t.PutGainR, "300", "the flat put"},
      {t.FutureGainR, "0", "futures open"},
      {t.EquityGainR, "1234", "whole(1234.4), equity flat"},
      {t.Balance, "6034", "-20350 + 100 + 0 + 0 + 1234 + 20000 - 250 + 5000 + 300"},
      {t.ExpTotal, "21", "11 + 3 + 7, not the stored 99"},
      {t.NetBalance, "6013", "6034 - 21"},
      {t.CallLong, "200", ""},
      {t.CallShort, "-300", ""},
      {t.CallNet, "-100", ""},
      {t.PutLong, "50", ""},
      {t.PutShort, "-100", ""},
      {t.PutNet, "-50", ""},
      {t.DeltaNeutral, "-160", "-(150 + 10 + 0)"},
      {t.DNFuture, "-200", "whole(-1.6) = -2 lots of 100"},
      {t.DNEquity, "40", "-160 + 200"},
      {t.Market, "1000", ""},
      {t.FutureTraded, "990", ""},
      {t.EquityTraded, "1234.4", ""},
  };
  for (const Box& b : boxes) EXPECT_EQ(b.text, b.expected) << b.why;

  const StoredSheetTotals& r = t.stored;
  EXPECT_EQ(r.Balance, 6034);
  EXPECT_EQ(r.Expense, 21);
  EXPECT_EQ(r.Prim, -20350);
  EXPECT_EQ(r.PrimR, -20300);  // -20350 - 250 + 300
  EXPECT_EQ(r.EquR, 1234);
  EXPECT_EQ(r.CallU, 20000);
  EXPECT_EQ(r.DNeutral, -160);
  EXPECT_EQ(r.Delta, 150);
  EXPECT_EQ(r.Stock, 0);  // 1000 x 0 units
  EXPECT_EQ(r.Exposure, 0.0043);
  EXPECT_NEAR(r.ExposureMargin, 1290, 1e-6);  // 0.0043 x 3 / 100 x 10,000,000
  EXPECT_EQ(t.DN, -160);
  EXPECT_TRUE(t.hasStrikeRows);
}

TEST(SheetTotals, NoStrikeRowsExposureInCroresAndItsMargin) {
  TotalsInputs in;
  in.row.Market = 4500.125;
  in.row.Future = 1;
  in.row.Traded = 12345678;
  in.row.Equity = 20;
  in.row.ETraded = 0;
  in.LotSize = 100;
  in.ExpMargin = 3;
  const SheetTotals t = ComputeSheetTotals(in);
  EXPECT_EQ(t.Exposure, "1.2346");  // 12,345,678 / 10,000,000
  EXPECT_NEAR(t.stored.ExposureMargin, 370380, 1e-6);
  EXPECT_EQ(t.stored.Market, 4500.12);    // two decimals, halves to even
  EXPECT_EQ(t.stored.Stock, 90002.5);     // 4500.125 x 20, made whole by its column
  EXPECT_EQ(t.FutureGainU, "-12341178");  // whole(4500.125 - 12,345,678)
  EXPECT_EQ(t.EquityGainU, "90002");      // whole(90,002.5): the even neighbour
  EXPECT_EQ(t.Balance, "-12251176");      // -12,341,178 + 90,002
  EXPECT_EQ(t.DeltaNeutral, "-21");
  EXPECT_EQ(t.DNFuture, "0");  // whole(-0.21) lots
  EXPECT_EQ(t.DNEquity, "-21");
  for (const std::string* zero : {&t.PremiumGain, &t.CallGainU, &t.PutGainU, &t.CallGainR,
                                  &t.PutGainR, &t.FutureGainR, &t.EquityGainR, &t.CallLong,
                                  &t.CallShort, &t.CallNet, &t.PutLong, &t.PutShort, &t.PutNet}) {
    EXPECT_EQ(*zero, "0");
  }
  EXPECT_FALSE(t.hasStrikeRows);
}

TEST(SheetTotals, DeltaNeutralSplitAndFuturesResults) {
  struct Case {
    double lot, future, traded;
    std::optional<double> realised;  // Traded while Future = 0
    const char *dn, *dnFuture, *dnEquity, *futR, *futU;
  };
  // Market 1000, no option delta, no equity: DN = -Future.
  const Case cases[] = {
      {100, 150, 1000, {}, "-150", "-200", "50", "0", "0"},   // -1.5 lots go to -2
      {100, 250, 1000, {}, "-250", "-200", "-50", "0", "0"},  // -2.5 lots go to the even -2
      {50, -40, 1000, {}, "40", "50", "-10", "0", "0"},       // 0.8 lots go to 1
      {100, 0, 555.5, 555.5, "0", "0", "0", "556", "0"},      // flat: whole(555.5)
      {100, 3, 999.5, {}, "-3", "0", "-3", "0", "2"},         // open: whole(0.5 x 3 = 1.5)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dn);
    TotalsInputs in;
    in.row.Market = 1000;
    in.row.Future = c.future;
    in.row.Traded = c.traded;
    in.row.FutureRealised = c.realised;
    in.LotSize = c.lot;
    const SheetTotals t = ComputeSheetTotals(in);
    EXPECT_EQ(t.DeltaNeutral, c.dn);
    EXPECT_EQ(t.DNFuture, c.dnFuture);
    EXPECT_EQ(t.DNEquity, c.dnEquity);
    EXPECT_EQ(t.FutureGainR, c.futR);
    EXPECT_EQ(t.FutureGainU, c.futU);
  }
}

TEST(SheetTotals, AShortEquityStoresNoStockAndFailuresComputeNothing) {
  TotalsInputs in;
  in.row.Market = 500;
  in.row.Equity = -10;
  in.row.ETraded = 480;
  in.LotSize = 1;
  const SheetTotals t = ComputeSheetTotals(in);
  EXPECT_EQ(t.stored.Stock, 0);
  EXPECT_EQ(t.EquityGainU, "-200");  // (500 - 480) x -10
  EXPECT_EQ(t.Exposure, "0.0005");   // 10 x 480 = 4,800

  TotalsInputs noLot = in;
  noLot.LotSize = 0;
  EXPECT_THROW(ComputeSheetTotals(noLot), QuillonError);
  TotalsInputs charges = in;
  charges.row.ExpFuture = 2147483647;
  charges.row.ExpEquity = 1;  // the total leaves the 32-bit range
  EXPECT_THROW(ComputeSheetTotals(charges), QuillonError);
}

TEST(OptionTotals, SumsToTheirBoxes) {
  EXPECT_EQ(OptionTotalsOf(std::nullopt).Delta, "0");
  EXPECT_EQ(OptionTotalsOf(std::nullopt).Gamma, "0");
  GreekSums s;
  s.delta = 15050;   // 150.5: the even 150
  s.gamma = 1234.5;  // 12.345: the even 12.34
  s.theta = -12.5;   // not divided: the even -12
  s.vega = 250;      // 2.5: the even 2
  s.rho = -350;      // -3.5: the even -4
  const OptionTotals t = OptionTotalsOf(s);
  EXPECT_EQ(t.Delta, "150");
  EXPECT_EQ(t.Gamma, "12.34");
  EXPECT_EQ(t.Theta, "-12");
  EXPECT_EQ(t.Vega, "2");
  EXPECT_EQ(t.Rho, "-4");
}

// On the database: the totals read the stored rows, the strike rows get their delta-neutral
// quantities and the stored row its totals.
TEST(SheetTotals, StoredRowsInAndOut) {
  test::TestInstallation inst;
  inst.db.exec(
      "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [ExpSort], [Market], [Days], "
      "[CallIV], [PutIV], [Future], [Traded], [Equity], [ETraded], [Expense], [ExpFuture], "
      "[ExpEquity], [ExpOptions]) VALUES ('TESTJAN', 'TEST', '25/01/2007', '20070125', 0, 10, "
      "20, 20, 0, 0, 10, 0, 0, 0, 0, 0)");
  inst.db.exec("UPDATE [TempSheetList] SET [Market] = 1000.5");
  for (const char* row :
       {"(1000, 'CE', 100, 5, 3, 50, 'TESTJAN')", "(1000, 'PE', 0, 0, 0, 0, 'TESTJAN')"}) {
    inst.db.exec(
        std::string("INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], [Price], "
                    "[Delta], [Sheet]) VALUES ") +
        row);
  }
  TotalsInputs in;
  in.Delta = 50;  // 100 x 50 / 100
  in.LotSize = 25;
  in.ExpMargin = 2;
  const SheetTotals t = RefreshSheetTotals(inst.state, "TESTJAN", in);
  EXPECT_EQ(t.Market, "1000.5");
  EXPECT_EQ(t.stored.Stock, 10005);   // 1000.5 x 10
  EXPECT_EQ(t.DeltaNeutral, "-60");   // -(50 + 0 + 10)
  EXPECT_EQ(t.DNFuture, "-50");       // whole(-2.4) lots of 25
  EXPECT_EQ(t.EquityGainU, "10005");  // (1000.5 - 0) x 10
  EXPECT_EQ(t.PremiumGain, "-500");   // -(100 x 5)
  EXPECT_EQ(t.CallGainU, "300");      // 100 x 3

  auto value = [&](const std::string& sql) {
    SQLite::Statement q(inst.db.sql(), sql);
    EXPECT_TRUE(q.executeStep());
    return q.getColumn(0).getDouble();
  };
  // DN / Delta x 100 = -60 / 50 x 100; 0 where the delta is 0.
  EXPECT_EQ(value("SELECT [DNeutral] FROM [TempSheets] WHERE [C_P] = 'CE'"), -120);
  EXPECT_EQ(value("SELECT [DNeutral] FROM [TempSheets] WHERE [C_P] = 'PE'"), 0);
  EXPECT_EQ(value("SELECT [Prim] FROM [TempSheetList]"), -500);
  EXPECT_EQ(value("SELECT [DNeutral] FROM [TempSheetList]"), -60);
  EXPECT_EQ(value("SELECT [Stock] FROM [TempSheetList]"), 10005);
  EXPECT_EQ(value("SELECT [EquU] FROM [TempSheetList]"), 10005);
  EXPECT_EQ(value("SELECT [Market] FROM [TempSheetList]"), 1000.5);

  EXPECT_THROW(RefreshSheetTotals(inst.state, "NOSUCHJAN", in), QuillonError);
}

}  // namespace
}  // namespace quillon
