/*
 * Finds the trade files of a folder and loads them one by one, refreshing the open sheet windows
 * after each. A failed load is caught, logged and counted, so the next file still gets its turn.
 * The monotonic clock measures the shares of loading and refreshing, while the application's clock
 * gives the total.
 */
#include "bulkimport.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>

#include "tradeloader.h"

namespace quillon {

namespace fs = std::filesystem;

std::string DefaultTradeFolder(const AppState& state) {
  return (fs::path(state.installFolder) / "Trades" / "NSED").string();
}

std::vector<std::string> TradeFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    // The length test leaves out a file named just ".txt".
    if (name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".txt") == 0) {
      names.push_back(name);
    }
  }
  // Names that differ only in case fall back to byte order, so the result does not depend on the
  // order in which the directory is listed.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = ::strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

UploadOutcome UploadTradeFiles(AppState& state, const std::string& folder,
                               const std::vector<std::string>& files,
                               const UploadProgress& progress) {
  using Clock = std::chrono::steady_clock;
  UploadOutcome out;
  const DateTime start = state.clock();
  std::size_t number = 0;
  for (const std::string& name : files) {
    ++number;
    state.app.setStatusText(1, "Loading " + std::to_string(number) + " of " +
                                   std::to_string(files.size()) + " : " + name);
    if (progress) progress(number, files.size(), name);
    const fs::path path = fs::path(folder) / name;
    std::error_code ec;
    // The list may be older than the folder's contents. A skipped file has already been announced
    // under its number, but it brings no refresh and adds no time.
    if (!fs::is_regular_file(path, ec)) {
      ++out.skipped;
      continue;
    }
    const auto t0 = Clock::now();
    try {
      LoadTradeRecords(state, path.string());
      ++out.loaded;
    } catch (...) {
      state.poLog.LogError(std::current_exception(), "LOADPATHUPLOAD");
      ++out.failed;
    }
    const auto t1 = Clock::now();
    // This runs after a failed load as well, and its time counts towards refreshSeconds.
    state.registry.forEachOpen([](int, SheetWindow& window) { window.RefreshFlexGrids(); });
    const auto t2 = Clock::now();
    out.loadSeconds += std::chrono::duration<double>(t1 - t0).count();
    out.refreshSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  out.elapsedSeconds = ElapsedSeconds(start, state.clock());
  state.app.setStatusText(1, "Uploaded : " + std::to_string(out.loaded) + " of " +
                                 std::to_string(files.size()) + " Files");
  return out;
}

long long ElapsedSeconds(const DateTime& start, const DateTime& end) {
  const long long days = daysBetween(start.date, end.date);
  const auto secondsOf = [](const DateTime& t) {
    return static_cast<long long>(t.hour) * 3600 + t.minute * 60 + t.second;
  };
  // From 23:59:50 to 00:00:10 the next day: 1 * 86400 + 10 - 86390 = 20.
  const long long s = days * 86400 + secondsOf(end) - secondsOf(start);
  return s > 0 ? s : 0;
}

std::string TimeTakenText(long long seconds) {
  // 3725 seconds come out as 1 H, 2 M and 5 S.
  const long long h = seconds / 3600;
  const long long m = (seconds % 3600) / 60;
  const long long s = seconds % 60;
  return "Uploading Complete\rTime Taken : " + std::to_string(h) + " H : " + std::to_string(m) +
         " M : " + std::to_string(s) + " S";
}

}  // namespace quillon
