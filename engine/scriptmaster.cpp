/*
 * Lists, looks up, edits and exports the rows of ScriptMaster. Add, Update and Delete first look
 * the symbol up, then check the input or the open sheets, then ask the user, and only after a Yes
 * run a single statement, so a refusal leaves the table alone. Symbols are trimmed and compared
 * without regard to case, which keeps the lookup and the write that follows on the same row.
 * Messages and questions go through state.app.
 */
#include "scriptmaster.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cctype>

#include "numbers.h"
#include "quillonerror.h"
#include "userpasswords.h"
#include "workbookwriter.h"

namespace quillon {
namespace {

std::string trimmed(const std::string& text) { return UserPasswords::trimmed(text); }

std::string capitals(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char above 127 can become.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool exists(Database& db, const std::string& symbol) {
  SQLite::Statement q(db.sql(),
                      "SELECT 1 FROM [ScriptMaster] WHERE [Symbol] = ? COLLATE NOCASE LIMIT 1");
  q.bind(1, trimmed(symbol));
  return q.executeStep();
}

// Tests for blank text only; a box holding something that is no number passes here.
bool anyBlank(const ScriptBoxes& boxes) {
  if (trimmed(boxes.symbol).empty()) return true;
  return std::any_of(boxes.numbers.begin(), boxes.numbers.end(),
                     [](const std::string& n) { return trimmed(n).empty(); });
}

// Returns false every time, so a command can show its message and end in one return statement.
bool refuse(AppState& state, const std::string& text, MsgIcon icon, const std::string& title) {
  state.app.MsgBox(text, MsgButtons::OK, icon, title);
  return false;
}

bool confirmed(AppState& state, const std::string& question) {
  return state.app.MsgBox(question, MsgButtons::YesNo) == MsgAnswer::Yes;
}

// Looks in the working list, so a sheet counts from its creation on. The symbol must arrive
// trimmed, as it is bound unchanged here, unlike in exists.
bool sheetsUse(Database& db, const std::string& symbol) {
  SQLite::Statement q(db.sql(),
                      "SELECT 1 FROM [TempSheetList] WHERE [Symbol] = ? COLLATE NOCASE LIMIT 1");
  q.bind(1, symbol);
  return q.executeStep();
}

}  // namespace

RowSet ScriptMasterRows(Database& db) {
  SQLite::Statement q(db.sql(), "SELECT * FROM [ScriptMaster] ORDER BY [Symbol]");
  return readRowSet(q);
}

std::optional<std::array<std::string, 5>> ScriptMasterNumbers(Database& db,
                                                              const std::string& symbol) {
  SQLite::Statement q(db.sql(),
                      "SELECT [LotSize], [ExpMargin], [FutMargin], [OptMargin], [SecondLine] "
                      "FROM [ScriptMaster] WHERE [Symbol] = ? COLLATE NOCASE");
  q.bind(1, trimmed(symbol));
  if (!q.executeStep()) return std::nullopt;
  std::array<std::string, 5> numbers;
  for (int i = 0; i < 5; ++i) {
    const SQLite::Column c = q.getColumn(i);
    // Starts out as nothing, so a NULL column falls through all branches and comes out as empty
    // text.
    CellValue v;
    if (c.isInteger()) {
      v = c.getInt64();
    } else if (c.isFloat()) {
      v = c.getDouble();
    } else if (!c.isNull()) {
      v = c.getString();
    }
    numbers[static_cast<size_t>(i)] = cellText(v);
  }
  return numbers;
}

bool ScriptMasterAdd(AppState& state, const ScriptBoxes& boxes) {
  const std::string symbol = trimmed(boxes.symbol);
  const std::string title = "Error : Symbol Add";
  if (exists(state.db, symbol)) {
    return refuse(state, "Symbol : [ " + symbol + " ] Already Exists !", MsgIcon::Exclamation,
                  title);
  }
  if (anyBlank(boxes)) {
    return refuse(state, "None of the Fields Can be Left Blank", MsgIcon::Information, title);
  }
  if (!confirmed(state, "Sure To Add Symbol : [ " + boxes.symbol + " ] ?")) return false;
  // No column list: the values rely on the table having exactly six columns, the symbol first and
  // then the numbers in the order of ScriptBoxes.
  SQLite::Statement insert(state.db.sql(), "INSERT INTO [ScriptMaster] VALUES (?, ?, ?, ?, ?, ?)");
  // Stored trimmed: every lookup compares the trimmed text, so blanks kept after the symbol
  // would make a row nobody could find again.
  insert.bind(1, capitals(symbol));
  // Parameter 1 is the symbol, so numbers[0] goes to parameter 2 and numbers[4] to 6.
  for (int i = 0; i < 5; ++i) insert.bind(i + 2, toNumber(boxes.numbers[static_cast<size_t>(i)]));
  insert.exec();
  return true;
}

bool ScriptMasterUpdate(AppState& state, const ScriptBoxes& boxes) {
  const std::string symbol = trimmed(boxes.symbol);
  const std::string title = "Error : Symbol Update";
  if (!exists(state.db, symbol)) {
    return refuse(state, "Symbol : [ " + symbol + " ] Not Found !", MsgIcon::Exclamation, title);
  }
  if (anyBlank(boxes)) {
    return refuse(state, "None of the Fields Can be Left Blank", MsgIcon::Information, title);
  }
  if (!confirmed(state, "Sure To Update Symbol : [ " + boxes.symbol + " ] ?")) return false;
  SQLite::Statement update(state.db.sql(),
                           "UPDATE [ScriptMaster] SET [LotSize] = ?, [ExpMargin] = ?, "
                           "[FutMargin] = ?, [OptMargin] = ?, [SecondLine] = ? "
                           "WHERE [Symbol] = ? COLLATE NOCASE");
  for (int i = 0; i < 5; ++i) {
    update.bind(i + 1, toNumber(trimmed(boxes.numbers[static_cast<size_t>(i)])));
  }
  // Only used to find the row: the stored symbol keeps its spelling, even if it was typed in other
  // capitals.
  update.bind(6, symbol);
  update.exec();
  return true;
}

bool ScriptMasterDelete(AppState& state, const std::string& typed) {
  const std::string symbol = trimmed(typed);
  const std::string title = "Error : Symbol Delete";
  if (!exists(state.db, symbol)) {
    return refuse(state, "Symbol : [ " + symbol + " ] Not Found !", MsgIcon::Exclamation, title);
  }
  // Sheets read their lot size and margin from this row, so it must stay while one of them uses
  // the symbol.
  if (sheetsUse(state.db, symbol)) {
    return refuse(state, "Atleast One Sheet is Opened with Current Symbol ! Can't Delete !",
                  MsgIcon::Exclamation, title);
  }
  if (!confirmed(state, "Sure To Delete Symbol : [ " + typed + " ] ?")) return false;
  SQLite::Statement del(state.db.sql(),
                        "DELETE FROM [ScriptMaster] WHERE [Symbol] = ? COLLATE NOCASE");
  del.bind(1, symbol);
  del.exec();
  return true;
}

bool ScriptMasterDeleteAll(AppState& state) {
  // One sheet of any symbol blocks the whole command, as no symbol is compared here.
  SQLite::Statement anySheet(state.db.sql(), "SELECT 1 FROM [TempSheetList] LIMIT 1");
  if (anySheet.executeStep()) {
    return refuse(state, "Delete All Sheets First ! Can't Delete", MsgIcon::Exclamation,
                  "Error : Symbol Delete");
  }
  if (!confirmed(state, "Sure To Delete ALL Symbols ?")) return false;
  state.db.exec("DELETE FROM [ScriptMaster]");
  return true;
}

void ExportScriptMaster(Database& db, const std::string& title, const std::string& path) {
  const RowSet rows = ScriptMasterRows(db);
  WorkbookWriter book("Script Master");
  const int columns = static_cast<int>(rows.columns.size());
  book.text(0, 0, title);
  book.boldRow(0);
  // Spans the table's full width: with six columns, 0 to 5.
  book.mergeCentred(0, 0, columns - 1);
  for (int c = 0; c < columns; ++c) book.text(2, c, rows.columns[static_cast<size_t>(c)]);
  book.boldRow(2);
  // Row 0 holds the title, row 1 stays empty and row 2 has the names, so the first symbol lands on
  // row 3.
  for (size_t r = 0; r < rows.rows.size(); ++r) {
    for (int c = 0; c < columns; ++c) book.text(static_cast<int>(r) + 3, c, rows.text(r, c));
  }
  book.save(path, db.path());
}

bool scriptNumberAcceptable(const std::string& text) {
  const std::optional<double> n = readNumber(text);
  if (!n) return false;
  try {
    // Rounding comes before the sign test: -0.5 rounds to 0 and is accepted, while -0.6 rounds to
    // -1 and is refused.
    return whole(*n) >= 0;
  } catch (const QuillonError&) {
    return false;  // beyond 32 bits
  }
}

}  // namespace quillon
