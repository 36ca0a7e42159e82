// The SPAN position file and command script against golden files, the result reader on a file of
// odd case and blanks, and the placing of the stand-in calculator.
#include "spanfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "golden.h"
#include "tradebook_support.h"

namespace quillon::test {
namespace {

const std::string kSpanFixtures = std::string(QUILLON_FIXTURES) + "/span";

struct SpanBook : TradeBook {
  // Every case of the position file: sheets in table order other than expiry order, a short
  // future and a long one of the same symbol, short and long options of two sheets, strikes
  // 4000, 4187.5 and 5200, equity summed over two sheets (M&M, a symbol with "&"), equity that
  // nets to 0 (ACC), a symbol without open positions (RELIANCE, with a closed strike).
  void fill() {
    addSheet("NIFTYFEB", "NIFTY", "20070222");
    addSheet("M&MJAN", "M&M", "20070125");
    addSheet("RELIANCEJAN", "RELIANCE", "20070125");
    addSheet("NIFTYJAN", "NIFTY", "20070125");
    addSheet("ACCJAN", "ACC", "20070125");
    addSheet("ACCFEB", "ACC", "20070222");
    addSheet("M&MFEB", "M&M", "20070222");
    setSheetValue("NIFTYFEB", "Future", 100);
    setSheetValue("NIFTYJAN", "Future", -50);
    setSheetValue("M&MJAN", "Equity", 100);
    setSheetValue("M&MFEB", "Equity", 50);
    setSheetValue("ACCJAN", "Equity", 100);
    setSheetValue("ACCFEB", "Equity", -100);
    addStrike("NIFTYJAN", 4000);
    addStrike("NIFTYJAN", 4187.5);
    addStrike("NIFTYFEB", 5200);
    addStrike("RELIANCEJAN", 1300);
    setStrikeRow("NIFTYJAN", 4000, "CE", -50, 120);
    setStrikeRow("NIFTYJAN", 4187.5, "PE", 100, 80);
    setStrikeRow("NIFTYFEB", 5200, "CE", 50, 10);
    setStrikeRow("RELIANCEJAN", 1300, "CE", 0, 500);
  }
};

TEST(SpanPositionFile, MatchesTheGoldenFileByteForByte) {
  SpanBook book;
  book.fill();
  ASSERT_TRUE(WriteSpanPositionFile(book.state));
  EXPECT_TRUE(MatchesGolden(book.folder.file("nsccl.20070115.pos"), "span/positions.pos"));
  // Written in one piece: no temporary file is left beside it.
  EXPECT_FALSE(std::filesystem::exists(book.folder.file("nsccl.20070115.pos.part")));
}

TEST(SpanPositionFile, WithoutSheetsHoldsTheHeadAndTheTailAndReplacesAnEarlierFile) {
  SpanBook book;
  {
    std::ofstream old(book.folder.file("nsccl.20070115.pos"));
    old << "an earlier run's file, longer than the new one will be ................"
        << std::string(4000, 'x');
  }
  ASSERT_TRUE(WriteSpanPositionFile(book.state));
  const std::string text = readFile(book.folder.file("nsccl.20070115.pos"));
  const std::string golden = readFile(goldenFolder() + "/span/positions.pos");
  ASSERT_FALSE(golden.empty());
  // The golden file's 25 head lines, then the tail.
  size_t head = 0;
  for (int i = 0; i < 25; ++i) head = golden.find("\r\n", head) + 2;
  EXPECT_EQ(text, golden.substr(0, head) + "</portfolio>\r\n</pointInTime>\r\n</posFile>\r\n");
}

TEST(SpanPositionFile, AFolderThatCannotBeWrittenIsLoggedAndShown) {
  SpanBook book;
  book.fill();
  book.state.installFolder = book.folder.file("no such folder");
  EXPECT_FALSE(WriteSpanPositionFile(book.state));
  ASSERT_EQ(book.app.boxes.size(), 1u);
  EXPECT_EQ(book.app.boxes[0].text, "Position File Not Written : " +
                                        book.folder.file("no such folder") + "/nsccl.20070115.pos");
  EXPECT_NE(book.logText().find("SPANPOSFILE"), std::string::npos) << book.logText();
}

TEST(SpanWorkFiles, NamesAndScriptCarryTheDay) {
  const auto f = SpanWorkFilesOf(
      "/inst", Date{std::chrono::year{2007}, std::chrono::month{1}, std::chrono::day{5}});
  EXPECT_EQ(f.parameterName, "nsccl.20070105.s.spn");
  EXPECT_EQ(f.position, "/inst/nsccl.20070105.pos");
  EXPECT_EQ(f.result, "/inst/nsccl.20070105.oun");
  EXPECT_EQ(f.script, "/inst/CalSpan.txt");
  EXPECT_EQ(f.calculator, "/inst/spanit");
  TempFolder out;
  std::ofstream(out.file("CalSpan.txt"), std::ios::binary)
      << SpanScriptText("/a b/x.spn", f.position, f.result);
  EXPECT_TRUE(MatchesGolden(out.file("CalSpan.txt"), "span/CalSpan.txt"));
}

TEST(SpanXmlText, EscapesAndDecodes) {
  EXPECT_EQ(xmlEscaped("M&M <A>"), "M&amp;M &lt;A&gt;");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"M&amp;M", "M&M"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"A&#38;B&#x26;C", "A&B&C"},
      {"M&M", "M&M"},
      {"&bogus;", "&bogus;"},
      {"&#0;&#xD800;", "&#0;&#xD800;"},
      {"&#233;", "\xC3\xA9"},
      {"&", "&"},
      {"&amp", "&amp"},
  };
  for (const auto& c : cases) EXPECT_EQ(xmlDecoded(c.in), c.out) << c.in;
}

