/*
 * Reads and writes column profiles in ColProfiles and holds the editing rules for the available
 * and selected lists. A row is read as two texts, load turns them into marked items, the commands
 * change those, and selectedText builds the text to be saved. Marks drive add, remove, move and
 * saving alike, while current is an index into the selected list that the commands keep in step
 * with its items.
 */
#include "columnprofiles.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cctype>

#include "userpasswords.h"

namespace quillon {
namespace {

// Keeps empty pieces: "a,,b" gives three, and an empty text gives one empty piece. That is why
// load tests for empty texts before it splits.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pieces;
}

// Ignores case and whatever UserPasswords::trimmed strips, so "Code" counts as well.
bool isCode(const std::string& text) {
  std::string t = UserPasswords::trimmed(text);
  std::transform(t.begin(), t.end(), t.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return t == "CODE";
}

}  // namespace

std::vector<std::string> ColumnProfileObjects(Database& db) {
  SQLite::Statement q(db.sql(), "SELECT [Object] FROM [ColProfiles] ORDER BY [Object]");
  std::vector<std::string> objects;
  while (q.executeStep())
    objects.push_back(q.getColumn(0).isNull() ? "" : q.getColumn(0).getString());
  return objects;
}

std::optional<ColumnProfileRow> ReadColumnProfile(Database& db, const std::string& object) {
  SQLite::Statement q(db.sql(),
                      "SELECT [Available], [Selected] FROM [ColProfiles] WHERE [Object] = ?");
  q.bind(1, object);
  if (!q.executeStep()) return std::nullopt;
  ColumnProfileRow row;
  row.available = q.getColumn(0).isNull() ? "" : q.getColumn(0).getString();
  row.selected = q.getColumn(1).isNull() ? "" : q.getColumn(1).getString();
  return row;
}

// Updates only: an object without a row stays without one, and nothing reports it.
void SaveColumnProfile(Database& db, const std::string& object, const std::string& selected) {
  SQLite::Statement update(db.sql(), "UPDATE [ColProfiles] SET [Selected] = ? WHERE [Object] = ?");
  update.bind(1, selected);
  update.bind(2, object);
  update.exec();
}

ColumnProfileLists::ColumnProfileLists() {
  for (const char* c :
       {"Exchange", "User",        "Client",       "Name",      "Instrument Name", "Symbol",
        "Sheet",    "Expiry",      "Strike",       "C_P",       "BuyQty",          "BuyAvg",
        "BuyValue", "SellQty",     "SellAvg",      "SellValue", "NetQty",          "NetAvg",
        "NetValue", "MarketPrice", "MTMVPosition", "MTMG_L"}) {
    available.push_back({c, false});
  }
}

// The selected list follows the order of the Selected text, and names that are not available are
// dropped. Available A, B, C with Selected "C,X,A" gives C, A. The comparison is exact, including
// case and spaces.
void ColumnProfileLists::load(const ColumnProfileRow& row) {
  available.clear();
  if (!row.available.empty()) {
    for (std::string& piece : split(row.available, '\t')) available.push_back({std::move(piece)});
  }
  selected.clear();
  // The old index belonged to the previous list.
  current = -1;
  if (row.selected.empty()) return;
  for (const std::string& piece : split(row.selected, ',')) {
    for (Item& a : available) {
      if (a.text == piece) {
        selected.push_back({a.text, true});
        a.marked = true;
      }
    }
  }
}

void ColumnProfileLists::add() {
  for (const Item& a : available) {
    if (!a.marked) continue;
    // The search covers items appended earlier in this same loop, so a name that is available
    // twice is added once.
    const bool already = std::any_of(selected.begin(), selected.end(),
                                     [&](const Item& s) { return s.text == a.text; });
    if (!already) selected.push_back({a.text, false});
  }
}

std::vector<std::string> ColumnProfileLists::remove() {
  std::vector<std::string> messages;
  // Going backwards, an erase shifts only items already visited, so the indexes still to come
  // remain right.
  for (int i = static_cast<int>(selected.size()) - 1; i >= 0; --i) {
    const Item& item = selected[static_cast<size_t>(i)];
    if (!item.marked) continue;
    if (isCode(item.text)) {
      messages.push_back("Can't Remove : " + item.text);
      continue;
    }
    // The reference item must not be used after this erase.
    selected.erase(selected.begin() + i);
    if (current == i) current = -1;
    // The current item slid down one place: with current 3, removing item 1 makes it 2.
    if (current > i) --current;
  }
  return messages;
}

std::optional<std::string> ColumnProfileLists::move(int direction) {
  const auto marks =
      std::count_if(selected.begin(), selected.end(), [](const Item& s) { return s.marked; });
  if (marks == 0) return std::string("Select ONE Record First");
  if (marks > 1) return std::string("Select Only ONE Record at a Time");
  const int size = static_cast<int>(selected.size());
  // The one marked item must also be the current one; otherwise nothing moves and no message is
  // given.
  if (current < 0 || current >= size || !selected[static_cast<size_t>(current)].marked) {
    return std::nullopt;
  }
  const int target = current + direction;
  if (target < 0 || target >= size) return std::nullopt;
  Item& item = selected[static_cast<size_t>(current)];
  if (isCode(item.text)) return "Can't Move : " + item.text;
  Item& other = selected[static_cast<size_t>(target)];
  // The two items stay in place and trade texts; the mark and current then follow the moved text.
  // In A, B, C with C current, -1 gives A, C, B and current 1.
  std::swap(item.text, other.text);
  item.marked = false;
  other.marked = true;
  current = target;
  return std::nullopt;
}

void ColumnProfileLists::markAll(std::vector<Item>& list, bool marked) {
  for (Item& i : list) i.marked = marked;
}

// Unmarked items are left out, so a column that add has just appended is not in the text until it
// is marked.
std::string ColumnProfileLists::selectedText() const {
  std::string text;
  bool first = true;
  for (const Item& s : selected) {
    if (!s.marked) continue;
    // A flag, not a test for empty text, decides on the comma, so an empty first item still gets
    // its separator.
    if (!first) text += ",";
    text += s.text;
    first = false;
  }
  return text;
}

}  // namespace quillon
