#pragma once

#include <array>
#include <string>

#include "database.h"

namespace quillon {

// The settings editor's view of the SETTINGS row: its first 13 columns, in their order, as text.
struct SettingsRow {
  std::array<std::string, 4> paths;    // NSEDPATH, NSEEPATH, BSEDPATH, BSEEPATH
  std::array<std::string, 4> formats;  // NSEDFORMAT, NSEEFORMAT, BSEDFORMAT, BSEEFORMAT
  std::string getOnlinePrice;          // GETONLINEPRICE, "YES" or "NO"
  std::string getOnlinePriceDelay;     // GETONLINEPRICEDELAY, seconds
  std::string loadOnlineTrade;         // LOADONLINETRADE
  std::string loadOnlineTradeDelay;    // LOADONLINETRADEDELAY
  std::string serverIP;                // SERVERIP

  bool operator==(const SettingsRow&) const = default;
};

// The price server a new installation points at.
inline constexpr const char* kDefaultServerIP = "127.0.0.1";

// The first SETTINGS row's first 13 columns by position; a value that is missing reads as empty
// text. A table without a row is a failure.
SettingsRow ReadSettingsRow(Database& db);
// What Defaults proposes: the installation's own trade folders (each with its trailing "/"), "mmdd"
// for every pattern, both switches "YES", both delays "1", the default price server.
SettingsRow DefaultSettingsRow(const std::string& installFolder);
// One statement setting the 13 columns by name to the row's texts, stored as they stand (bound
// values); SERVERPORT is not touched.
void StoreSettingsRow(Database& db, const SettingsRow& row);

}  // namespace quillon
