/*
 * Checks the upload of a folder of trade files: choosing the files, loading them one by one into
 * the trade book, and reporting the result. UploadBook supplies a sheet with an open window and
 * two files holding three trades. The tests then compare the counts in the outcome with the booked
 * rows, the position, the window refreshes and the status text. TradeFilesIn provides the names,
 * and UploadTradeFiles loads them in the order given.
 */
#include "bulkimport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tradebook_support.h"

namespace quillon {
namespace {

using test::TempFolder;
using test::TradeBook;

// The temporary stream closes at the end of the statement, so the file is complete before it is
// read.
void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A futures record of NIFTY January 2009: trade number, buy (1) or sell (2), quantity, price.
std::string record(int no, int side, int qty, const char* price) {
  // The last digit of the trade number also serves as the last digit of the seconds, which keeps
  // the time valid for larger numbers.
  return std::to_string(no) + ",11,FUTIDX,NIFTY,29JAN2009,0,XX,NIFTY09JANFUT,1,N,CLI01,0,0," +
         std::to_string(side) + "," + std::to_string(qty) + "," + price +
         ",0,0,T1,,,05/01/2009 10:15:3" + std::to_string(no % 10) + ",0,D" + std::to_string(no) +
         "\n";
}

TEST(BulkImport, TradeFilesAreTheTxtFilesInAnyCaseSortedByName) {
  TempFolder f;
  for (const char* name : {"b05012009TRD.TXT", "a.txt", "C.TxT", "d.csv", "txt"}) {
    write(f.file(name), "");
  }
  std::filesystem::create_directory(f.file("e.txt"));
  // Case is ignored in the sorting too: by character code, C.TxT would come first. The name txt
  // has no extension, and the folder e.txt is no file, so both are left out.
  EXPECT_EQ(TradeFilesIn(f.path()),
            (std::vector<std::string>{"a.txt", "b05012009TRD.TXT", "C.TxT"}));
  // A missing folder is an error, not an empty list.
  EXPECT_THROW(TradeFilesIn(f.file("nowhere")), std::filesystem::filesystem_error);
}

TEST(BulkImport, TheTimeTakenIsElapsedTimeAcrossMidnightToo) {
  const auto at = [](unsigned day, int h, int m, int s) {
    DateTime t;
    t.date = Date{std::chrono::year{2007}, std::chrono::month{1}, std::chrono::day{day}};
    t.hour = h;
    t.minute = m;
    t.second = s;
    return t;
  };
  struct Case {
    DateTime start, end;
    long long seconds;
  };
  const Case cases[] = {
      {at(15, 10, 0, 0), at(15, 10, 1, 5), 65},
      {at(15, 23, 59, 50), at(16, 0, 0, 20), 30},  // 10 s before midnight, 20 s after
      {at(15, 22, 0, 0), at(17, 1, 2, 3), 2 * 3600 + 24 * 3600 + 3600 + 123},
      {at(15, 10, 0, 0), at(15, 9, 0, 0), 0},  // the clock was put back
  };
  // The third case crosses two midnights: 2 hours to the first, 24 hours for the day between, then
  // 1:02:03, which is 3600 + 123 seconds. A negative span counts as 0.
  for (const Case& c : cases) EXPECT_EQ(ElapsedSeconds(c.start, c.end), c.seconds);
  EXPECT_EQ(TimeTakenText(0), "Uploading Complete\rTime Taken : 0 H : 0 M : 0 S");
  // 3725 = 3600 + 2 x 60 + 5. The two parts of the text are divided by a carriage return alone.
  EXPECT_EQ(TimeTakenText(3725), "Uploading Complete\rTime Taken : 1 H : 2 M : 5 S");
}

// The trades are for the contract of the NIFTYJAN sheet, so they are booked there. The folder is a
// member and exists by the time the constructor's body writes to it.
struct UploadBook : TradeBook {
  UploadBook() {
    addSheet("NIFTYJAN", "NIFTY", "20090129");
    open("NIFTYJAN");
    write(files.file("day1.txt"), record(1, 1, 50, "2850.00") + record(2, 2, 20, "2860.00"));
    write(files.file("DAY2.TXT"), record(3, 1, 10, "2870.00"));
  }
  TempFolder files;
};

TEST(BulkImport, AFolderUploadedTwiceBooksItsTradesOnce) {
  UploadBook b;
  std::vector<std::string> progress;
  const auto names = TradeFilesIn(b.files.path());
  UploadOutcome first = UploadTradeFiles(
      b.state, b.files.path(), names, [&](std::size_t n, std::size_t of, const std::string& name) {
        progress.push_back(std::to_string(n) + "/" + std::to_string(of) + " " + name);
        // Read inside the callback, which shows that the status text is set before the callback
        // runs.
        progress.push_back(b.app.status[1]);
      });
  EXPECT_EQ(first.loaded, 2);
  EXPECT_EQ(progress, (std::vector<std::string>{"1/2 day1.txt", "Loading 1 of 2 : day1.txt",
                                                "2/2 DAY2.TXT", "Loading 2 of 2 : DAY2.TXT"}));
  EXPECT_EQ(b.trackRows(), 3);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 40);  // 50 - 20 + 10
  EXPECT_EQ(b.windows[0]->refreshes, 2);              // once after each file

  // Trades already booked are not added again, but their files still count as loaded and still
  // refresh the window.
  const UploadOutcome second = UploadTradeFiles(b.state, b.files.path(), names);
  EXPECT_EQ(second.loaded, 2);
  EXPECT_EQ(b.trackRows(), 3);
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 40);
  EXPECT_EQ(b.windows[0]->refreshes, 4);
  EXPECT_EQ(b.app.status[1], "Uploaded : 2 of 2 Files");
}

TEST(BulkImport, AGoneFileIsSkippedAndAFailedOneIsLoggedAndTheRestGoOn) {
  UploadBook b;
  std::vector<std::string> names = {"gone.txt", "day1.txt", "DAY2.TXT"};
  const UploadOutcome out = UploadTradeFiles(
      b.state, b.files.path(), names, [&](std::size_t n, std::size_t, const std::string&) {
        // The trade book is out of reach while the second file loads.
        if (n == 2) b.db.exec("ALTER TABLE [TempTrack] RENAME TO [Away]");
        if (n == 3) b.db.exec("ALTER TABLE [Away] RENAME TO [TempTrack]");
      });
  EXPECT_EQ(out.skipped, 1);
  EXPECT_EQ(out.failed, 1);
  EXPECT_EQ(out.loaded, 1);
  EXPECT_EQ(b.trackRows(), 1);
  // Just the trade of 10 from DAY2.TXT is booked; nothing of the failed file remains.
  EXPECT_EQ(b.sheetValue("NIFTYJAN", "Future"), 10);
  EXPECT_NE(b.logText().find("LOADPATHUPLOAD"), std::string::npos);
}

}  // namespace
}  // namespace quillon
