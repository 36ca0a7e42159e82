#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "appstate.h"
#include "dates.h"

namespace quillon {

// Loading every trade file of one folder, one after the other.

// The derivatives trade folder of the installation: where the import windows start.
std::string DefaultTradeFolder(const AppState& state);

// What the bulk import window tells the user about the upload, word for word.
inline constexpr const char* kUploadInstructions =
    "Copy all the Files that you want to Upload to One Folder. Select that Folder from List "
    "Here,Press \"Set\". And Then Press \"Upload\". Remember This Operation may take time "
    "depending on Opened Sheets,No of Trade files etc.....";

// The names of the files of `folder` that end in ".txt" in any letter case (the terminal writes
// ...TRD.TXT), sorted by name without regard to case. A folder that does not exist throws.
std::vector<std::string> TradeFilesIn(const std::string& folder);

struct UploadOutcome {
  int loaded = 0;                // files loaded
  int skipped = 0;               // files gone before their turn
  int failed = 0;                // files the loader failed on (logged with LOADPATHUPLOAD)
  long long elapsedSeconds = 0;  // wall-clock time from start to end
  double loadSeconds = 0;        // of which loading (measured by the monotonic clock)
  double refreshSeconds = 0;     // and refreshing the open sheet windows after each file
};

// Called before each file: its number from 1, the count and its name.
using UploadProgress =
    std::function<void(std::size_t number, std::size_t count, const std::string& file)>;

// Loads `files` of `folder` in order, each followed by a refresh of every open sheet window, as
// LoadTradeRecordsAndRefresh does. A file that no longer exists is skipped; a file the loader
// fails on is logged and the upload goes on with the next one. Panel 1 tells which file of how
// many is loading.
UploadOutcome UploadTradeFiles(AppState& state, const std::string& folder,
                               const std::vector<std::string>& files,
                               const UploadProgress& progress = {});

// Seconds from `start` to `end`, dates included (a run across midnight counts on); 0 when the
// clock went back.
long long ElapsedSeconds(const DateTime& start, const DateTime& end);

// "Uploading Complete", a carriage return, "Time Taken : h H : m M : s S".
std::string TimeTakenText(long long seconds);

}  // namespace quillon
