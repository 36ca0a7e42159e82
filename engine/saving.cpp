#include "saving.h"

#include <exception>

#include "workingcopies.h"

namespace quillon {

bool SaveAllSheets(AppState& state) {
  try {
    // All three tables or none: a failure part-way leaves the saved state as it was.
    ReplaceSheetTables(state.db, "", "Temp");
    state.poLog.LogStamped("All Sheets Saved Successfully");
    return true;
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "MDISAVEFORM");
    return false;
  }
}

}  // namespace quillon
