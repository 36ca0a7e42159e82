#include "sheetstore.h"

#include <SQLiteCpp/Statement.h>

#include "database.h"

namespace quillon {

void StoreSheetMarket(AppState& state, const std::string& Sheet, double Market) {
  SQLite::Statement& u =
      state.db.cached("UPDATE [TempSheetList] SET [Market] = ? WHERE [Sheet] = ?");
  u.bind(1, Market);
  u.bind(2, Sheet);
  u.exec();
}

}  // namespace quillon
