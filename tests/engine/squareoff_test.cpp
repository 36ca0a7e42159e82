// Settlement prices from the exchange's file and the expiry square-off of a pair of sheets, against
// results worked out by hand.
#include "squareoff.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "sheetkey.h"
#include "tradebook_support.h"

namespace quillon::test {
namespace {

const char* const kBhavcopy =
    "INSTRUMENT,SYMBOL,EXPIRY_DT,STRIKE_PR,OPTION_TYP,OPEN,HIGH,LOW,CLOSE,SETTLE_PR,CONTRACTS\r\n"
    "\r\n"
    "FUTIDX,NIFTY\r\n"
    "FUTIDX,NIFTY,25-Jan-2007,0,XX,1,1,1,1,3990,7\r\n"
    "FUTIDX,NIFTY,22-Feb-2007,0,XX,1,1,1,1,4050,7\r\n"
    "FUTIDX,NIFTY,22-Feb-2007,0,XX,1,1,1,1,9999,7\r\n"
    "OPTIDX,NIFTY,22-Feb-2007,4000,CE,1,1,1,1,130.5,7\r\n"
    "OPTIDX,NIFTY,22-Feb-2007,4187.5,PE,1,1,1,1,210,7\r\n"
    "OPTIDX,NIFTY,22-Feb-2007,4100,PE,1,1,1,1,n/a,7\r\n"
    "OPTSTK,RELIANCE,22-Feb-2007,1400,CA,1,1,1,1,60,7\r\n"
    "FUTSTK,RELIANCE,22-Feb-2007,0,XX,1,1,1,1,1410,7\r\n";

TEST(SettlementPrice, FindsTheFirstExactMatchPastBlankShortAndHeaderLines) {
  const struct {
    SettlementKey key;
    std::optional<double> price;
  } cases[] = {
      {{"FUTIDX", "NIFTY", "22-Feb-2007", "0", "XX"}, 4050},  // the first of two lines
      {{"OPTIDX", "NIFTY", "22-Feb-2007", "4187.5", "PE"}, 210},
      {{"OPTSTK", "RELIANCE", "22-Feb-2007", "1400", "CA"}, 60},
      {{"OPTIDX", "NIFTY", "22-Feb-2007", "4100", "PE"}, std::nullopt},  // tenth is no number
      {{"OPTIDX", "NIFTY", "22-Feb-2007", "4000", "PE"}, std::nullopt},  // not in the file
      {{"futidx", "NIFTY", "22-Feb-2007", "0", "XX"}, std::nullopt},     // case counts
      {{"FUTIDX", "NIFTY", "22-FEB-2007", "0", "XX"}, std::nullopt},
      {{"INSTRUMENT", "SYMBOL", "EXPIRY_DT", "STRIKE_PR", "OPTION_TYP"}, std::nullopt},
  };
  test::TempFolder folder;
  const std::string file = folder.file("bhav.csv");
  std::ofstream(file, std::ios::binary) << kBhavcopy;
  // All the keys in one reading, then each alone.
  SettlementPrices all(file);
  std::vector<SettlementKey> keys;
  for (const auto& c : cases) keys.push_back(c.key);
  ASSERT_TRUE(all.read(keys));
  for (const auto& c : cases) {
    EXPECT_EQ(all.price(c.key), c.price) << c.key.Instrument << c.key.Strike;
    SettlementPrices one(file);
    EXPECT_EQ(one.price(c.key), c.price) << c.key.Instrument << c.key.Strike;
  }
  const std::string five = folder.file("five.csv");
  std::ofstream(five, std::ios::binary) << "FUTIDX,NIFTY,22-Feb-2007,0,XX\n";
  EXPECT_EQ(SettlementPrices(five).price({"FUTIDX", "NIFTY", "22-Feb-2007", "0", "XX"}),
            std::nullopt);
  EXPECT_EQ(settlementExpiry("22/02/2007"), "22-Feb-2007");
  EXPECT_EQ(settlementExpiry("05/08/2006"), "05-Aug-2006");
  EXPECT_TRUE(isIndexSymbol("CNXIT"));
  EXPECT_TRUE(isIndexSymbol("BANKNIFTY"));
  EXPECT_FALSE(isIndexSymbol("Nifty"));
}

TEST(SettlementPrice, AMissingContractIsAnnouncedAndGivesZero) {
  TradeBook book;
  const std::string file = book.folder.file("fo22FEB2007bhav.csv");
  std::ofstream(file) << kBhavcopy;
  EXPECT_EQ(GetSettlementPrice(book.state, file, "OPTIDX", "NIFTY", "22-Feb-2007", "4000", "CE"),
            130.5);
  EXPECT_TRUE(book.app.boxes.empty());
  EXPECT_EQ(GetSettlementPrice(book.state, file, "OPTIDX", "NIFTY", "22-Feb-2007", "3900", "CE"),
            0);
  ASSERT_EQ(book.app.boxes.size(), 1u);
  EXPECT_EQ(book.app.boxes[0].text, "OPTIDX NIFTY 3900 CE");
  EXPECT_EQ(book.app.boxes[0].title, "[NOT FOUND!]");
}

// The settlement file as the trade files are read: every line end, a UTF-8 mark before the first
// line.
TEST(SettlementPrice, LineEndsAndAUtf8MarkAreReadAsInTheTradeFiles) {
  const std::string lines[] = {
      "FUTIDX,NIFTY,22-Feb-2007,0,XX,1,1,1,1,4050,7",
      "OPTIDX,NIFTY,22-Feb-2007,4000,CE,1,1,1,1,130.5,7",
      "OPTIDX,NIFTY,22-Feb-2007,4100,CE,1,1,1,1,80,7",
  };
  const struct {
    const char* name;
    const char* mark;
    const char* end;
  } cases[] = {{"LF", "", "\n"},
               {"CR LF", "", "\r\n"},
               {"lone CR", "", "\r"},
               {"mark, LF", "\xEF\xBB\xBF", "\n"},
               {"mark, lone CR", "\xEF\xBB\xBF", "\r"}};
  for (const auto& c : cases) {
    TradeBook book;
    const std::string file = book.folder.file("fo22FEB2007bhav.csv");
    {
      std::ofstream out(file, std::ios::binary);
      out << c.mark;
      for (const auto& l : lines) out << l << c.end;
    }
    EXPECT_EQ(GetSettlementPrice(book.state, file, "FUTIDX", "NIFTY", "22-Feb-2007", "0", "XX"),
              4050)
        << c.name;
    EXPECT_EQ(GetSettlementPrice(book.state, file, "OPTIDX", "NIFTY", "22-Feb-2007", "4000", "CE"),
              130.5)
        << c.name;
    EXPECT_EQ(GetSettlementPrice(book.state, file, "OPTIDX", "NIFTY", "22-Feb-2007", "4100", "CE"),
              80)
        << c.name;
    EXPECT_TRUE(book.app.boxes.empty()) << c.name << ": " << book.app.boxes[0].text;
  }
}

struct SquareOffBook : TradeBook {
  SquareOffBook() {
    std::ofstream(file) << kBhavcopy;
    addSheet("NIFTYJAN", "NIFTY", "20070125");
    addSheet("NIFTYFEB", "NIFTY", "20070222");
    // The later sheet: long 50 futures at 4000, short 100 calls 4000 at 150, a closed put 4187.5
    // that realised 300; 120 of futures and 45 of option charges.
    setSheetValue("NIFTYFEB", "Future", 50);
    setSheetValue("NIFTYFEB", "Traded", 4000);
    setSheetValue("NIFTYFEB", "ExpFuture", 120);
    setSheetValue("NIFTYFEB", "ExpOptions", 45);
    addStrike("NIFTYFEB", 4000);
    addStrike("NIFTYFEB", 4187.5);
    setStrikeRow("NIFTYFEB", 4000, "CE", -100, 150);
    setStrikeRow("NIFTYFEB", 4187.5, "PE", 0, 300);
    // The expiring sheet: flat, 30 and 10 of charges of its own; it has no 4000 or 4187.5 strike.
    setSheetValue("NIFTYJAN", "ExpFuture", 30);
    setSheetValue("NIFTYJAN", "ExpOptions", 10);
    jan = &open("NIFTYJAN");
    feb = &open("NIFTYFEB");
    // Every box is shown after the unit of work has ended.
    app.onMsgBox = [this] {
      EXPECT_NE(sqlite3_get_autocommit(db.sql().getHandle()), 0) << app.boxes.back().text;
    };
  }

