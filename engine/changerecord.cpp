#include "changerecord.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace quillon {
namespace {

constexpr const char* kRecordTables =
    "CREATE TABLE IF NOT EXISTS [ChangedRows] ([Pair] TEXT NOT NULL, [Id] INTEGER NOT NULL, "
    "PRIMARY KEY ([Pair], [Id])) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS [ChangeState] ([Pair] TEXT NOT NULL PRIMARY KEY, "
    "[Kept] INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS [ChangeFile] ([Token] INTEGER NOT NULL, [Schema] INTEGER NOT "
    "NULL);";

std::string quoted(const char* text) { return std::string("'") + text + "'"; }

}  // namespace

// Both partners give the same index, so a change in either one lands in the same list; a table
// outside the pairs gives -1.
int ChangeRecord::pairOf(const std::string& table) {
  const char* name = table.c_str();
  if (std::strncmp(name, "Temp", 4) == 0) name += 4;
  for (int p = 0; p < kPairs; ++p) {
    if (std::strcmp(name, kSavedTables[static_cast<size_t>(p)]) == 0) return p;
  }
  return -1;
}

std::vector<std::string> ChangeRecord::triggerNames(const std::string& table) {
  if (pairOf(table) < 0) return {};
  return {table + "_changed_insert", table + "_changed_update", table + "_changed_rowid",
          table + "_changed_delete"};
}

// Splits a name made by triggerNames(): "TempX_changed_rowid" gives the table "TempX" and the kind
// "rowid". Other names do not belong here, because the pair index is used without a check for -1.
std::string ChangeRecord::triggerSql(const std::string& triggerName) {
  const size_t cut = triggerName.rfind("_changed_");
  const std::string table = triggerName.substr(0, cut);
  const std::string kind = triggerName.substr(cut + 9);
  const std::string pair = quoted(kSavedTables[static_cast<size_t>(pairOf(table))]);
  const std::string head = "CREATE TRIGGER [" + triggerName + "] AFTER ";
  const std::string record = " BEGIN INSERT OR IGNORE INTO [ChangedRows] VALUES (" + pair + ", ";
  if (kind == "insert") return head + "INSERT ON [" + table + "]" + record + "NEW.rowid); END";
  if (kind == "update") return head + "UPDATE ON [" + table + "]" + record + "NEW.rowid); END";
  // An update that moves a row to another rowid touches two ids. The update trigger records the
  // new one, and this one records the old one, where the row no longer exists.
  if (kind == "rowid") {
    return head + "UPDATE ON [" + table + "] WHEN OLD.rowid <> NEW.rowid" + record +
           "OLD.rowid); END";
  }
  return head + "DELETE ON [" + table + "]" + record + "OLD.rowid); END";
}

ChangeRecord::ChangeRecord(SQLite::Database& db) : db_(db) {
  try {
    ensure();
  } catch (...) {
    present_ = false;
  }
  // The hook holds a plain pointer to this object, and a connection has room for one update hook,
  // so setting another would end the collecting.
  sqlite3_update_hook(db_.getHandle(), &ChangeRecord::onRowChange, this);
}

int64_t ChangeRecord::headerMark() { return db_.execAndGet("PRAGMA user_version").getInt64(); }

int64_t ChangeRecord::schemaCookie() { return db_.execAndGet("PRAGMA schema_version").getInt64(); }

bool ChangeRecord::markHasCookie() {
  SQLite::Statement q(db_, "SELECT 1 FROM pragma_table_info('ChangeFile') WHERE name = 'Schema'");
  return q.executeStep();
}

bool ChangeRecord::sameFile() {
  const int64_t mark = headerMark();
  if (mark == 0 || !markHasCookie()) return false;
  SQLite::Statement q(db_, "SELECT [Token], [Schema] FROM [ChangeFile]");
  if (!q.executeStep() || q.getColumn(0).getInt64() != mark) return false;
  // Any table made, dropped, renamed or altered, any index or trigger, any VACUUM, by anything
  // but the program (whose own changes take the cookie again as they are made), moves the
  // cookie: a table rebuilt by SQLite's recipe renumbers its rows in the same file.
  if (q.getColumn(1).getInt64() != schemaCookie()) return false;
  return !q.executeStep();
}

void ChangeRecord::takeSchemaCookie() {
  if (!present_) return;
  SQLite::Statement q(db_, "UPDATE [ChangeFile] SET [Schema] = ?");
  q.bind(1, schemaCookie());
  q.exec();
}