TEST(SpanResultFile, FollowsTheLineRules) {
  const SpanResult r = ParseSpanOutput(readFile(kSpanFixtures + "/result_oddcase.oun"));
  // Only the complete blocks inside a portfolio: NIFTY, M&M, RELIANCE, TATA.
  ASSERT_EQ(r.blocks.size(), 4u);
  EXPECT_EQ(r.blocks[0].symbol, "NIFTY");
  EXPECT_EQ(r.blocks[0].spanReq, 150000);
  EXPECT_EQ(r.blocks[0].anov, 20000);
  EXPECT_EQ(r.blocks[1].symbol, "M&M");
  EXPECT_EQ(r.blocks[1].spanReq, 5000.5);
  EXPECT_EQ(r.blocks[1].anov, 0);  // indented: not a value line
  EXPECT_EQ(r.blocks[2].symbol, "RELIANCE");
  EXPECT_EQ(r.blocks[2].spanReq, 0);  // "abc"
  EXPECT_EQ(r.blocks[2].anov, -20.5);
  EXPECT_EQ(r.blocks[3].symbol, "TATA");
  EXPECT_EQ(r.badValues, std::vector<std::string>{"<spanReq>abc</spanReq>"});
  EXPECT_TRUE(ParseSpanOutput("<ccPort>\r\n<cc>NIFTY</cc>\r\n<spanReq>5</spanReq>\r\n</ccPort>\r\n")
                  .blocks.empty());
}

TEST(SpanResultFile, PutsEachMarginIntoTheNearestExpirySheetWindow) {
  SpanBook book;
  book.addSheet("NIFTYFEB", "NIFTY", "20070222");
  book.addSheet("NIFTYJAN", "NIFTY", "20070125");
  book.addSheet("M&MJAN", "M&M", "20070125");
  book.addSheet("RELIANCEJAN", "RELIANCE", "20070125");
  book.addSheet("RELIANCEFEB", "RELIANCE", "20070222");
  book.addSheet("ACCJAN", "ACC", "20070125");
  auto& niftyFeb = book.open("NIFTYFEB");
  auto& niftyJan = book.open("NIFTYJAN");
  auto& mm = book.open("M&MJAN");
  auto& relJan = book.open("RELIANCEJAN");
  auto& acc = book.open("ACCJAN");
  // RELIANCEFEB has no open window: it is passed over, RELIANCEJAN still gets its margin.
  for (auto* w : {&niftyFeb, &niftyJan, &mm, &relJan, &acc}) w->boxes["txtInitMargin"] = "7";

  ReadSpanOutput(book.state, kSpanFixtures + "/result_oddcase.oun");

  EXPECT_EQ(niftyJan.boxes["txtInitMargin"], "130000");  // 150000 - 20000
  EXPECT_EQ(niftyFeb.boxes["txtInitMargin"], "0");
  EXPECT_EQ(mm.boxes["txtInitMargin"], "5000.5");    // the symbol decoded from M&amp;M
  EXPECT_EQ(relJan.boxes["txtInitMargin"], "20.5");  // 0 - (-20.5)
  EXPECT_EQ(acc.boxes["txtInitMargin"], "7");        // its block is cut off by the end of the file
  for (auto* w : {&niftyFeb, &niftyJan, &mm, &relJan}) EXPECT_EQ(w->mainFormRefreshes, 1);
  EXPECT_EQ(acc.mainFormRefreshes, 0);
  EXPECT_NE(book.logText().find("<spanReq>abc</spanReq>"), std::string::npos);
  EXPECT_TRUE(book.app.boxes.empty());

  ReadSpanOutput(book.state, book.folder.file("none.oun"));
  EXPECT_EQ(book.app.boxTexts(),
            std::vector<std::string>{"File Not Found : " + book.folder.file("none.oun")});
}

