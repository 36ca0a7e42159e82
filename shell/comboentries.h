#pragma once

#include <string>

class QComboBox;

namespace quillon {

// The first entry of the list equal to `key`, both trimmed and compared without regard to case
// (how the analysis windows find the active sheet window's key or symbol); -1 when there is none.
int FindEntryIgnoringCase(const QComboBox& combo, const std::string& key);

}  // namespace quillon