void ChangeRecord::startAgain() {
  // Whatever the tables held before, the next save and rebuild copy them whole.
  db_.exec("DELETE FROM [ChangedRows]");
  for (const char* saved : kSavedTables) {
    SQLite::Statement q(db_, "INSERT OR REPLACE INTO [ChangeState] VALUES (?, 0)");
    q.bind(1, saved);
    q.exec();
  }
  // A new mark of this file, in the record and in the file's header: a dump, or a copy of the rows
  // into another file, leaves the header's behind.
  std::random_device random;
  int32_t token = 0;
  while (token == 0) token = static_cast<int32_t>(random() & 0x7FFFFFFF);
  db_.exec("PRAGMA user_version = " + std::to_string(token));
  db_.exec("DELETE FROM [ChangeFile]");
  // With the schema cookie as it stands after every change of the schema of this unit of work.
  SQLite::Statement q(db_, "INSERT INTO [ChangeFile] ([Token], [Schema]) VALUES (?, ?)");
  q.bind(1, token);
  q.bind(2, schemaCookie());
  q.exec();
}

void ChangeRecord::ensure() {
  std::vector<std::string> record = {"ChangedRows", "ChangeState", "ChangeFile"};
  for (const char* saved : kSavedTables) {
    for (const auto& table : {std::string(saved), std::string("Temp") + saved}) {
      for (auto& name : triggerNames(table)) record.push_back(std::move(name));
    }
  }
  auto present = [&] {
    std::vector<std::string> found;
    SQLite::Statement q(
        db_, "SELECT name FROM sqlite_master WHERE type IN ('table', 'trigger', 'index')");
    while (q.executeStep()) found.push_back(q.getColumn(0).getString());
    std::sort(found.begin(), found.end());
    return [found](const std::string& name) {
      return std::binary_search(found.begin(), found.end(), name);
    };
  };
  // Whether the mark holds the schema cookie, sameFile() asks.
  auto whole = [&](const auto& has) { return std::all_of(record.begin(), record.end(), has); };
  auto indexesThere = [&](const auto& has) {
    return std::all_of(kOwnIndexes.begin(), kOwnIndexes.end(),
                       [&](const OwnIndex& index) { return has(index.name); });
  };
  // The record names rows by rowid: it holds only in the file it was kept in, or in a copy of its
  // pages, and only while nothing but the program changed the file's schema. Another program that
  // dumps the file and loads it again, or copies the rows into another file, renumbers the rows
  // and takes the record along, but not the header's mark; one that rebuilds a table in the file
  // renumbers its rows and moves the schema cookie.
  {
    const auto has = present();
    if (whole(has) && indexesThere(has) && sameFile()) {
      present_ = true;
      return;
    }
  }
  // Inside a unit of work (a new file's schema being made) this is part of it.
  const bool alone = sqlite3_get_autocommit(db_.getHandle()) != 0;
  db_.exec(alone ? "BEGIN IMMEDIATE" : "SAVEPOINT change_record_ensure");
  try {
    const auto has = present();
    // Compared before the changes of the schema below, which move the cookie.
    const bool same = whole(has) && sameFile();
    if (has("ChangeFile") && !markHasCookie()) db_.exec("DROP TABLE [ChangeFile]");
    db_.exec(kRecordTables);
    for (size_t i = 3; i < record.size(); ++i) {
      if (!has(record[i])) db_.exec(triggerSql(record[i]));
    }
    for (const OwnIndex& index : kOwnIndexes) {
      if (!has(index.name)) db_.exec(index.sql);
    }
    present_ = true;
    if (same) {
      takeSchemaCookie();
    } else {
      startAgain();
    }
    db_.exec(alone ? "COMMIT" : "RELEASE change_record_ensure");
  } catch (...) {
    present_ = false;
    if (alone) {
      db_.exec("ROLLBACK");
    } else {
      db_.exec("ROLLBACK TO change_record_ensure");
      db_.exec("RELEASE change_record_ensure");
    }
    throw;
  }
}

bool ChangeRecord::kept(int pair) {
  // unrecorded_ overrules the stored flag, which still says 1 until flush() writes the 0.
  if (!present_ || unrecorded_[static_cast<size_t>(pair)]) return false;
  SQLite::Statement q(db_, "SELECT [Kept] FROM [ChangeState] WHERE [Pair] = ?");
  q.bind(1, kSavedTables[static_cast<size_t>(pair)]);
  return q.executeStep() && q.getColumn(0).getInt() == 1;
}

int64_t ChangeRecord::changedRowCount(int pair) {
  SQLite::Statement q(db_, "SELECT COUNT(*) FROM [ChangedRows] WHERE [Pair] = ?");
  q.bind(1, kSavedTables[static_cast<size_t>(pair)]);
  q.executeStep();
  return q.getColumn(0).getInt64();
}

