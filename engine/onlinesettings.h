#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

class Database;

// The columns of the SETTINGS row that the price feed's switches and its connection read, as
// stored (a missing value stays missing: the feed decides what that means).
struct OnlineSettings {
  bool priceOn = false;  // GETONLINEPRICE exactly "YES"
  std::optional<std::string> priceDelay;
  bool loadOn = false;  // LOADONLINETRADE exactly "YES"
  std::optional<std::string> loadDelay;
  std::optional<std::string> serverIp;
  std::optional<double> serverPort;
};

// The first SETTINGS row; none is error 3021.
OnlineSettings ReadOnlineSettings(Database& db);

// A working sheet as the price feed matches it against the server's quotes.
struct ListedSheet {
  std::string sheet;
  std::string symbol;
  std::string expiry;  // "dd/mm/yyyy" text as stored; empty when missing
};

// Every row of TempSheetList in table order.
std::vector<ListedSheet> ListedSheets(Database& db);

}  // namespace quillon