  std::string file = folder.file("fo25JAN2007bhav.csv");
  PaintCountingWindow* jan = nullptr;
  PaintCountingWindow* feb = nullptr;
};

TEST(SquareOff, ReBasesTheLaterSheetAndBooksItsResultsIntoTheExpiringSheet) {
  SquareOffBook book;
  ASSERT_TRUE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, true, true}));
  EXPECT_TRUE(book.app.boxes.empty()) << book.app.boxes[0].text;

  // Future: FEB -50 at 4000 (flat, 0), +50 at 4050 (50 at 4050); JAN +50 at 4000, -50 at 4050:
  // flat with 50 x (4050 - 4000) = 2500 realised.
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "Future"), 50);
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4050);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "Future"), 0);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "Traded"), 2500);
  // Open call: FEB short 100 at 150 becomes short 100 at 130.5; JAN's new 4000 CE opens short 100
  // at 150 and closes at 130.5: -100 x (130.5 - 150) = 1950 realised.
  auto feb4000 = book.strikeRow("NIFTYFEB", 4000, "CE");
  EXPECT_EQ(feb4000.units, -100);
  EXPECT_EQ(feb4000.traded, 130.5);
  auto jan4000 = book.strikeRow("NIFTYJAN", 4000, "CE");
  EXPECT_EQ(jan4000.count, 1);
  EXPECT_EQ(jan4000.units, 0);
  EXPECT_EQ(jan4000.traded, 1950);
  EXPECT_EQ(book.strikeRow("NIFTYJAN", 4000, "PE").count, 1);
  // Closed put: 100 at -3 and back at 0 move its realised 300 from FEB to JAN.
  EXPECT_EQ(book.strikeRow("NIFTYFEB", 4187.5, "PE").traded, 0);
  EXPECT_EQ(book.strikeRow("NIFTYJAN", 4187.5, "PE").traded, 300);
  EXPECT_EQ(book.strikeRow("NIFTYJAN", 4187.5, "PE").units, 0);
  // Charges: JAN 30 + 120 and 10 + 45; FEB's are 0. No trade rows.
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpFuture"), 150);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpOptions"), 55);
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "ExpFuture"), 0);
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "ExpOptions"), 0);
  EXPECT_EQ(book.trackRows(), 0);
  EXPECT_EQ(book.jan->refreshes, 1);
  EXPECT_EQ(book.feb->refreshes, 1);

  // A second run with the same file finds the later sheet at the settlement prices: it books 0,
  // and the charges moved the first time are not moved again.
  ASSERT_TRUE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, true, true}));
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "Traded"), 2500);
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4050);
  EXPECT_EQ(book.strikeRow("NIFTYJAN", 4000, "CE").traded, 1950);
  EXPECT_EQ(book.strikeRow("NIFTYFEB", 4000, "CE").traded, 130.5);
  EXPECT_EQ(book.strikeRow("NIFTYJAN", 4187.5, "PE").traded, 300);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpFuture"), 150);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpOptions"), 55);
}

