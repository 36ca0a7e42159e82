#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace quillon {

// The objects of ColProfiles by name.
std::vector<std::string> ColumnProfileObjects(Database& db);
// The row of `object`: its Available and Selected texts (Selected empty when it holds nothing),
// or nothing when there is no such row.
struct ColumnProfileRow {
  std::string available;
  std::string selected;
};
std::optional<ColumnProfileRow> ReadColumnProfile(Database& db, const std::string& object);
// Sets Selected of the rows of `object`.
void SaveColumnProfile(Database& db, const std::string& object, const std::string& selected);

// The two lists of the column profile editor with their marks, and its commands. The window shows
// them; every rule of the lists lives here.
class ColumnProfileLists {
 public:
  struct Item {
    std::string text;
    bool marked = false;
  };

  // The available columns a window shows before any profile is loaded.
  ColumnProfileLists();

  std::vector<Item> available;
  std::vector<Item> selected;
  // The current item of the selected list, -1 for none.
  int current = -1;

  // Loads a profile: Available split at every TAB; each piece of Selected (split at ",") that
  // equals an available column is appended to the selected list, marked, and marks that column.
  void load(const ColumnProfileRow& row);
  // ADD: the marked available columns not yet selected, appended unmarked.
  void add();
  // REMOVE: the marked selected items from the last to the first; "CODE" stays, and for each the
  // message "Can't Remove : " and the item is returned, in that order.
  std::vector<std::string> remove();
  // UP (-1) and DOWN (+1): the message to show, or nothing. Moves the current item when it is the
  // one marked item and not at the end it would leave.
  std::optional<std::string> move(int direction);
  // The check boxes of a list: all marked, or none.
  static void markAll(std::vector<Item>& list, bool marked);
  // Save's text: the marked selected items joined by ",".
  std::string selectedText() const;
};

}  // namespace quillon
