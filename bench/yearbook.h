#pragma once

#include <SQLiteCpp/Statement.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "appstate.h"
#include "benchbook.h"
#include "clslog.h"
#include "database.h"
#include "saving.h"
#include "silentport.h"

namespace quillon::bench {

constexpr int kSheets = 20;
constexpr int kStrikesPerSheet = 40;

// Writes a trade book into the working copies: kSheets sheets of kStrikesPerSheet strikes, each
// symbol with its ScriptMaster row, and
// `trades` trades of a year of trading in the order it was loaded. The caller holds the
// transaction.
inline void writeYearOfTrades(Database& db, int trades) {
  for (int s = 0; s < kSheets; ++s) {
    const std::string symbol = "SYM" + std::to_string(s);
    const std::string sheet = symbol + (s % 2 ? "FEB" : "JAN");
    addSheet(db,
             {sheet,
              symbol,
              s % 2 ? "22/02/2007" : "25/01/2007",
              "01/01/2007",
              {{"Market", 5000},
               {"CallIV", 20},
               {"PutIV", 22},
               {"Future", 50},
               {"Traded", 4990.25},
               {"Days", 10}}},
             100);
    SQLite::Statement strikes(db.sql(),
                              "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k "
                              "WHERE i + 1 < ?) "
                              "INSERT INTO [TempSheets] SELECT 4000 + 50 * i, cp, 0, 0, 12.5, 20, "
                              "0.5, 0.01, -1.2, 5.5, 2.1, 0, 0, 0, 0, 0, 0, 0, ? "
                              "FROM k, (SELECT 'CE' AS cp UNION ALL SELECT 'PE')");
    strikes.bind(1, kStrikesPerSheet);
    strikes.bind(2, sheet);
    strikes.exec();
  }
  // About 250 trading days, the trade numbers and times rising through each day, the sheets and
  // instruments interleaved.
  SQLite::Statement track(
      db.sql(),
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1), "
      "t(i, day, sec) AS (SELECT i, i * 250 / ?1, (i % ((?1 + 249) / 250)) * 20000 / "
      "((?1 + 249) / 250) FROM n) "
      "INSERT INTO [TempTrack] SELECT "
      "printf('%02d/%02d/2006', 1 + day % 21, 1 + day / 21), "
      "CASE i % 3 WHEN 0 THEN 'FUT' WHEN 1 THEN 'CE' ELSE 'PE' END, "
      "CASE i % 3 WHEN 0 THEN 0 ELSE 4000 + 50 * (i % 40) END, "
      "CASE i % 2 WHEN 0 THEN 50 ELSE -50 END, "
      "100 + (i % 997) * 0.05, "
      "100000 + i, CAST(200000 + i AS TEXT), "
      "printf('%02d/%02d/2006 %02d:%02d:%02d', 1 + day % 21, 1 + day / 21, 9 + sec / 3600, "
      "sec / 60 % 60, sec % 60), "
      "20060000 + (1 + day / 21) * 100 + 1 + day % 21, 0, "
      "'SYM' || (i * 7 % 20) || CASE (i * 7 % 20) % 2 WHEN 1 THEN 'FEB' ELSE 'JAN' END "
      "FROM t");
  track.bind(1, trades);
  track.exec();
}

// A day's 1,000 trades in the working trade book, as a day's loads leave them.
inline void addDaysTrades(Database& db, const std::string& day, int tradeNoBase) {
  SQLite::Statement q(db.sql(),
                      "INSERT INTO [TempTrack] SELECT ?1, [F_O], [Strike], [Units], [Traded], "
                      "[TradeNo] + ?2, [TradeNum], ?1 || ' 10:30:00', 20070115, 0, [Sheet] "
                      "FROM [TempTrack] WHERE rowid IN (SELECT rowid FROM [TempTrack] LIMIT 1000)");
  q.bind(1, day);
  q.bind(2, tradeNoBase);
  q.exec();
}

// Writes in `folder` the installation of a trader's year, its database at `databasePath`: the
// saved tables hold `trades` trades and the working copies the same and a day of 1,000 trades the
// last session did not save. `more` adds what else a benchmark's book needs before the log is
// checkpointed.
inline void writeSavedYear(const std::string& folder, const std::string& databasePath, int trades,
                           const std::function<void(Database&)>& more = {}) {
  SilentPort port;
  Database db(databasePath, folder);
  clsLog log(folder);
  log.FileName(folder + "/LogQUILLON2007.txt");
  AppState state(db, log, port, folder);
  db.exec("BEGIN");
  writeYearOfTrades(db, trades);
  db.exec("COMMIT");
  if (!SaveAllSheets(state)) std::_Exit(2);
  addDaysTrades(db, "14/01/2007", 10000000);
  if (more) more(db);
  db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A new temporary folder with what `write` writes in it, written by a child process so that the
// benchmark's own memory holds nothing of the writing; nothing when the child failed.
inline std::optional<std::string> writtenByChild(
    const std::function<void(const std::string& folder)>& write) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
  const std::string folder = ::mkdtemp(tmpl.data());
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    write(folder);
    std::_Exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace quillon::bench