TEST(SquareOff, StockOptionsAreLookedUpAsCAAndPostedAsCEAndAFlatFutureMovesItsResult) {
  TradeBook book;
  const std::string file = book.folder.file("bhav.csv");
  std::ofstream(file) << kBhavcopy;
  book.addSheet("RELIANCEJAN", "RELIANCE", "20070125");
  book.addSheet("RELIANCEFEB", "RELIANCE", "20070222");
  book.addStrike("RELIANCEJAN", 1400);
  book.addStrike("RELIANCEFEB", 1400);
  // Long 10 calls at 50; the flat future realised 700 (FutR 700, Traded 700).
  book.setStrikeRow("RELIANCEFEB", 1400, "CE", 10, 50);
  book.setSheetValue("RELIANCEFEB", "FutR", 700);
  book.setSheetValue("RELIANCEFEB", "Traded", 700);
  book.open("RELIANCEJAN");
  book.open("RELIANCEFEB");
  ASSERT_TRUE(SqareOffSheet(book.state, "RELIANCEJAN", "RELIANCEFEB", {file, true, true}));
  EXPECT_TRUE(book.app.boxes.empty());
  // 10 x (60 - 50) = 100 into JAN's 1400 CE; FEB holds 10 at 60.
  EXPECT_EQ(book.strikeRow("RELIANCEJAN", 1400, "CE").traded, 100);
  EXPECT_EQ(book.strikeRow("RELIANCEFEB", 1400, "CE").traded, 60);
  EXPECT_EQ(book.strikeRow("RELIANCEFEB", 1400, "CE").units, 10);
  // Flat future: 100 at -7 and at 0 lower FEB's Traded by FutR and raise JAN's by it.
  EXPECT_EQ(book.sheetValue("RELIANCEFEB", "Traded"), 0);
  EXPECT_EQ(book.sheetValue("RELIANCEJAN", "Traded"), 700);
  EXPECT_EQ(book.sheetValue("RELIANCEJAN", "Future"), 0);
}

