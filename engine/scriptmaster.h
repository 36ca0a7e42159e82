#pragma once

#include <array>
#include <optional>
#include <string>

#include "appstate.h"
#include "rowset.h"

namespace quillon {

// The symbol master editor's boxes: the symbol and, in table order, LotSize, ExpMargin,
// FutMargin, OptMargin and SecondLine, as typed.
struct ScriptBoxes {
  std::string symbol;
  std::array<std::string, 5> numbers;
};

// Every ScriptMaster row by symbol, columns in table order.
RowSet ScriptMasterRows(Database& db);
// The five numbers of the symbol's row as texts (the symbol compared trimmed and without regard
// to case), or nothing when there is no such row.
std::optional<std::array<std::string, 5>> ScriptMasterNumbers(Database& db,
                                                              const std::string& symbol);

// The commands of the editor, each with its checks, question and messages through the
// application port. True when the table was changed. Add stores the symbol trimmed and in
// capitals; a refusal changes nothing.
bool ScriptMasterAdd(AppState& state, const ScriptBoxes& boxes);
bool ScriptMasterUpdate(AppState& state, const ScriptBoxes& boxes);
bool ScriptMasterDelete(AppState& state, const std::string& symbol);
bool ScriptMasterDeleteAll(AppState& state);

// Writes the symbol list as a workbook at `path`: a bold title row over the table, the column
// names in bold, one row per symbol (texts as the grid shows them). Written whole or not at all.
void ExportScriptMaster(Database& db, const std::string& title, const std::string& path);

// The check of a number box when it loses the focus: a number whose nearest whole number (halves
// to even) is 0 or more and fits 32 bits.
bool scriptNumberAcceptable(const std::string& text);

}  // namespace quillon
