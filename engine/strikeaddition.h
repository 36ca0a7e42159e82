#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace quillon {

// Adding strikes to a sheet's ladder, above its highest strike or below its lowest.

// The lowest and highest strike of a sheet's rows in TempSheets.
struct StrikeBounds {
  double lowest = 0;
  double highest = 0;
};

// Nothing when the sheet has no strike rows.
std::optional<StrikeBounds> SheetStrikeBounds(Database& db, const std::string& key);

// What a sheet's TempSheetList row says of its ladder.
struct SheetLadder {
  double priceDiff = 0;
  int32_t above = 0;
};
// Nothing when TempSheetList has no row for the key.
std::optional<SheetLadder> SheetLadderOf(Database& db, const std::string& key);

// Every sheet key of TempSheetList, nearest expiry first (ExpSort, Symbol).
std::vector<std::string> SheetKeys(Database& db);

enum class AddSide { Above, Below };

// The add-strike window's boxes and labels, as shown.
struct AddStrikeInput {
  std::string strikes;    // txtStrikes: how many to add
  std::string priceDiff;  // txtPriceDiff: the step
  AddSide side = AddSide::Above;
  std::string shownHighest;  // lblAbove: the highest strike of the sheet chosen in the list
  std::string shownLowest;   // lblBelow: its lowest strike
  std::string activeKey;     // the active sheet window's key; empty when there is none
};

enum class AddStrikeField { None, Strikes, PriceDiff };

struct AddStrikeOutcome {
  // Set when the addition was refused; nothing was written then.
  std::optional<AddStrikeField> refusedAt;
  std::string message;
  // The strikes added, lowest first.
  std::vector<double> added;
};

// The strikes to add next to a ladder bounded by `lowest` and `highest`: `count` strikes `step`
// apart, lowest first. Below, when the run would reach zero, it starts one step above zero and
// ends one step below the lowest strike (a single strike at one step when there is no room).
// Every strike is rounded to two decimals; none lies at or below zero, none on the far side of the
// bound, and none repeats a strike of `existing` or of the run itself.
std::vector<double> StrikesToAdd(const StrikeBounds& bounds, int32_t count, double step,
                                 AddSide side, const std::vector<double>& existing);

// Checks the boxes, compares the active sheet's bound with the one shown, and writes the new
// strikes' call and put rows into Sheets and TempSheets as one unit of work. A failing statement
// throws and leaves nothing written.
AddStrikeOutcome AddStrikes(Database& db, const AddStrikeInput& in);

}  // namespace quillon
