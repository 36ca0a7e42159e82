// The shared trader's day: its steps through the real windows and the book it leaves.
#include "traderday.h"

namespace quillon::endtoend {

// The charge rates are the installation's defaults, each a fraction of the value traded:
//   futures  R = SD .00002 + TC .00002 + IPF .000001 + TOC .000002 = .000043 (purchases),
//            R+ = R + STT .00017 = .000213 (sales);
//   options  on strike + premium: R = 0, R+ = STT .00017;
//            on premium: R = R+ = TC .0005 + SD .00002 + IPF .00001 + TOC .000002 = .000532;
//   equity   R = TC .00004 + SD .0001 + TOC .00002 = .00016, R+ = R + STT .0002 = .00036.
// Each charge is added to the sheet's whole-number total, which keeps the nearest whole number
// (halves to even) after every addition.
//
// NIFTYJAN (lot 65, exposure margin 2 %), in the order the trades are posted:
//   manual  buy 130 FUT at 3610     position 130 @ 3610        charge 469300 x .000043 = 20.1799
//                                                                 futures charges 20
//   manual  buy 65 CE 3600 at 55    CE 3600: 65 @ 55           charge 3575 x .000532 = 1.9019
//                                                                 option charges 2
//   file    sell 65 FUT at 3600     130 x 3610 - 65 x 3600 = 235300 over 65 units: 65 @ 3620
//                                   charge 234000 x .000213 = 49.842; 20 + 49.842 -> 70
//   file    sell 65 PE 3600 at 48.5 PE 3600: -65 @ 48.5
//                                   charge 237152.5 x .00017 + 3152.5 x .000532
//                                        = 40.315925 + 1.67713 = 41.993055; 2 + 41.99 -> 44
//   file    buy 65 CE 3700 at 30    CE 3700: 65 @ 30           charge 1950 x .000532 = 1.0374
//                                                                 44 + 1.0374 -> 45
//   file    the same record again:  already in the book, passed over
//   file    sell 65 CE 3700 at 42.5 flat; realised 65 x (42.5 - 30) = 812.5 kept in Traded
//                                   charge 243262.5 x .00017 + 2762.5 x .000532
//                                        = 41.354625 + 1.46965 = 42.824275; 45 + 42.82 -> 88
//   file    buy 65 FUT at 3590      65 x 3620 + 65 x 3590 = 468650 over 130: 130 @ 3605
//                                   charge 233350 x .000043 = 10.03405; 70 + 10.03 -> 80
//   file    code 3: "Not valid."; a trade dated after the expiry, a FEB sheet that does not
//           exist: passed over.
// The file's first futures price, 3600, becomes the market level; its trade date the days, 10.
//
// RELIANCEJAN (lot 500, exposure margin 3.5 %):
//   manual  buy 200 EQ at 1302.25   200 @ 1302.25              charge 260450 x .00016 = 41.672
//                                                                 equity charges 42
//   manual  sell 500 FUT at 1305    -500 @ 1305                charge 652500 x .000213
//                                                                 = 138.9825 -> 139
//   file    sell 100 EQ at 1310     260450 - 131000 = 129450 over 100: 100 @ 1294.5
//                                   charge 131000 x .00036 = 47.16; 42 + 47.16 -> 89
//   file    buy 500 FUT at 1298     flat: realised 500 x (1305 - 1298) = 3500 kept in Traded
//                                   charge 649000 x .000043 = 27.907; 139 + 27.907 -> 167
//   file    buy 500 CE 1300 at 25   charge 12500 x .000532 = 6.65 -> 7
//   file    sell 500 CE 1300 at 21.4  flat: realised 500 x (21.4 - 25) = -1800
//                                   charge 660700 x .00017 + 10700 x .000532
//                                        = 112.319 + 5.6924 = 118.0114; 7 + 118.01 -> 125
//   file    the equity sale again: passed over; INFY has no sheet.
// The file's first equity or futures price of the sheet, 1310, becomes its market level.
void TraderDay::expectTheDaysBook() {
  // Positions and averages, as the working copies hold them.
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 130);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Traded"), 3605);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Equity"), 0);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "CE", "Units"), 65);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "CE", "Traded"), 55);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "PE", "Units"), -65);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "PE", "Traded"), 48.5);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3700, "CE", "Units"), 0);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3700, "CE", "Traded"), 812.5);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempSheets] WHERE [Sheet] = ? AND ([Units] <> 0 OR "
                  "[Traded] <> 0)",
                  "NIFTYJAN"),
            3);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Future"), 0);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Traded"), 3500);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Equity"), 100);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "ETraded"), 1294.5);
  EXPECT_EQ(strikeValue("RELIANCEJAN", 1300, "CE", "Units"), 0);
  EXPECT_NEAR(strikeValue("RELIANCEJAN", 1300, "CE", "Traded"), -1800, 1e-9);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempSheets] WHERE [Sheet] = ? AND ([Units] <> 0 OR "
                  "[Traded] <> 0)",
                  "RELIANCEJAN"),
            1);

  // The trade book: two manual trades and five file records for NIFTYJAN, two and four for
  // RELIANCEJAN; manual trades carry trade number 0 and the clock's time.
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [Sheet] = ?", "NIFTYJAN"), 7);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [Sheet] = ?", "RELIANCEJAN"), 6);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] = 0 AND [TradeNum] = '0' AND "
                  "[Timed] = ?",
                  "15/01/2007 10:30:00"),
            4);
  // The records given twice are booked once; the bad code, the trade after the expiry and the
  // records without a sheet not at all.
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] = 2003"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] = 3001"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempTrack] WHERE [TradeNo] IN (2006, 2007, 2011, 3002)"),
            0);

  // NIFTYJAN at 3600 with 10 days left, calls and puts at 20 %, no interest. The long call and
  // the short put on 3600 are a synthetic future at the money: the two have the same model price
  // and their deltas differ by one, so their values cancel and their delta is one per unit.
  //   premium      -(65 x 55 - 65 x 48.5) = -422.5, whole (half to even)       -422
  //   futures      unrealised (3600 - 3605) x 130                              -650
  //   calls        realised 812.5 on CE 3700, whole                             812
  //   balance      -422 - 650 + 812 + (call value + put value = 0)             -260
  //   charges      80 + 0 + 88                                                  168
  //   net balance  -260 - 168                                                  -428
  //   exposure     options: short PE 65 x 48.5 = 3152.5 -> 3152 (half to even), long CE
  //                65 x 55 = 3575; futures 130 x 3605 = 468650; equity 0;
  //                (3152 + 3575 + 468650) / 10^7 = 0.0475377                  0.0475
  //   delta        65 x (call delta - put delta) = 65; delta neutral -(65 + 130) = -195,
  //                in lots of 65: whole(-3) x 65 = -195 futures, 0 equity
  expectBoxes("NIFTYJAN",
              {{"txtMarket", "3600"},   {"txtDays", "10"},           {"txtCallIV", "20"},
               {"txtPutIV", "20"},      {"txtFuture", "130"},        {"txtFutureTraded", "3605.00"},
               {"txtEquity", "0"},      {"txtPremiumGain", "-422"},  {"txtFutureGainU", "-650"},
               {"txtFutureGainR", "0"}, {"txtEquityGainU", "0"},     {"txtEquityGainR", "0"},
               {"txtCallGainR", "812"}, {"txtPutGainR", "0"},        {"txtBalance", "-260"},
               {"txtExpFuture", "80"},  {"txtExpEquity", "0"},       {"txtExpOption", "88"},
               {"txtExpTotal", "168"},  {"txtNetBalance", "-428"},   {"txtCallLong", "65"},
               {"txtCallShort", "0"},   {"txtCallNet", "65"},        {"txtPutLong", "0"},
               {"txtPutShort", "-65"},  {"txtPutNet", "-65"},        {"txtExposure", "0.0475"},
               {"txtDelta", "65"},      {"txtGamma", "0"},           {"txtVega", "0"},
               {"txtTheta", "0"},       {"txtDeltaNeutral", "-195"}, {"txtDNFuture", "-195"},
               {"txtDNEquity", "0"}});
  // RELIANCEJAN at 1310 with 10 days left; every option row is flat.
  //   futures      flat: realised 3500; unrealised 0
  //   equity       unrealised (1310 - 1294.5) x 100                            1550
  //   calls        realised -1800
  //   balance      3500 + 1550 - 1800                                          3250
  //   charges      167 + 89 + 125                                               381
  //   net balance  3250 - 381                                                  2869
  //   exposure     options 0, futures 0 x 3500, equity 100 x 1294.5 = 129450;
  //                129450 / 10^7 = 0.012945                                   0.0129
  //   delta        options 0; delta neutral -(0 + 0 + 100) = -100, in lots of 500:
  //                whole(-0.2) = 0 lots, so 0 futures and -100 equity
  expectBoxes("RELIANCEJAN", {{"txtMarket", "1310"},      {"txtDays", "10"},
                              {"txtCallIV", "25"},        {"txtPutIV", "27"},
                              {"txtFuture", "0"},         {"txtFutureTraded", "3500.00"},
                              {"txtEquity", "100"},       {"txtEquityTraded", "1294.50"},
                              {"txtPremiumGain", "0"},    {"txtFutureGainU", "0"},
                              {"txtFutureGainR", "3500"}, {"txtEquityGainU", "1550"},
                              {"txtEquityGainR", "0"},    {"txtCallGainU", "0"},
                              {"txtPutGainU", "0"},       {"txtCallGainR", "-1800"},
                              {"txtPutGainR", "0"},       {"txtBalance", "3250"},
                              {"txtExpFuture", "167"},    {"txtExpEquity", "89"},
                              {"txtExpOption", "125"},    {"txtExpTotal", "381"},
                              {"txtNetBalance", "2869"},  {"txtCallLong", "0"},
                              {"txtCallShort", "0"},      {"txtPutLong", "0"},
                              {"txtPutShort", "0"},       {"txtExposure", "0.0129"},
                              {"txtDelta", "0"},          {"txtDeltaNeutral", "-100"},
                              {"txtDNFuture", "0"},       {"txtDNEquity", "-100"}});
  // The synthetic's two values cancel exactly; each is worth something.
  frmSheetList* nifty = sheet("NIFTYJAN");
  ASSERT_NE(nifty, nullptr);
  EXPECT_NE(nifty->boxText("txtCallGainU"), "0");
  EXPECT_EQ(std::stod(nifty->boxText("txtCallGainU")), -std::stod(nifty->boxText("txtPutGainU")));

  // The stored totals the sheet list shows.
  for (const auto& [key, balance, expense] :
       {std::tuple{"NIFTYJAN", -260.0, 168.0}, std::tuple{"RELIANCEJAN", 3250.0, 381.0}}) {
    EXPECT_EQ(sheetValue(key, "Balance"), balance) << key;
    EXPECT_EQ(sheetValue(key, "Expense"), expense) << key;
  }
  EXPECT_EQ(sheetValue("NIFTYJAN", "ExpFuture"), 80);
  EXPECT_EQ(sheetValue("NIFTYJAN", "ExpOptions"), 88);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "ExpFuture"), 167);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "ExpEquity"), 89);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "ExpOptions"), 125);
  // Stock: 1310 x 100 held.
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Stock"), 131000);
}

