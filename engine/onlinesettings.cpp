/*
 * Reads the online settings row and the list of working sheets from the database into plain
 * structs, running a fresh query at each call and keeping nothing between calls.
 */
#include "onlinesettings.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "database.h"
#include "quillonerror.h"

namespace quillon {
namespace {

constexpr int32_t kNoCurrentRecord = 3021;

// Keeps NULL apart from an empty text, which textOrEmpty merges.
std::optional<std::string> textOrNull(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getString();
}

std::string textOrEmpty(const SQLite::Column& c) {
  return c.isNull() ? std::string() : c.getString();
}

}  // namespace

OnlineSettings ReadOnlineSettings(Database& db) {
  SQLite::Statement q(db.sql(), "SELECT * FROM [SETTINGS];");
  if (!q.executeStep()) {
    throw QuillonError(kNoCurrentRecord, "QUILLON2007",
                       "Either BOF or EOF is True, or the current record has been deleted.");
  }
  OnlineSettings s;
  // A NULL compares unequal to "YES", so it leaves the switch off, as does "yes" in small letters.
  // Columns are fetched by name, so their order in the table does not matter.
  s.priceOn = textOrNull(q.getColumn("GETONLINEPRICE")) == std::optional<std::string>("YES");
  s.priceDelay = textOrNull(q.getColumn("GETONLINEPRICEDELAY"));
  s.loadOn = textOrNull(q.getColumn("LOADONLINETRADE")) == std::optional<std::string>("YES");
  s.loadDelay = textOrNull(q.getColumn("LOADONLINETRADEDELAY"));
  s.serverIp = textOrNull(q.getColumn("SERVERIP"));
  const SQLite::Column port = q.getColumn("SERVERPORT");
  if (!port.isNull()) s.serverPort = port.getDouble();
  return s;
}

std::vector<ListedSheet> ListedSheets(Database& db) {
  SQLite::Statement q(db.sql(), "SELECT [Sheet], [Symbol], [Expiry] FROM [TempSheetList];");
  std::vector<ListedSheet> rows;
  while (q.executeStep()) {
    rows.push_back(
        {textOrEmpty(q.getColumn(0)), textOrEmpty(q.getColumn(1)), textOrEmpty(q.getColumn(2))});
  }
  return rows;
}

}  // namespace quillon
