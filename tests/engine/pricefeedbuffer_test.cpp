/*
 * Checks the way from raw feed bytes to a price. PriceFeedBuffer collects arrivals, hands out the
 * lines completed by CR LF and keeps the unfinished tail for the next append, within a length
 * bound. MatchPriceLine then decides whether one tab-separated line is a usable price for a
 * contract key, PriceBoard keeps the first such line per contract, and InstrumentKey builds the
 * key from a sheet's symbol and expiry date.
 */
#include "pricefeedbuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using Lines = std::vector<std::string>;

// Feeds the pieces one arrival each and gathers every completed line.
Lines feed(PriceFeedBuffer& b, const std::vector<std::string>& pieces, int* drops = nullptr) {
  Lines out;
  for (const auto& p : pieces) {
    auto a = b.append(p);
    if (drops && a.droppedLongLine) ++*drops;
    out.insert(out.end(), a.lines.begin(), a.lines.end());
  }
  return out;
}

// Field 1 is first, field 2 the key and field 12 the price; the others are fillers such as x3.
// With fields below 12 the price is left out altogether.
std::string priceLine(const std::string& key, const std::string& price, int fields = 12,
                      const std::string& first = "1") {
  std::string line = first + "\t" + key;
  for (int f = 3; f <= fields; ++f) line += "\t" + (f == 12 ? price : "x" + std::to_string(f));
  return line;
}

TEST(PriceFeedBuffer, LinesSplitAnywhereAcrossArrivalsAreReadWhole) {
  const std::string stream = "A\tkey\r\nsecond line\r\n\r\nthird\rwith CR\nand LF\r\n";
  // Only CR LF together ends a line: a lone CR or LF stays inside it, and an empty line is still
  // delivered.
  const Lines expected = {"A\tkey", "second line", "", "third\rwith CR\nand LF"};
  // The two cuts take each ordered pair of positions, which includes empty pieces and a cut
  // between CR and LF.
  for (std::size_t i = 0; i <= stream.size(); ++i) {
    for (std::size_t j = i; j <= stream.size(); ++j) {
      PriceFeedBuffer b;
      const Lines got = feed(b, {stream.substr(0, i), stream.substr(i, j - i), stream.substr(j)});
      ASSERT_EQ(got, expected) << "cut at " << i << " and " << j;
      EXPECT_EQ(b.pending(), 0u);
    }
  }
  PriceFeedBuffer bytewise;
  std::vector<std::string> bytes;
  for (char c : stream) bytes.emplace_back(1, c);
  EXPECT_EQ(feed(bytewise, bytes), expected);
}

TEST(PriceFeedBuffer, AnArrivalEndsAtItsLastLineEnd) {
  PriceFeedBuffer b;
  auto a = b.append("no line end yet");
  EXPECT_TRUE(a.lines.empty());
  EXPECT_EQ(b.pending(), 15u);
  a = b.append(" still\r");
  EXPECT_TRUE(a.lines.empty());
  // The LF completes the CR held from the previous arrival; "next" has no line end and stays
  // pending until clear.
  a = b.append("\nnext");
  EXPECT_EQ(a.lines, Lines{"no line end yet still"});
  b.clear();
  EXPECT_EQ(b.pending(), 0u);
  EXPECT_EQ(feed(b, {"\r\n"}), Lines{""});  // the cleared tail does not come back
}

TEST(PriceFeedBuffer, OverLongLinesAreDroppedAndTheStreamGoesOn) {
  const std::size_t max = PriceFeedBuffer::kMaxLine;
  {
    // Exactly at the bound: kept, even with its CR waiting for the LF.
    PriceFeedBuffer b;
    // The bound counts the text without its line end, so max bytes plus a held CR still fit.
    const std::string line(max, 'a');
    EXPECT_TRUE(feed(b, {line + "\r"}).empty());
    EXPECT_EQ(feed(b, {"\nok\r\n"}), (Lines{line, "ok"}));
  }
  {
    // An endless line streamed in chunks: dropped once, the kept bytes stay bounded, and the
    // line after its CR LF (split between arrivals) is read.
    PriceFeedBuffer b;
    int drops = 0;
    for (int i = 0; i < 64; ++i) {
      EXPECT_TRUE(feed(b, {std::string(16 * 1024, 'z')}, &drops).empty());
      EXPECT_LE(b.pending(), max);
    }
    // The drop is reported while the line is still running, and its later chunks and its end
    // report nothing more.
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(feed(b, {"zzz\r"}, &drops).empty());
    EXPECT_EQ(feed(b, {"\nnext\r\n"}, &drops), Lines{"next"});
    EXPECT_EQ(drops, 1);
  }
  {
    // A complete over-long line in one arrival is dropped the same way; its neighbours are not.
    PriceFeedBuffer b;
    int drops = 0;
    EXPECT_EQ(feed(b, {"before\r\n" + std::string(max + 1, 'q') + "\r\nafter\r\n"}, &drops),
              (Lines{"before", "after"}));
    EXPECT_EQ(drops, 1);
  }
  {
    // A kept tail that the next arrival pushes over the bound.
    PriceFeedBuffer b;
    int drops = 0;
    // The line grows to max - 10 + 20 bytes, ten over the bound.
    feed(b, {std::string(max - 10, 'h')}, &drops);
    EXPECT_EQ(feed(b, {std::string(20, 'h') + "\r\nnext\r\n"}, &drops), Lines{"next"});
    EXPECT_EQ(drops, 1);
  }
}

