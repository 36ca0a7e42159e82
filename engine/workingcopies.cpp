#include "workingcopies.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "database.h"

namespace quillon {
namespace {

// A page cache large enough for a trade book of a million rows and its indexes while the tables
// are copied; the connection's own size comes back afterwards.
class LargeCache {
 public:
  explicit LargeCache(Database& db) : db_(db) {
    SQLite::Statement q(db_.sql(), "PRAGMA cache_size");
    if (q.executeStep()) old_ = q.getColumn(0).getInt64();
    db_.exec("PRAGMA cache_size = -262144");
  }
  LargeCache(const LargeCache&) = delete;
  LargeCache& operator=(const LargeCache&) = delete;
  ~LargeCache() {
    try {
      db_.exec("PRAGMA cache_size = " + std::to_string(old_));
    } catch (...) {
    }
  }

 private:
  Database& db_;
  int64_t old_ = -2000;
};

}  // namespace

void ReplaceSheetTables(Database& db, const std::string& targetPrefix,
                        const std::string& sourcePrefix) {
  const LargeCache cache(db);
  Savepoint all(db);
  for (const char* table : {"SheetList", "Sheets", "Track"}) {
    db.replaceTableAsStored(targetPrefix + table, sourcePrefix + table);
  }
  all.release();
}

void RebuildWorkingCopies(AppState& state) { ReplaceSheetTables(state.db, "Temp", ""); }

}  // namespace quillon
