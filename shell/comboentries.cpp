/*
 * Walks the item texts of a combo box from index 0, so with duplicates the lowest index is
 * returned.
 */
#include "comboentries.h"

#include <QComboBox>

namespace quillon {

int FindEntryIgnoringCase(const QComboBox& combo, const std::string& key) {
  const QString wanted = QString::fromStdString(key).trimmed();
  for (int i = 0; i < combo.count(); ++i) {
    if (combo.itemText(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

}  // namespace quillon