void ChangeRecord::setKept(int pair, bool kept) {
  const char* name = kSavedTables[static_cast<size_t>(pair)];
  SQLite::Statement del(db_, "DELETE FROM [ChangedRows] WHERE [Pair] = ?");
  del.bind(1, name);
  del.exec();
  SQLite::Statement q(db_, "INSERT OR REPLACE INTO [ChangeState] VALUES (?, ?)");
  q.bind(1, name);
  q.bind(2, kept ? 1 : 0);
  // Memory is cleared only after the statements have succeeded, so a failure here loses no
  // collected rowid.
  q.exec();
  // Rows the pair's copy has just replaced need no record of their own.
  collected_[static_cast<size_t>(pair)].clear();
  unrecorded_[static_cast<size_t>(pair)] = false;
}

void ChangeRecord::afterFullCopy(const std::string& target, const std::string& source) {
  const int pair = pairOf(target);
  if (!present_ || pair < 0) return;
  // Only a copy between the two halves of one pair makes them equal. After a copy from any other
  // source the list is emptied too, but Kept becomes 0.
  const bool partners = pairOf(source) == pair && isWorkingCopy(source) != isWorkingCopy(target);
  setKept(pair, partners);
}

void ChangeRecord::afterRowCopy(int pair) { setKept(pair, true); }

void ChangeRecord::forget() {
  if (!present_) return;
  for (int p = 0; p < kPairs; ++p) setKept(p, false);
}

// SQLite calls this in the middle of a statement and forbids using the connection to change data
// from here, so the rowid only goes into memory.
void ChangeRecord::onRowChange(void* self, int, const char* database, const char* table,
                               long long rowid) {
  auto* record = static_cast<ChangeRecord*>(self);
  if (!record->collecting_ || record->paused_ || std::strcmp(database, "main") != 0) return;
  const int pair = pairOf(table);
  if (pair < 0) return;
  // In autocommit mode the change commits on its own, before flush() can store its rowid in the
  // same transaction. The pair is therefore marked as not fully recorded.
  if (sqlite3_get_autocommit(record->db_.getHandle()) != 0) {
    record->unrecorded_[static_cast<size_t>(pair)] = true;
  }
  record->collected_[static_cast<size_t>(pair)].push_back(rowid);
}

bool ChangeRecord::pending() const {
  for (int p = 0; p < kPairs; ++p) {
    if (!collected_[static_cast<size_t>(p)].empty() || unrecorded_[static_cast<size_t>(p)]) {
      return true;
    }
  }
  return false;
}

void ChangeRecord::flush() {
  if (!present_ || !pending()) return;
  // A savepoint works inside an open transaction as well as outside one, and makes the rowids and
  // the flags land together.
  db_.exec("SAVEPOINT change_record");
  try {
    SQLite::Statement add(db_, "INSERT OR IGNORE INTO [ChangedRows] VALUES (?, ?)");
    // A run of rowids (the trades a load appended) goes in as one statement.
    SQLite::Statement addRun(
        db_,
        "WITH RECURSIVE r(i) AS (SELECT ?2 UNION ALL SELECT i + 1 FROM r "
        "WHERE i < ?3) INSERT OR IGNORE INTO [ChangedRows] SELECT ?1, i FROM r");
    for (int p = 0; p < kPairs; ++p) {
      auto& ids = collected_[static_cast<size_t>(p)];
      // Runs are found by steps of exactly 1, so the ids must be sorted and free of duplicates.
      std::sort(ids.begin(), ids.end());
      ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
      // With the ids 3, 4 and 10 to 19, the first two go in singly; for 10 the run length is 10,
      // so one addRun covers 10 to 19 and i moves past it.
      for (size_t i = 0; i < ids.size();) {
        size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[j - 1] + 1) ++j;
        SQLite::Statement& q = j - i >= 8 ? addRun : add;
        q.reset();
        q.bind(1, kSavedTables[static_cast<size_t>(p)]);
        q.bind(2, ids[i]);
        if (j - i >= 8) {
          q.bind(3, ids[j - 1]);
          i = j;
        } else {
          ++i;
        }
        q.exec();
      }
      if (unrecorded_[static_cast<size_t>(p)]) {
        SQLite::Statement q(db_, "UPDATE [ChangeState] SET [Kept] = 0 WHERE [Pair] = ?");
        q.bind(1, kSavedTables[static_cast<size_t>(p)]);
        q.exec();
      }
    }
    db_.exec("RELEASE change_record");
  } catch (...) {
    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE must follow. A failure
    // here is swallowed so that the first error is the one passed on.
    try {
      db_.exec("ROLLBACK TO change_record");
      db_.exec("RELEASE change_record");
    } catch (...) {
    }
    throw;
  }
  // Reached only after the release, so the ids of a failed flush stay in memory for the next one.
  for (auto& ids : collected_) ids.clear();
  unrecorded_.fill(false);
}

}  // namespace quillon
