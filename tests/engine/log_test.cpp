#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "clslog.h"
#include "quillonerror.h"
#include "testdb.h"

namespace quillon {
namespace {

using test::readFile;
using test::TempFolder;

DateTime at() { return test::TestInstallation::fixedNow(); }

TEST(Log, LinesEndWithCrLfAndErrorsCarryNumberSourceAndTag) {
  TempFolder f;
  clsLog log(f.path(), at);
  log.FileName(f.file("app.txt"));
  log.Log("plain");
  log.LogError(QuillonError(11, "QUILLON2007", "Division by zero"), "ALL_GREEKS");
  log.LogError(QuillonError(6, "QUILLON2007", "Overflow"), "");
  EXPECT_EQ(
      readFile(f.file("app.txt")),
      "plain\r\n"
      "15/01/2007 10:30:00 : Error 11, Source = QUILLON2007: Division by zero in ALL_GREEKS\r\n"
      "15/01/2007 10:30:00 : Error 6, Source = QUILLON2007: Overflow\r\n");
}

TEST(Log, DatabaseFailuresAndUnknownObjects) {
  TempFolder f;
  clsLog log(f.path(), at);
  log.FileName(f.file("app.txt"));
  SQLite::Database db(":memory:");
  try {
    db.exec("SELECT * FROM [Missing]");
  } catch (...) {
    log.LogError(std::current_exception(), "MDISAVE");
  }
  try {
    throw 42;
  } catch (...) {
    log.LogError(std::current_exception(), "X");
  }
  const std::string text = readFile(f.file("app.txt"));
  EXPECT_NE(text.find(", Source = SQLite: no such table: Missing in MDISAVE\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("15/01/2007 10:30:00 : Attempt to LogError Failed because invalid object "
                      "type was passed to logging class\r\n"),
            std::string::npos);
}

TEST(Log, PathResolutionFallsBackToTheProgramFolder) {
  TempFolder f;
  clsLog log(f.path(), at);
  EXPECT_EQ(log.FileName(), f.path() + "/Log.txt");  // a new log starts at the fallback
  log.FileName(f.file("missing-folder/log.txt"));
  EXPECT_EQ(log.FileName(), f.path() + "/Log.txt");
  log.Log("x");
  EXPECT_EQ(readFile(f.path() + "/Log.txt"), "x\r\n");
  log.FileName(f.file("new.txt"));
  EXPECT_EQ(log.FileName(), f.file("new.txt"));
  EXPECT_TRUE(std::filesystem::exists(f.file("new.txt")));  // created empty by the lookup
  EXPECT_EQ(readFile(f.file("new.txt")), "");
  log.Reset();
  EXPECT_FALSE(std::filesystem::exists(f.file("new.txt")));
  log.FileName("");
  EXPECT_EQ(log.FileName(), f.path() + "/Log.txt");

  clsLog rooted("/", at);
  EXPECT_EQ(rooted.FileName(), "/Log.txt");
}

}  // namespace
}  // namespace quillon