TEST(PriceLineMatching, TheRulesOfALine) {
  const std::string key = "FUTIDX  NIFTY  25JAN2007";
  struct Case {
    std::string line;
    std::optional<std::string> price;  // field 12 as received, when the line matches
  };
  const std::vector<Case> cases = {
      {priceLine(key, "4012.35"), "4012.35"},
      {priceLine(key, "4012.35", 15), "4012.35"},
      {priceLine(key, " 4012.35 "), " 4012.35 "},
      {priceLine(key, "1.5e2"), "1.5e2"},
      {priceLine(key, "-1.5e2"), std::nullopt},  // no market level
      {priceLine(key, "0"), std::nullopt},
      {priceLine(key, "100000"), "100000"},
      {priceLine(key, "100000.01"), std::nullopt},  // above what the market box takes
      {priceLine("   " + key + "  ", "4012.35"), "4012.35"},
      {priceLine(key, "4012.35", 11), std::nullopt},
      {priceLine(key, "4012.35", 12, ""), std::nullopt},
      {priceLine(key, "4012.35", 12, " "), "4012.35"},  // a blank is not an empty field
      {priceLine("FUTIDX NIFTY 25JAN2007", "4012.35"), std::nullopt},
      {priceLine("futidx  nifty  25jan2007", "4012.35"), std::nullopt},
      {priceLine("\t" + key, "4012.35"), std::nullopt},
      {priceLine(key, ""), std::nullopt},
      {priceLine(key, "4012,35"), std::nullopt},
      {priceLine(key, "N/A"), std::nullopt},
      {priceLine(key, "1e999"), std::nullopt},
      {"", std::nullopt},
      {std::string(11, '\t'), std::nullopt},
  };
  for (const auto& c : cases) {
    // The key is padded here and in one of the lines: outer blanks are ignored on both sides,
    // while inner blanks and letter case must match exactly.
    const auto m = MatchPriceLine(c.line, "  " + key + " ");
    ASSERT_EQ(m.has_value(), c.price.has_value()) << c.line;
    if (m) {
      EXPECT_EQ(m->text, *c.price) << c.line;
    }
  }
  const auto m = MatchPriceLine(priceLine(key, " 4012.35 "), key);
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->value, 4012.35);
}

TEST(PriceLineMatching, TheFirstUsableLineOfAContractCounts) {
  const std::string nifty = "FUTIDX  NIFTY  25JAN2007";
  const std::string sbin = "FUTSTK  SBIN  25JAN2007";
  // For nifty the n/a line and the 11-field line are unusable, so 4002 wins and 4003 comes too
  // late; the padded sbin key names the same contract, so 1020 does not replace 1010.
  const PriceBoard board({priceLine(nifty, "n/a"), priceLine(sbin, "1010"),
                          priceLine(nifty, "4001", 11), priceLine(nifty, "4002"),
                          priceLine(nifty, "4003"), priceLine(" " + sbin, "1020")});
  ASSERT_NE(board.find(nifty), nullptr);
  EXPECT_EQ(board.find(nifty)->text, "4002");
  EXPECT_EQ(board.find("  " + sbin)->text, "1010");
  EXPECT_EQ(board.find("FUTSTK  INFY  25JAN2007"), nullptr);
  EXPECT_TRUE(PriceBoard({"garbage", priceLine(nifty, "x")}).empty());
}

TEST(PriceLineMatching, InstrumentKeyOfASheet) {
  EXPECT_EQ(InstrumentKey("NIFTY", "25/01/2007"), "FUTIDX  NIFTY  25JAN2007");
  EXPECT_EQ(InstrumentKey("BANKNIFTY", "29/03/2007"), "FUTIDX  BANKNIFTY  29MAR2007");
  // The day comes first and is padded to two digits: 1/2/2007 is 1 February, 01FEB2007.
  EXPECT_EQ(InstrumentKey("CNXIT", "1/2/2007"), "FUTIDX  CNXIT  01FEB2007");
  // Index names are matched with regard to case, so nifty gets the FUTSTK prefix.
  EXPECT_EQ(InstrumentKey("nifty", "25/01/2007"), "FUTSTK  nifty  25JAN2007");
  EXPECT_EQ(InstrumentKey("RELIANCE", "28/12/2006"), "FUTSTK  RELIANCE  28DEC2006");
  EXPECT_EQ(InstrumentKey("RELIANCE", ""), std::nullopt);
  // A date the calendar lacks gives no key, just like an empty one.
  EXPECT_EQ(InstrumentKey("RELIANCE", "31/02/2007"), std::nullopt);
}

}  // namespace
}  // namespace quillon
