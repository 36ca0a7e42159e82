/*
 * Loads charge rates, trade folders and date patterns from the database into AppState, where other
 * code reads them. ChangeCharges and ChangeFormat let a failure reach the caller. ChangePath
 * instead falls back to the root folder, and it also writes its result back and passes it to the
 * open sheet windows.
 */
#include "settings.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>

#include "dates.h"
#include "numbers.h"
#include "quillonerror.h"

namespace quillon {
namespace {

constexpr const char* kRoot = "/";

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing.
bool folderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// A NULL is raised as error 94 rather than read as empty text.
std::string textColumn(SQLite::Statement& q, const char* name) {
  const auto column = q.getColumn(name);
  if (column.isNull()) throw QuillonError(94, "QUILLON2007", "Invalid use of Null");
  return column.getString();
}

void storeFolders(AppState& state) {
  SQLite::Statement update(state.db.sql(), "UPDATE [SETTINGS] SET [NSEDPATH] = ?, [NSEEPATH] = ?");
  update.bind(1, state.varSettingPath1);
  update.bind(2, state.varSettingPath2);
  update.exec();
}

}  // namespace

void ChangeCharges(AppState& state) {
  SQLite::Statement q(state.db.sql(), "SELECT * FROM [CHARGES]");
  if (!q.executeStep()) {
    throw QuillonError(3021, "QUILLON2007",
                       "Either BOF or EOF is True, or the current record has been deleted.");
  }
  for (const auto& column : ChargeRates::columns()) {
    state.rates.*column.member = q.getColumn(column.name).getDouble();
  }
  // BASE is kept as a whole number, unlike the rates above, which stay doubles.
  state.rates.varChgBASE = whole(q.getColumn("BASE").getDouble());
}

void ChangePath(AppState& state) {
  try {
    {
      // The inner block ends the SELECT before storeFolders updates the same table.
      SQLite::Statement q(state.db.sql(), "SELECT * FROM [SETTINGS]");
      if (!q.executeStep()) {
        throw QuillonError(3021, "QUILLON2007", "No SETTINGS row");
      }
      const std::string path1 = q.getColumn("NSEDPATH").getString();
      const std::string path2 = q.getColumn("NSEEPATH").getString();
      state.varSettingPath1 = folderExists(path1) ? path1 : kRoot;
      state.varSettingPath2 = folderExists(path2) ? path2 : kRoot;
    }
    storeFolders(state);
    state.registry.forEachOpen([&](int, SheetWindow& w) {
      w.setTradeFolders(state.varSettingPath1, state.varSettingPath2);
    });
  } catch (...) {
    // Any failure above lands here, a missing row included, and is not passed on to the caller.
    state.varSettingPath1 = kRoot;
    state.varSettingPath2 = kRoot;
    try {
      storeFolders(state);
    } catch (...) {
      // The fallback itself could not be stored; the members still hold it.
    }
  }
}

void ChangeFormat(AppState& state) {
  SQLite::Statement q(state.db.sql(), "SELECT * FROM [SETTINGS]");
  if (!q.executeStep()) throw QuillonError(3021, "QUILLON2007", "No SETTINGS row");
  state.varSettingFormat1 = textColumn(q, "NSEDFORMAT");
  state.varSettingFormat2 = textColumn(q, "NSEEFORMAT");
}

std::string MonthToNumber(const std::string& monthName) {
  const auto m = monthFromAbbrev(monthName);
  if (!m) return "";
  // Pads to two digits: month 2 gives "02", month 10 stays "10".
  return (*m < 10 ? "0" : "") + std::to_string(*m);
}

}  // namespace quillon