TEST(SquareOff, AMissingContractOrARefusedPostingBooksNothingOfThePair) {
  {
    // The put 4000 PE of the later sheet is not in the file.
    SquareOffBook book;
    book.setStrikeRow("NIFTYFEB", 4000, "PE", 20, 90);
    EXPECT_FALSE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, true, true}));
    ASSERT_EQ(book.app.boxes.size(), 1u);
    EXPECT_EQ(book.app.boxes[0].text, "OPTIDX NIFTY 4000 PE");
    EXPECT_EQ(book.app.boxes[0].title, "[NOT FOUND!]");
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000);  // the future is untouched too
    EXPECT_EQ(book.sheetValue("NIFTYJAN", "Traded"), 0);
    EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpFuture"), 30);
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "ExpFuture"), 120);
    EXPECT_EQ(book.strikeRow("NIFTYJAN", 4000, "CE").count, 0);
  }
  {
    // The expiring sheet's window is closed: its first posting is refused, the pair is undone.
    SquareOffBook book;
    book.close("NIFTYJAN");
    EXPECT_FALSE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, true, true}));
    EXPECT_EQ(book.app.boxTexts(), std::vector<std::string>{"Invalid"});
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "Future"), 50);
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000);
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "ExpFuture"), 120);
    EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpFuture"), 30);
    EXPECT_EQ(book.strikeRow("NIFTYFEB", 4000, "CE").traded, 150);
    EXPECT_EQ(book.feb->refreshes, 1);
  }
  {
    // A strike of three decimals that the expiring sheet lacks could not be added to it: the
    // pair stops before its unit of work, with the posting's own message.
    SquareOffBook book;
    book.addStrike("NIFTYFEB", 4012.125);
    book.setStrikeRow("NIFTYFEB", 4012.125, "CE", 0, 40);
    EXPECT_FALSE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, true, true}));
    EXPECT_EQ(book.app.boxTexts(),
              std::vector<std::string>{"Record Not Found :\rStrike = 4012.125\rOption = CE"});
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000);
    EXPECT_EQ(book.strikeRow("NIFTYJAN", 4012.13, "CE").count, 0);
  }
  {
    // No file, or an empty path box: nothing posted, nothing refreshed.
    SquareOffBook book;
    EXPECT_FALSE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {"", true, true}));
    EXPECT_FALSE(
        SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.folder.file("x.csv"), true, true}));
    EXPECT_EQ(book.app.boxTexts(),
              (std::vector<std::string>{"File Not Found!\r",
                                        "File Not Found!\r" + book.folder.file("x.csv")}));
    EXPECT_EQ(book.feb->refreshes, 0);
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000);
  }
}

