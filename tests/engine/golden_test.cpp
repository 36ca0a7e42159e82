/*
 * Tests MatchesGolden, which compares a produced file byte for byte with a stored one or, when
 * QUILLON_UPDATE_GOLDEN is 1, writes the stored one instead. The tests produce their files in a
 * temporary folder and name that folder as the home of the golden files too, except the first,
 * which reads the checked-in sample. The fixture clears the environment variable, which the whole
 * process shares, so that a run started in update mode cannot turn these comparisons into
 * rewrites.
 */
#include "golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "testdb.h"

namespace quillon::test {
namespace {

// Binary mode keeps line ends and null bytes as given, which the byte offsets expected below
// depend on.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each case starts with the switch off and leaves it as the run had it.
class GoldenFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // getenv returns a pointer into the environment, so the value is copied before unsetenv can
    // invalidate it.
    if (const char* v = std::getenv("QUILLON_UPDATE_GOLDEN")) saved_ = v;
    ::unsetenv("QUILLON_UPDATE_GOLDEN");
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("QUILLON_UPDATE_GOLDEN", saved_->c_str(), 1);
    } else {
      ::unsetenv("QUILLON_UPDATE_GOLDEN");
    }
  }

  TempFolder tmp;
  // Empty when the variable was not set at all, which TearDown must tell apart from one set to
  // empty text.
  std::optional<std::string> saved_;
};

TEST_F(GoldenFile, AFileWithTheGoldenBytesMatchesTheCheckedInCopy) {
  // The bytes of tests/fixtures/golden/support/sample.txt, carriage returns included.
  writeFile(tmp.file("out.txt"), "Sheet\tStrike\tC_P\r\nNIFTYJAN\t4000\tCE\r\n");
  EXPECT_TRUE(MatchesGolden(tmp.file("out.txt"), "support/sample.txt"));
}

TEST_F(GoldenFile, ADifferenceIsReportedAtItsFirstByteAndLine) {
  writeFile(tmp.file("golden.txt"), "a\nbcd\ne\n");
  struct Case {
    const char* produced;
    const char* where;  // worked out by hand from the two texts
  } cases[] = {
      {"a\nbXd\ne\n", "at byte 3 (line 2, column 2)"},
      {"a\nbcd\n", "at byte 6 (line 3, column 1): the produced file has 6 bytes, the golden one 8"},
      {"a\nbcd\ne\nf\n", "at byte 8 (line 4, column 1): the produced file has 10 bytes"},
      {"a\r\nbcd\r\ne\r\n", "at byte 1 (line 1, column 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.produced);
    writeFile(tmp.file("out.txt"), c.produced);
    const ::testing::AssertionResult r =
        MatchesGolden(tmp.file("out.txt"), "golden.txt", tmp.path());
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find(c.where), std::string::npos) << r.message();
  }
  const ::testing::AssertionResult r = [&] {
    writeFile(tmp.file("out.txt"), "a\nbXd\ne\n");
    return MatchesGolden(tmp.file("out.txt"), "golden.txt", tmp.path());
  }();
  EXPECT_NE(std::string(r.message()).find("golden:   bcd"), std::string::npos) << r.message();
  EXPECT_NE(std::string(r.message()).find("produced: bXd"), std::string::npos) << r.message();
}

TEST_F(GoldenFile, AMissingFileFailsAndTellsHowToWriteTheGoldenOne) {
  writeFile(tmp.file("out.txt"), "x");
  const ::testing::AssertionResult noGolden =
      MatchesGolden(tmp.file("out.txt"), "none.txt", tmp.path());
  EXPECT_FALSE(noGolden);
  EXPECT_NE(std::string(noGolden.message()).find("QUILLON_UPDATE_GOLDEN=1"), std::string::npos);
  EXPECT_FALSE(MatchesGolden(tmp.file("missing.txt"), "none.txt", tmp.path()));
}

TEST_F(GoldenFile, TheSwitchRewritesTheGoldenFileAndOnlyWhenItIsOne) {
  // The length 9 is given because a plain C string would end at the null byte and lose the rest.
  writeFile(tmp.file("out.bin"), std::string("new\0bytes", 9));
  std::filesystem::create_directories(tmp.file("g"));
  writeFile(tmp.file("g/old.bin"), "old");

  ::setenv("QUILLON_UPDATE_GOLDEN", "0", 1);
  EXPECT_FALSE(MatchesGolden(tmp.file("out.bin"), "deep/er/new.bin", tmp.path()));
  EXPECT_FALSE(std::filesystem::exists(tmp.file("deep/er/new.bin")));

  ::setenv("QUILLON_UPDATE_GOLDEN", "1", 1);
  // Update mode also has to create the folders deep and er, which do not exist yet.
  EXPECT_TRUE(MatchesGolden(tmp.file("out.bin"), "deep/er/new.bin", tmp.path()));
  EXPECT_TRUE(MatchesGolden(tmp.file("out.bin"), "g/old.bin", tmp.path()));
  EXPECT_EQ(readFile(tmp.file("deep/er/new.bin")), std::string("new\0bytes", 9));
  EXPECT_EQ(readFile(tmp.file("g/old.bin")), std::string("new\0bytes", 9));

  // With the switch off again the rewritten files are what the comparison holds to.
  ::unsetenv("QUILLON_UPDATE_GOLDEN");
  EXPECT_TRUE(MatchesGolden(tmp.file("out.bin"), "g/old.bin", tmp.path()));
  writeFile(tmp.file("other.bin"), "old");
  EXPECT_FALSE(MatchesGolden(tmp.file("other.bin"), "g/old.bin", tmp.path()));
}

}  // namespace
}  // namespace quillon::test