void TraderDay::screenshot(const std::string& key) {
  const char* path = std::getenv("QUILLON_SCREENSHOT");
  if (!path || !*path) return;
  // The main window at a desktop's size, the sheet window maximised in it and showing its whole
  // ladder (Mini-Max off); afterwards everything is as it was.
  frmSheetList* w = activate(key);
  ASSERT_NE(w, nullptr);
  const QSize size = mdi->size();
  mdi->resize(1280, 960);
  QMdiSubWindow* frame = childFrame(w);
  frame->showMaximized();
  w->chkMiniMax->click();
  settle();
  EXPECT_TRUE(mdi->grab().save(QString::fromLocal8Bit(path))) << path;
  w->chkMiniMax->click();
  frame->showNormal();
  mdi->resize(size);
  settle();
}

void TraderDay::playTheDay() {
  // A fresh installation: agree to the terms, create the first user, and the main window opens
  // on an empty sheet list.
  startProgram();
  ASSERT_NO_FATAL_FAILURE(agree());
  ASSERT_NO_FATAL_FAILURE(logIn(true));
  EXPECT_EQ(roadPort.boxTexts(), std::vector<std::string>{"User Successfully Created"});
  EXPECT_EQ(state().registry.OpenSheetCount, 0);

  // Two sheets through the new-sheet window; each opens its window at once.
  frmNew* newSheet = openNewSheetWindow();
  ASSERT_NE(newSheet, nullptr);
  typeInto(child<QComboBox>(newSheet, "comSymbol")->lineEdit(), "nifty");
  EXPECT_EQ(text(child<QLineEdit>(newSheet, "txtSymbol")), "NIFTYJAN");
  EXPECT_EQ(text(child<QLineEdit>(newSheet, "txtName")), "NIFTYJAN2007");
  EXPECT_EQ(child<QDateEdit>(newSheet, "txtDate")->date(), QDate(2007, 1, 25));
  EXPECT_EQ(text(child<QLineEdit>(newSheet, "txtIntRate")), "0");
  // Strikes 3400 to 3800, 50 apart.
  createSheet(newSheet, "nifty", "3600", "4", "4", "50");
  ASSERT_TRUE(sheet("NIFTYJAN"));
  // The window stays open for the next sheet.
  ASSERT_EQ(launchers->openWindow(WindowId::New), newSheet);
  ASSERT_TRUE(newSheet->isVisible());
  // Strikes 1260 to 1340, 20 apart, at the default interest of 10 %.
  createSheet(newSheet, "RELIANCE", "1300", "2", "2", "20");
  EXPECT_EQ(text(child<QLineEdit>(newSheet, "txtIntRate")), "10");
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});
  newSheet->close();
  settle();

  ASSERT_NE(sheet("NIFTYJAN"), nullptr);
  ASSERT_NE(sheet("RELIANCEJAN"), nullptr);
  EXPECT_EQ(state().registry.OpenSheetCount, 2);
  EXPECT_EQ(mdi->sheetList()->grid().Rows(), 3);  // the heading and two sheets
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempSheets] WHERE [Sheet] = ?", "NIFTYJAN"), 18);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempSheets] WHERE [Sheet] = ?", "RELIANCEJAN"), 10);

  // Both are valued as they open: the middle as the market, ten days, no volatility yet, so
  // every option is worth what it would be at expiry, discounted at the sheet's interest.
  expectBoxes("NIFTYJAN", {{"txtSymbol", "NIFTYJAN"},
                           {"txtToday", "15/01/2007"},
                           {"txtExpiry", "25/01/2007"},
                           {"txtMarket", "3600"},
                           {"txtDays", "10"},
                           {"txtCallIV", "0"},
                           {"txtPutIV", "0"},
                           {"txtLotSize", "65"},
                           {"txtBalance", "0"},
                           {"txtExposure", "0.0000"}});
  expectBoxes("RELIANCEJAN", {{"txtMarket", "1300"}, {"txtDays", "10"}, {"txtLotSize", "500"}});
  // NIFTY, no interest: intrinsic values, 3600 - 3400 = 200 for CE 3400 and 3800 - 3600 for
  // PE 3800; out of and at the money 0.
  EXPECT_EQ(strikeValue("NIFTYJAN", 3400, "CE", "Price"), 200);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3800, "PE", "Price"), 200);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "CE", "Price"), 0);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3800, "CE", "Price"), 0);
  EXPECT_EQ(strikeValue("NIFTYJAN", 3400, "PE", "Price"), 0);
  // RELIANCE at 10 %: without volatility the time is taken to three decimals, 10 / 365 ->
  // 0.027, so the discount is e^-0.0027 = 1 - 0.0027 + 0.0027^2 / 2 - ... = 0.99730364.
  //   CE 1260: 1300 - 1260 x 0.99730364 = 1300 - 1256.60259 = 43.39741     -> 43.40
  //   PE 1340: 1340 x 0.99730364 - 1300 = 1336.38688 - 1300 = 36.38688     -> 36.39
  //   CE 1300, at the money, half of it: (1300 - 1296.49473) / 2 = 1.75263 -> 1.75
  EXPECT_DOUBLE_EQ(strikeValue("RELIANCEJAN", 1260, "CE", "Price"), 43.40);
  EXPECT_DOUBLE_EQ(strikeValue("RELIANCEJAN", 1340, "PE", "Price"), 36.39);
  EXPECT_DOUBLE_EQ(strikeValue("RELIANCEJAN", 1300, "CE", "Price"), 1.75);
  EXPECT_EQ(strikeValue("RELIANCEJAN", 1340, "CE", "Price"), 0);

  // Two more strikes above the RELIANCE ladder through its window's Add Strike; they are valued
  // at the window's next refresh.
  frmSheetList* reliance = activate("RELIANCEJAN");
  ASSERT_NE(reliance, nullptr);
  action(reliance, "mnuAddStrike")->trigger();
  settle();
  auto* addStrike = qobject_cast<frmAddStrike*>(launchers->openWindow(WindowId::AddStrike));
  ASSERT_NE(addStrike, nullptr);
  EXPECT_EQ(child<QComboBox>(addStrike, "comSheet")->currentText(), "RELIANCEJAN");
  EXPECT_EQ(child<QLabel>(addStrike, "lblAbove")->text(), "1340");
  EXPECT_EQ(child<QLabel>(addStrike, "lblBelow")->text(), "1260");
  EXPECT_EQ(text(child<QLineEdit>(addStrike, "txtPriceDiff")), "20");
  typeInto(child<QLineEdit>(addStrike, "txtStrikes"), "2");
  child<QPushButton>(addStrike, "cmdAdd1")->click();
  settle();
  addStrike->close();
  settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM [TempSheets] WHERE [Sheet] = ? AND [Strike] IN (1360, "
                  "1380)",
                  "RELIANCEJAN"),
            4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM [Sheets] WHERE [Sheet] = ?", "RELIANCEJAN"), 14);

  // The market, the days and the volatilities typed into each window.
  frmSheetList* nifty = activate("NIFTYJAN");
  ASSERT_NE(nifty, nullptr);
  typeAndEnter(nifty->txtMarket, "3610");
  typeAndEnter(nifty->txtDays, "12");
  typeAndEnter(nifty->txtCallIV, "20");
  typeAndEnter(nifty->txtPutIV, "20");
  // Twelve days before the expiry is 13/01/2007.
  expectBoxes("NIFTYJAN", {{"txtMarket", "3610"},
                           {"txtDays", "12"},
                           {"txtToday", "13/01/2007"},
                           {"txtCallIV", "20"},
                           {"txtPutIV", "20"}});
  EXPECT_EQ(sheetValue("NIFTYJAN", "Market"), 3610);
  EXPECT_EQ(sheetValue("NIFTYJAN", "Days"), 12);
  // Without interest and at one volatility, call - put = market - strike on every strike (each
  // price is kept to two decimals).
  for (double strike = 3400; strike <= 3800; strike += 50) {
    const double call = strikeValue("NIFTYJAN", strike, "CE", "Price");
    const double put = strikeValue("NIFTYJAN", strike, "PE", "Price");
    EXPECT_GT(call, 0) << strike;
    EXPECT_GT(put, 0) << strike;
    EXPECT_NEAR(call - put, 3610 - strike, 0.0101) << strike;
  }
  reliance = activate("RELIANCEJAN");
  ASSERT_NE(reliance, nullptr);
  typeAndEnter(reliance->txtMarket, "1305.5");
  typeAndEnter(reliance->txtDays, "12");
  typeAndEnter(reliance->txtCallIV, "25");
  typeAndEnter(reliance->txtPutIV, "27");
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Market"), 1305.5);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "CallIV"), 25);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "PutIV"), 27);
  // Calls lose value up the ladder, puts gain; each is worth more than at no volatility.
  for (double strike = 1260; strike < 1380; strike += 20) {
    EXPECT_GT(strikeValue("RELIANCEJAN", strike, "CE", "Price"),
              strikeValue("RELIANCEJAN", strike + 20, "CE", "Price"))
        << strike;
    EXPECT_LT(strikeValue("RELIANCEJAN", strike, "PE", "Price"),
              strikeValue("RELIANCEJAN", strike + 20, "PE", "Price"))
        << strike;
  }
  EXPECT_GT(strikeValue("RELIANCEJAN", 1300, "CE", "Price"), 1.75);
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});

  // Manual trades, through the dialog that the sheet windows' own commands open. The dialog goes
  // after each trade, so that each command opens it afresh: left open, it would go only once the
  // window manager has made the main window active, in its own time, and could go after the next
  // command had brought it up again.
  nifty = activate("NIFTYJAN");
  nifty->txtMarket->setFocus();
  pressKey(nifty->txtMarket, Qt::Key_F2);  // Future: the futures units and the market preset
  settle();
  ASSERT_NO_FATAL_FAILURE(expectManualPreset("optFuture", nullptr, "0", "3610"));
  ASSERT_NO_FATAL_FAILURE(enterManual("", "130", ""));
  ASSERT_NO_FATAL_FAILURE(closeManual());
  EXPECT_EQ(sheetValue("NIFTYJAN", "Future"), 130);
  EXPECT_EQ(nifty->boxText("txtFuture"), "130");  // the window was refreshed

  // F1 on a strike row of the grid presets that strike and its row's type.
  nifty->chkMiniMax->click();  // every strike row, not only the open ones
  settle();
  StrikeGridModel* grid = nifty->gridModel();
  int callRow = -1;
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (grid->text(r, 0) == "3600.00" && grid->text(r, 1) == "CE") callRow = r;
  }
  ASSERT_GE(callRow, 0);
  nifty->MSHFlexGrid1->setFocus();
  nifty->MSHFlexGrid1->setCurrentIndex(grid->index(callRow, 0));
  pressKey(nifty->MSHFlexGrid1, Qt::Key_F1);
  settle();
  ASSERT_NO_FATAL_FAILURE(
      expectManualPreset("optCall", "3600.00", "0", grid->text(callRow, 4).toStdString().c_str()));
  ASSERT_NO_FATAL_FAILURE(enterManual("", "65", "55"));
  ASSERT_NO_FATAL_FAILURE(closeManual());
  EXPECT_EQ(strikeValue("NIFTYJAN", 3600, "CE", "Units"), 65);
  nifty->chkMiniMax->click();
  settle();
  EXPECT_EQ(nifty->gridModel()->rowCount(), 1);  // only the open row shows again

  reliance = activate("RELIANCEJAN");
  action(reliance, "Equity")->trigger();
  settle();
  ASSERT_NO_FATAL_FAILURE(expectManualPreset("optEquity", nullptr, "0", "1305.5"));
  ASSERT_NO_FATAL_FAILURE(enterManual("", "200", "1302.25"));
  ASSERT_NO_FATAL_FAILURE(closeManual());
  reliance = activate("RELIANCEJAN");
  reliance->txtMarket->setFocus();
  pressKey(reliance->txtMarket, Qt::Key_F2);
  settle();
  ASSERT_NO_FATAL_FAILURE(expectManualPreset("optFuture", nullptr, "0", "1305.5"));
  ASSERT_NO_FATAL_FAILURE(enterManual("", "-500", "1305"));
  ASSERT_NO_FATAL_FAILURE(closeManual());
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Equity"), 200);
  EXPECT_EQ(sheetValue("RELIANCEJAN", "Future"), -500);
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{});

  // The day's trade file, loaded from the NIFTY window: its one record with a bad buy/sell code
  // is announced; duplicates, the trade after the expiry and the records without a sheet pass
  // silently.
  nifty = activate("NIFTYJAN");
  loadTradeFile(nifty);
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"Not valid."});
  // The last record that found a sheet was the repeated RELIANCE equity sale.
  EXPECT_EQ(app.status[2], "Last Loaded : 15/01/2007 10:30:00 [RELIANCEJAN]");
  ASSERT_NO_FATAL_FAILURE(expectTheDaysBook());
  EXPECT_EQ(test::readFile(inst.logPath).find(": Error "), std::string::npos)
      << test::readFile(inst.logPath);

  // Loading the same file again books nothing new.
  app.boxes.clear();
  loadTradeFile(nifty);
  EXPECT_EQ(app.boxTexts(), std::vector<std::string>{"Not valid."});
  ASSERT_NO_FATAL_FAILURE(expectTheDaysBook());
  niftyCallValue = nifty->boxText("txtCallGainU");
  niftyPutValue = nifty->boxText("txtPutGainU");
  ASSERT_NO_FATAL_FAILURE(screenshot("NIFTYJAN"));
}

}  // namespace quillon::endtoend