TEST(SquareOff, ANegativeSettlementPriceIsNoPriceAndZeroIsOne) {
  {
    // The later sheet's future settles at -4050 in the file: not found, nothing of the pair.
    SquareOffBook book;
    std::ofstream(book.file, std::ios::binary)
        << "FUTIDX,NIFTY,22-Feb-2007,0,XX,1,1,1,1,-4050,7\n"
        << "OPTIDX,NIFTY,22-Feb-2007,4000,CE,1,1,1,1,130.5,7\n";
    EXPECT_FALSE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, true, true}));
    ASSERT_EQ(book.app.boxes.size(), 1u);
    EXPECT_EQ(book.app.boxes[0].text, "FUTIDX NIFTY 0 XX");
    EXPECT_EQ(book.app.boxes[0].title, "[NOT FOUND!]");
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000);
    EXPECT_EQ(book.sheetValue("NIFTYJAN", "Traded"), 0);
    EXPECT_EQ(book.strikeRow("NIFTYFEB", 4000, "CE").traded, 150);
  }
  {
    // The call settles at 0: a price, the pair is booked. -100 x (0 - 150) = 15000 into JAN.
    SquareOffBook book;
    std::ofstream(book.file, std::ios::binary) << "FUTIDX,NIFTY,22-Feb-2007,0,XX,1,1,1,1,4050,7\n"
                                               << "OPTIDX,NIFTY,22-Feb-2007,4000,CE,1,1,1,1,0,7\n";
    EXPECT_TRUE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, true, true}));
    EXPECT_TRUE(book.app.boxes.empty()) << book.app.boxes[0].text;
    EXPECT_EQ(book.strikeRow("NIFTYFEB", 4000, "CE").traded, 0);
    EXPECT_EQ(book.strikeRow("NIFTYJAN", 4000, "CE").traded, 15000);
  }
}

// A folder, or a file that cannot be read, named as the settlement file is a file not found: the
// pair says so and posts nothing, and the next later sheet is tried.
TEST(SquareOff, AFolderOrAFileThatCannotBeReadIsNotFoundAndTheNextSheetIsTried) {
  std::vector<std::pair<std::string, std::function<std::string(test::TempFolder&)>>> cases = {
      {"folder",
       [](test::TempFolder& f) {
         const std::string p = f.file("fo25JAN2007bhav.csv");
         ::mkdir(p.c_str(), 0700);
         return p;
       }},
      {"FIFO",
       [](test::TempFolder& f) {
         const std::string p = f.file("fo25JAN2007bhav.csv");
         ::mkfifo(p.c_str(), 0600);
         return p;
       }},
  };
  if (::geteuid() != 0) {
    cases.push_back({"unreadable", [](test::TempFolder& f) {
                       const std::string p = f.file("fo25JAN2007bhav.csv");
                       std::ofstream(p) << kBhavcopy;
                       ::chmod(p.c_str(), 0);
                       return p;
                     }});
  }
  for (const auto& [name, make] : cases) {
    SquareOffBook book;
    std::remove(book.file.c_str());
    const std::string path = make(book.folder);
    book.addSheet("NIFTYMAR", "NIFTY", "20070329");
    book.setSheetValue("NIFTYMAR", "Future", 25);
    book.setSheetValue("NIFTYMAR", "Traded", 4100);
    book.open("NIFTYMAR");
    // The window's loop over the later sheets.
    for (const char* later : {"NIFTYFEB", "NIFTYMAR"}) {
      bool booked = true;
      EXPECT_NO_THROW(booked = SqareOffSheet(book.state, "NIFTYJAN", later, {path, true, true}))
          << name;
      EXPECT_FALSE(booked) << name;
    }
    EXPECT_EQ(book.app.boxTexts(),
              (std::vector<std::string>{"File Not Found!\r" + path, "File Not Found!\r" + path}))
        << name;
    EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000) << name;
    EXPECT_EQ(book.sheetValue("NIFTYMAR", "Traded"), 4100) << name;
    EXPECT_EQ(book.sheetValue("NIFTYJAN", "Traded"), 0) << name;
  }
}

