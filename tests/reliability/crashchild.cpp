#include "crashchild.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "bigbook.h"
#include "saving.h"
#include "sheetcreation.h"
#include "sheetlisttables.h"
#include "trackdeletion.h"
#include "tradeloader.h"

namespace quillon::reliability {
namespace {

constexpr int kReportFd = 3;

// A write may take only part of the text, so the loop goes on from where it stopped. A failed
// write ends the report silently and the operation still runs.
void report(const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(kReportFd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

struct StepCounter {
  long steps = 0;
  // Counting starts at 1, so -1 never matches and the child runs to its end.
  long killAt = -1;
};

int onProgress(void* data) {
  auto* c = static_cast<StepCounter*>(data);
  // With N = 3 the third call kills the process, after about 1500 instructions. SIGKILL cannot be
  // caught, so no destructor or rollback runs.
  if (++c->steps == c->killAt) ::raise(SIGKILL);
  // Any other value would make SQLite interrupt the running statement.
  return 0;
}

NewSheetInput createdSheet() {
  NewSheetInput in;
  in.key = kCreatedSheetKey;
  in.symbol = "NIFTY";
  in.name = "NIFTY APRIL";
  in.middle = "5000";
  in.below = "1500";
  in.above = "1500";
  in.priceDiff = "1";
  in.intRate = "0";
  in.expiry = Date{std::chrono::year{2009}, std::chrono::month{4}, std::chrono::day{30}};
  return in;
}

}  // namespace

int RunCrashChild(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: --crash-child OP FOLDER [ARG] [--kill-at-step N]\n");
    return 2;
  }
  const std::string op = argv[2];
  const std::string folder = argv[3];
  std::string arg;
  StepCounter counter;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--kill-at-step" && i + 1 < argc) {
      counter.killAt = std::atol(argv[++i]);
    } else {
      arg = a;
    }
  }
  try {
    OpenedBook book(folder);
    Database& db = book.db;
    test::RecordingAppPort& app = book.app;
    AppState& state = book.state;
    if (op == "hold") {
      // Another process in the middle of a write: it holds the write lock until it is killed.
      db.exec("BEGIN IMMEDIATE");
      db.exec("UPDATE [SETTINGS] SET [SERVERPORT] = [SERVERPORT]");
      report("R\n");
      for (;;) ::pause();
    }
    std::unique_ptr<OpenWindows> windows;
    if (op == "load" || op == "deletetrades") windows = std::make_unique<OpenWindows>(state);
    TrackedTrades listed;
    if (op == "deletetrades") {
      TrackChoices choices;
      choices.sheet = arg;
      listed = ReadTrackedTrades(db, *BuildTrackQuery(choices));
    }

    sqlite3_progress_handler(db.sql().getHandle(), kStepOpcodes, &onProgress, &counter);
    report("R\n");
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    if (op == "save") {
      ok = SaveAllSheets(state);
    } else if (op == "delete") {
      DeleteSheetRows(state, arg);
    } else if (op == "backup") {
      BackupSheets(state);
    } else if (op == "restore") {
      RestoreSheets(state);
    } else if (op == "load") {
      LoadTradeRecords(state, arg);
      ok = app.boxes.empty();
    } else if (op == "deletetrades") {
      std::vector<std::size_t> all;
      for (std::size_t i = 0; i < listed.ids.size(); ++i) all.push_back(i);
      const TrackDeleteOutcome out = DeleteTrackedTrades(state, listed, all);
      ok = !all.empty() && !out.failed && out.removed == static_cast<int>(all.size());
    } else if (op == "create") {
      ok = !CreateNewSheet(db, createdSheet(), state.today()).has_value();
    } else {
      std::fprintf(stderr, "unknown operation %s\n", op.c_str());
      return 2;
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    sqlite3_progress_handler(db.sql().getHandle(), 0, nullptr, nullptr);
    if (!ok) {
      std::fprintf(stderr, "%s did not succeed\n", op.c_str());
      return 3;
    }
    report("D " + std::to_string(us) + " " + std::to_string(counter.steps) + "\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s failed: %s\n", op.c_str(), e.what());
    return 3;
  }
  return 0;
}

}  // namespace quillon::reliability
