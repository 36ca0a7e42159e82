/*
 * Reads, proposes and stores the settings editor's row as plain text, without checking or
 * converting any value. Reading goes by column position while storing goes by column name, so the
 * two agree only as long as the table keeps its column order. DefaultSettingsRow touches no table;
 * its result takes effect once it is passed to StoreSettingsRow.
 */
#include "settingseditor.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include "quillonerror.h"

namespace quillon {

SettingsRow ReadSettingsRow(Database& db) {
  SQLite::Statement q(db.sql(), "SELECT * FROM [SETTINGS]");
  if (!q.executeStep()) throw QuillonError(3021, "QUILLON2007", "No SETTINGS row");
  // The reads below use fixed positions 0 to 12, so a narrower table is refused before the first
  // of them.
  if (q.getColumnCount() < 13) throw QuillonError(3265, "QUILLON2007", "SETTINGS lacks columns");
  auto text = [&](int i) {
    const SQLite::Column c = q.getColumn(i);
    return c.isNull() ? std::string() : c.getString();
  };
  SettingsRow row;
  // Paths take columns 0 to 3 and formats 4 to 7: index 2 reads BSEDPATH from column 2 and
  // BSEDFORMAT from column 6.
  for (int i = 0; i < 4; ++i) {
    row.paths[static_cast<size_t>(i)] = text(i);
    row.formats[static_cast<size_t>(i)] = text(4 + i);
  }
  row.getOnlinePrice = text(8);
  row.getOnlinePriceDelay = text(9);
  row.loadOnlineTrade = text(10);
  row.loadOnlineTradeDelay = text(11);
  row.serverIP = text(12);
  return row;
}

SettingsRow DefaultSettingsRow(const std::string& installFolder) {
  SettingsRow row;
  const std::string trades = installFolder + "/Trades/";
  row.paths = {trades + "NSED/", trades + "NSEE/", trades + "BSED/", trades + "BSEE/"};
  row.formats = {"mmdd", "mmdd", "mmdd", "mmdd"};
  row.getOnlinePrice = "YES";
  row.getOnlinePriceDelay = "1";
  row.loadOnlineTrade = "YES";
  row.loadOnlineTradeDelay = "1";
  row.serverIP = kDefaultServerIP;
  return row;
}

void StoreSettingsRow(Database& db, const SettingsRow& row) {
  SQLite::Statement update(
      db.sql(),
      "UPDATE [SETTINGS] SET [NSEDPATH] = ?, [NSEEPATH] = ?, [BSEDPATH] = ?, [BSEEPATH] = ?, "
      "[NSEDFORMAT] = ?, [NSEEFORMAT] = ?, [BSEDFORMAT] = ?, [BSEEFORMAT] = ?, "
      "[GETONLINEPRICE] = ?, [GETONLINEPRICEDELAY] = ?, [LOADONLINETRADE] = ?, "
      "[LOADONLINETRADEDELAY] = ?, [SERVERIP] = ?");
  // The running index must meet the placeholders in the order of the SET list: paths 1 to 4,
  // formats 5 to 8, then the five single values 9 to 13.
  int i = 1;
  for (const std::string& p : row.paths) update.bind(i++, p);
  for (const std::string& f : row.formats) update.bind(i++, f);
  update.bind(i++, row.getOnlinePrice);
  update.bind(i++, row.getOnlinePriceDelay);
  update.bind(i++, row.loadOnlineTrade);
  update.bind(i++, row.loadOnlineTradeDelay);
  update.bind(i++, row.serverIP);
  update.exec();
}

}  // namespace quillon