// The whole Square Off: one reading of the file for both later sheets; a missing price stops only
// its own pair.
TEST(SquareOff, ASquareOffOfSeveralLaterSheetsBooksEachPairOnItsOwn) {
  SquareOffBook book;
  book.addSheet("NIFTYMAR", "NIFTY", "20070329");
  book.setSheetValue("NIFTYMAR", "Future", 25);
  book.setSheetValue("NIFTYMAR", "Traded", 4100);
  book.open("NIFTYMAR");
  SquareOffLaterSheets(book.state, "NIFTYJAN", {"NIFTYMAR", "NIFTYFEB"}, {book.file, true, true});
  // MAR's future (29-Mar-2007) is not in the file; FEB's pair is booked as in the first test.
  EXPECT_EQ(book.app.boxTexts(), std::vector<std::string>{"FUTIDX NIFTY 0 XX"});
  EXPECT_EQ(book.sheetValue("NIFTYMAR", "Traded"), 4100);
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4050);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "Traded"), 2500);
  // A folder in the file's place: each pair says so.
  const std::string folder = book.folder.file("folder.csv");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  book.app.boxes.clear();
  EXPECT_NO_THROW(
      SquareOffLaterSheets(book.state, "NIFTYJAN", {"NIFTYMAR", "NIFTYFEB"}, {folder, true, true}));
  EXPECT_EQ(book.app.boxTexts(),
            (std::vector<std::string>{"File Not Found!\r" + folder, "File Not Found!\r" + folder}));
}

TEST(SquareOff, OnlyTheTickedClassesMove) {
  SquareOffBook book;
  ASSERT_TRUE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, false, false}));
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpFuture"), 30);
  EXPECT_EQ(book.jan->refreshes, 1);
  ASSERT_TRUE(SqareOffSheet(book.state, "NIFTYJAN", "NIFTYFEB", {book.file, false, true}));
  EXPECT_EQ(book.sheetValue("NIFTYFEB", "Traded"), 4000);
  EXPECT_EQ(book.strikeRow("NIFTYJAN", 4000, "CE").traded, 1950);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpFuture"), 30);
  EXPECT_EQ(book.sheetValue("NIFTYJAN", "ExpOptions"), 55);
}

TEST(SquareOff, ListsTheSheetsOfAnExpiryAndTheLaterSheetsOfTheSymbol) {
  TradeBook book;
  book.addSheet("NIFTYJAN", "NIFTY", "20070125");
  book.addSheet("NIFTYFEB", "NIFTY", "20070222");
  book.addSheet("NIFTYJAN2", "NIFTY", "20070125");
  book.addSheet("ACCJAN", "ACC", "20070125");
  book.addSheet("NIFTYMAR", "NIFTY", "20070329");
  EXPECT_EQ(SheetsExpiringOn(book.db, "20070125"),
            (std::vector<std::string>{"NIFTYJAN", "NIFTYJAN2", "ACCJAN"}));
  EXPECT_EQ(LaterSheetsOfSymbol(book.db, "NIFTY", "20070125"),
            (std::vector<std::string>{"NIFTYFEB", "NIFTYMAR"}));
}

}  // namespace
}  // namespace quillon::test
