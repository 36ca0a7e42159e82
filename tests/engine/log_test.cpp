/*
 * Checks the log class by writing through it and then reading back either the text file or the
 * entries caught by an event sink. A fixed clock is passed in, so stamped lines can be compared as
 * exact text. Each file-based test works in its own temporary folder, which also serves as the
 * fallback location for Log.txt. The later tests replace the system log with a lambda that
 * collects priority and text pairs.
 */
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
  // An empty tag drops the whole " in ..." ending, not just the name after it.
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
    // The exception has to be captured inside the handler; after the catch block ends,
    // std::current_exception() would return null.
    log.LogError(std::current_exception(), "MDISAVE");
  }
  try {
    throw 42;
  } catch (...) {
    // An int carries no message, so a fixed sentence is logged instead, and the tag X does not
    // follow it.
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
  // The missing folder is not created for the name, so the lookup below answers with the fallback
  // path.
  log.FileName(f.file("missing-folder/log.txt"));
  EXPECT_EQ(log.FileName(), f.path() + "/Log.txt");
  log.Log("x");
  EXPECT_EQ(readFile(f.path() + "/Log.txt"), "x\r\n");
  log.FileName(f.file("new.txt"));
  EXPECT_EQ(log.FileName(), f.file("new.txt"));
  EXPECT_TRUE(std::filesystem::exists(f.file("new.txt")));  // created empty by the lookup
  EXPECT_EQ(readFile(f.file("new.txt")), "");
  // Reset removes the file at the current path, here the empty one the lookup has just made.
  log.Reset();
  EXPECT_FALSE(std::filesystem::exists(f.file("new.txt")));
  log.FileName("");
  EXPECT_EQ(log.FileName(), f.path() + "/Log.txt");

  // A root folder already ends in a slash, so joining must give "/Log.txt" and not "//Log.txt".
  clsLog rooted("/", at);
  EXPECT_EQ(rooted.FileName(), "/Log.txt");
}

TEST(Log, EventsReachTheSystemLogWithTheirPriority) {
  TempFolder f;
  clsLog log(f.path(), at);
  std::vector<std::pair<int, std::string>> entries;
  log.setEventSink(
      [&](int priority, const std::string& text) { entries.emplace_back(priority, text); });
  // syslog's numbering: LOG_ERR 3, LOG_WARNING 4, LOG_INFO 6; unknown kinds are information.
  log.LogEvent("stopped", 1);
  // Event kinds and priorities are separate numberings: kind 2 arrives as priority 4, while kind 4
  // arrives as 6.
  log.LogEvent("odd", 2);
  log.LogEvent("started", 4);
  log.LogEvent("other", 9);
  EXPECT_EQ(entries, (std::vector<std::pair<int, std::string>>{
                         {3, "stopped"}, {4, "odd"}, {6, "started"}, {6, "other"}}));
}

TEST(Log, ALineNoFileTakesGoesToTheSystemLog) {
  TempFolder f;
  // Neither the configured file nor the fallback can be written: their folder does not exist.
  clsLog log(f.file("gone"), at);
  log.FileName(f.file("gone/app.txt"));
  std::vector<std::pair<int, std::string>> entries;
  log.setEventSink(
      [&](int priority, const std::string& text) { entries.emplace_back(priority, text); });
  // The diverted line keeps its time stamp but has no CR LF, and arrives as a warning.
  log.LogStamped("Price Server : refused");
  EXPECT_EQ(entries, (std::vector<std::pair<int, std::string>>{
                         {4, "15/01/2007 10:30:00 : Price Server : refused"}}));
  // A writable file takes the line and the system log gets nothing.
  log.FileName(f.file("app.txt"));
  log.Log("kept");
  // The one entry is the earlier refused line, so a count still at 1 shows that "kept" went to the
  // file alone.
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(readFile(f.file("app.txt")), "kept\r\n");
}

}  // namespace
}  // namespace quillon
