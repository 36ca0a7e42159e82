#pragma once

#include <set>
#include <string>

#include "chargerates.h"
#include "clslog.h"
#include "database.h"
#include "dates.h"
#include "lendableport.h"
#include "ports.h"
#include "sheetregistry.h"
#include "timedloads.h"

namespace quillon {

class PostingBatch;

// The run-time state the windows share: the connection, the log, the application port, the
// registry of sheet windows, the loaded rates, folders and patterns, and the program's flags. The
// main window owns one and hands it to whoever needs it; tests build as many as they like. Work
// that needs another application port for a while borrows `app` for it (LendablePort::Loan).
class AppState {
 public:
  AppState(Database& database, clsLog& log, AppPort& port, std::string installFolder,
           clsLog::Clock clock = systemNow)
      : db(database),
        poLog(log),
        app(port),
        installFolder(std::move(installFolder)),
        clock(std::move(clock)) {}

  Database& db;
  clsLog& poLog;
  LendablePort app;
  std::string installFolder;
  clsLog::Clock clock;

  SheetRegistry registry;
  ChargeRates rates;
  std::string varSettingPath1;  // folder of trade source 1 (derivatives)
  std::string varSettingPath2;  // folder of trade source 2 (equity)
  std::string varSettingFormat1;
  std::string varSettingFormat2;
  std::string varUploadPath;    // folder of the last bulk trade-file upload, kept for the run
  std::string shortDateFormat;  // the program's short date format, set as the main window loads

  bool EXITAPPFLAG = false;              // the program is quitting: sheet windows may close
  bool SocketBusy = false;               // a price arrival is being handled
  bool boolFRMEXPLOADED = false;         // the expense window is open
  bool workstationLocked = false;        // the lock window is up: no window takes input
  std::string userName;                  // who logged in
  PostingBatch* postingBatch = nullptr;  // the trade-file load under way (tradeposting.h)
  TimedLoads timedLoads;                 // what the timed load keeps between ticks
  // Sheets whose expiry is no date, already reported by a trade-file load: once per run.
  std::set<std::string> sheetsWithoutExpiryDate;

  // "dd/mm/yyyy hh:mm:ss" of now.
  std::string nowText() const { return formatDateTime(clock()); }
  Date today() const { return clock().date; }
};

}  // namespace quillon
