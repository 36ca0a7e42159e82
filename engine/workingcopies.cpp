#include "workingcopies.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>

#include "database.h"

namespace quillon {
namespace {

// A larger page cache while the tables are copied (64 MiB; the connection's own size comes back
// afterwards). It holds the pages the indexes of a million-trade copy keep going back to; a cache
// of the whole book (256 MiB) made the copy no faster and held the start's memory above 300 MB.
class LargeCache {
 public:
  explicit LargeCache(Database& db) : db_(db) {
    SQLite::Statement q(db_.sql(), "PRAGMA cache_size");
    if (q.executeStep()) old_ = q.getColumn(0).getInt64();
    db_.exec("PRAGMA cache_size = -65536");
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

// Copies the rows the record names from `source` into `target`, each keeping its rowid: a row
// gone from the source goes from the target, a row the source has (new or changed) replaces the
// target's. Returns false, having written nothing, when a full copy is the cheaper way.
bool copyChangedRows(Database& db, int pair, const std::string& target, const std::string& source) {
  const int64_t changed = db.changes().changedRowCount(pair);
  if (changed > 0) {
    SQLite::Statement last(db.sql(), "SELECT MAX(rowid) FROM " + bracket(source));
    last.executeStep();
    // Beyond a quarter of the table, seeking each row costs more than copying them all.
    if (changed * 4 > last.getColumn(0).getInt64()) return false;
    std::string list;
    for (const auto& c : db.columnNames(target)) list += (list.empty() ? "" : ", ") + bracket(c);
    const std::string recorded =
        " WHERE rowid IN (SELECT [Id] FROM [ChangedRows] WHERE [Pair] = ?)";
    SQLite::Statement del(db.sql(), "DELETE FROM " + bracket(target) + recorded);
    del.bind(1, ChangeRecord::kSavedTables[static_cast<size_t>(pair)]);
    del.exec();
    SQLite::Statement ins(db.sql(), "INSERT INTO " + bracket(target) + " (rowid, " + list +
                                        ") SELECT rowid, " + list + " FROM " + bracket(source) +
                                        recorded);
    ins.bind(1, ChangeRecord::kSavedTables[static_cast<size_t>(pair)]);
    ins.exec();
  }
  db.changes().afterRowCopy(pair);
  return true;
}

}  // namespace

void ReplaceSheetTables(Database& db, const std::string& targetPrefix,
                        const std::string& sourcePrefix) {
  // Only a saved table and its own working copy share rowids.
  const bool partners = (targetPrefix == "Temp" && sourcePrefix.empty()) ||
                        (targetPrefix.empty() && sourcePrefix == "Temp");
  std::optional<LargeCache> cache;
  Savepoint all(db);
  for (int pair = 0; pair < ChangeRecord::kPairs; ++pair) {
    const std::string table = ChangeRecord::kSavedTables[static_cast<size_t>(pair)];
    const std::string target = targetPrefix + table;
    const std::string source = sourcePrefix + table;
    if (partners && db.changes().kept(pair) && copyChangedRows(db, pair, target, source)) continue;
    if (!cache) cache.emplace(db);
    db.replaceTableAsStored(target, source);
  }
  all.release();
}

void ForgetChanges(Database& db) {
  Savepoint unit(db);
  db.changes().forget();
  unit.release();
}

void RebuildWorkingCopies(AppState& state) { ReplaceSheetTables(state.db, "Temp", ""); }

}  // namespace quillon
