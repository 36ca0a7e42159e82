#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "dates.h"

namespace quillon {

// Creating a sheet: the checks of the new-sheet window's boxes, the strike ladder around the
// middle level, and the rows written for the sheet and its strikes.

// The boxes of the new-sheet window, as typed.
struct NewSheetInput {
  std::string key;        // txtSymbol: the symbol followed by the month (NIFTYJAN)
  std::string symbol;     // comSymbol: looked up in ScriptMaster
  std::string name;       // txtName
  std::string middle;     // txtMiddle
  std::string below;      // txtUp: strikes below the middle
  std::string above;      // txtDown: strikes above the middle
  std::string priceDiff;  // txtPriceDiff
  std::string intRate;    // txtIntRate, in percent
  Date expiry{};          // txtDate
};

// The box a refusal points at (the focus goes there).
enum class NewSheetField { None, Key, Name, Middle, Up, Down, PriceDiff, IntRate, Symbol };

struct NewSheetRefusal {
  NewSheetField field = NewSheetField::None;
  std::string message;
};

// The values of a new sheet once the boxes have passed their checks.
struct NewSheet {
  std::string key;
  std::string name;
  double middle = 0;
  int32_t below = 0;
  int32_t above = 0;
  double priceDiff = 0;
  double intRate = 0;
  Date expiry{};
};

// The box checks in window order; the first failing box with its message, or the values read.
// A count that does not fit a 32-bit whole number is refused like any other bad count.
std::optional<NewSheetRefusal> CheckNewSheetBoxes(const NewSheetInput& in, NewSheet* out = nullptr);

// The strikes of a new sheet, lowest first: from middle - below x step (one step when that is at
// or below zero) up to middle + above x step, each rounded to two decimals; a strike that rounds
// onto its neighbour is given once.
std::vector<double> StrikeLadder(double middle, int32_t below, int32_t above, double priceDiff);

// The last Thursday of the month that `d` lies in.
Date LastThursday(const Date& d);

// The interest-rate default of a new sheet of this symbol: "0" for an index, else "10".
std::string defaultInterestRate(const std::string& symbol);

// Every symbol of ScriptMaster in order, for the new-sheet window's list.
std::vector<std::string> ScriptSymbols(Database& db);
// True when ScriptMaster lists the symbol.
bool symbolInScriptMaster(Database& db, const std::string& symbol);
// True when TempSheetList holds a sheet with this key.
bool sheetExists(Database& db, const std::string& key);

// Writes one strike's call and put rows: call into Sheets, then TempSheets, then put into Sheets,
// then TempSheets. The strike is stored at two decimals, the value columns 0.
void InsertStrikeRows(Database& db, const std::string& key, double strike);

// Checks the boxes, the symbol and the key, then creates the sheet as one unit of work: the rows
// left behind under the key are deleted from the six sheet and trade tables, the sheet row goes
// into SheetList and TempSheetList and the ladder into Sheets and TempSheets. Returns the refusal
// when one stopped it (nothing written); a failing statement throws and leaves nothing written.
std::optional<NewSheetRefusal> CreateNewSheet(Database& db, const NewSheetInput& in,
                                              const Date& createdOn);

}  // namespace quillon