TEST(SpanResultFile, IsReadLineByLineWithTheTradeFilesLimits) {
  SpanBook book;
  book.addSheet("NIFTYJAN", "NIFTY", "20070125");
  auto& nifty = book.open("NIFTYJAN");
  nifty.boxes["txtInitMargin"] = "7";
  const std::string path = book.folder.file("nsccl.20070115.oun");
  const auto padded = [](std::string line, size_t size) {
    line.resize(size, ' ');
    return line;
  };
  // A value line of 65,537 bytes is skipped; one of exactly 65,536 is read; a lone CR ends a
  // line.
  std::ofstream(path, std::ios::binary)
      << "<portfolio>\r\n<ccPort>\r<cc>NIFTY</cc>\n"
      << padded("<spanReq>5</spanReq>", 65537) << "\r\n"
      << padded("<anov>2</anov>", 65536) << "\r\n</ccPort>\r\n</portfolio>\r\n";
  SpanReadOutcome read = ReadSpanOutput(book.state, path);
  EXPECT_EQ(read.kind, SpanReadOutcome::Kind::Read);
  EXPECT_EQ(read.overlongLines, 1u);
  EXPECT_EQ(read.margined, std::set<std::string>{"NIFTY"});
  EXPECT_EQ(nifty.boxes["txtInitMargin"], "-2");
  EXPECT_NE(book.logText().find(" : SPAN result file : 1 lines over 64 KiB skipped in " + path),
            std::string::npos);

  // Up to 256 MiB a file is read; one byte more and nothing of it is.
  for (const uint64_t size : {kMaxSpanResultBytes, kMaxSpanResultBytes + 1}) {
    nifty.boxes["txtInitMargin"] = "7";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "<portfolio>\n<ccPort>\n<cc>NIFTY</cc>\n<spanReq>9</spanReq>\n</ccPort>\n";
    std::filesystem::resize_file(path, size);
    read = ReadSpanOutput(book.state, path);
    const bool over = size > kMaxSpanResultBytes;
    EXPECT_EQ(read.kind, over ? SpanReadOutcome::Kind::TooLarge : SpanReadOutcome::Kind::Read);
    EXPECT_EQ(nifty.boxes["txtInitMargin"], over ? "7" : "9") << size;
    EXPECT_EQ(book.logText().find(" : SPAN result file not read (over 256 MiB) : " + path) !=
                  std::string::npos,
              over)
        << size;
  }
  std::filesystem::remove(path);
}

TEST(SpanCalculatorPlacing, CopiesTheStandInOnlyWhereNoCalculatorIs) {
  TempFolder folder;
  const std::string standIn = folder.file("spancalc");
  {
    std::ofstream out(standIn);
    out << "#!/bin/sh\necho stand-in\n";
  }
  const std::string home = folder.file("install");
  EXPECT_TRUE(PlaceSpanCalculator(home, standIn));
  EXPECT_EQ(readFile(home + "/spanit"), "#!/bin/sh\necho stand-in\n");
  struct stat st {};
  ASSERT_EQ(::stat((home + "/spanit").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // The user's own calculator stays.
  {
    std::ofstream out(home + "/spanit", std::ios::trunc);
    out << "the clearing house's calculator";
  }
  EXPECT_TRUE(PlaceSpanCalculator(home, standIn));
  EXPECT_EQ(readFile(home + "/spanit"), "the clearing house's calculator");
  EXPECT_FALSE(PlaceSpanCalculator(folder.file("other"), folder.file("missing")));
  EXPECT_FALSE(std::filesystem::exists(folder.file("other") + "/spanit"));
}

// A link left where the stand-in is copied first is replaced, never written through.
TEST(SpanCalculatorPlacing, ALinkBesideTheCalculatorIsNotWrittenThrough) {
  TempFolder folder;
  const std::string standIn = folder.file("spancalc");
  std::ofstream(standIn) << "#!/bin/sh\necho stand-in\n";
  const std::string home = folder.file("install");
  std::filesystem::create_directories(home);
  const std::string elsewhere = folder.file("elsewhere");
  std::ofstream(elsewhere) << "another file";
  std::filesystem::create_symlink(elsewhere, home + "/spanit.part");

  EXPECT_TRUE(PlaceSpanCalculator(home, standIn));
  EXPECT_EQ(readFile(elsewhere), "another file");
  EXPECT_FALSE(std::filesystem::is_symlink(home + "/spanit"));
  EXPECT_EQ(readFile(home + "/spanit"), "#!/bin/sh\necho stand-in\n");
  struct stat st {};
  ASSERT_EQ(::stat((home + "/spanit").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace quillon::test
