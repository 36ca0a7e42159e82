#pragma once

#include <SQLiteCpp/Statement.h>

#include <string>

#include "database.h"
#include "dates.h"

namespace quillon::test {

// Books one trade straight into TempTrack, dated `dated` ("dd/mm/yyyy") at 10:00, as a trade-file
// record would have been booked (trade number 1, nothing carried forward).
inline void insertTrackRow(Database& db, const std::string& sheet, const std::string& dated,
                           const std::string& type, double strike, int units, double price,
                           const std::string& tradeNum = "") {
  SQLite::Statement q(db.sql(),
                      "INSERT INTO [TempTrack] ([Dated], [F_O], [Strike], [Units], [Traded], "
                      "[TradeNo], [TradeNum], [Timed], [DatedSort], [Units_CF], [Sheet]) "
                      "VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, 0, ?)");
  q.bind(1, dated);
  q.bind(2, type);
  q.bind(3, strike);
  q.bind(4, units);
  q.bind(5, price);
  q.bind(6, tradeNum);
  q.bind(7, dated + " 10:00:00");
  q.bind(8, DateSortKey(dated));
  q.bind(9, sheet);
  q.exec();
}

}  // namespace quillon::test
