#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Only the engine compiles statements: its headers name SQLiteCpp's types without including them.
namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite
#include "changerecord.h"
#include "heldstatement.h"

namespace quillon {

class BookLock;

// Where a database stands: moved by every row any statement of this connection inserts, updates or
// deletes (its triggers' and bulk copies' included), by every commit of another connection and by
// every change of the schema. Equal stamps mean that nothing was written in between.
struct ChangeStamp {
  int64_t changes = 0;
  int64_t dataVersion = 0;
  int64_t schemaVersion = 0;
  int64_t rollbacks = 0;  // the shown stamp's count of writes undone; 0 in the change stamp
  bool operator==(const ChangeStamp&) const = default;
};

// The program's one database file. Opening a path that holds no file yet creates it (owner-only,
// folders as needed) with every table and the seed rows; an existing file is opened as it is.
//
// Every connection gets the column-type rules of the stored format: a value written into a
// whole-number column is stored as the nearest whole number (halves to even; 16-bit columns
// refuse values outside -32768..32767, 32-bit ones outside their range), and a value written into a
// four-decimal column is stored rounded to four decimals (halves to even). Triggers made from the
// declared column types apply them to every insert and update, so no statement needs to.
class Database {
 public:
  static constexpr const char* kFileName = "QUILLON2007.db";

  // `installFolder` is what the seed rows name as the installation folder. `bookLock`, when
  // given, is made to hold the file before SQLite first opens it (a file made here, right after
  // it was made); when it cannot, nothing is opened and the lock's refusal is thrown.
  Database(const std::string& path, const std::string& installFolder, BookLock* bookLock = nullptr);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  SQLite::Database& sql() { return *db_; }
  const std::string& path() const { return path_; }
  // True when this object created the file.
  bool created() const { return created_; }

  void exec(const std::string& statement);
  std::vector<std::string> columnNames(const std::string& table);
  // Copies every row of `source` into `target`, matching the columns by name.
  void copyTable(const std::string& target, const std::string& source);
  // Empties `target`, then copies `source` into it by column names, every row keeping its rowid.
  void replaceTable(const std::string& target, const std::string& source);
  // replaceTable for whole-table copies between tables whose columns have the same types (a
  // working copy and its saved table): the values already are in their stored form, so the copy
  // skips the per-row column-type rules, which would change nothing. With differing types it is
  // replaceTable. Alone it runs as one savepoint; inside a unit of work it is part of that unit,
  // whose rollback undoes it.
  void replaceTableAsStored(const std::string& target, const std::string& source);
  // True while a unit of work (a transaction or savepoint) is open on the connection.
  bool inUnitOfWork();
  // Next unique savepoint name of this connection.
  std::string nextSavepointName();
  // A prepared statement kept for this connection, reset and with its bindings cleared: for
  // statements that run once per trade or per strike.
  SQLite::Statement& cached(const std::string& statement);
  // The same for a held statement, found by its number.
  SQLite::Statement& cached(const HeldStatement& statement);
  // Resets every statement of the connection whose write was cut short (a write that found the
  // database locked stays under way until reset, and while it is, no savepoint can open or commit
  // on the connection). Runs wherever a unit of work begins or ends.
  void resetUnfinishedWrites();
  // What the saved tables and their working copies changed since they last agreed.
  ChangeRecord& changes() { return *changes_; }
  // Turns the connection's triggers on or off (see TriggerSwitch).
  void setTriggers(bool on);
  bool triggersOn();
  ChangeStamp changeStamp();
  // Where the data stand for what a window shows of them: as the change stamp, but moved by every
  // row written (those the change stamp leaves out included) and by every write undone (a
  // rollback, also to a savepoint, or one SQLite made itself). Equal stamps mean the same data.
  ChangeStamp shownStamp();
  // Rows written that the change stamp leaves out (see StampNeutralWrites).
  void leaveOutOfStamp(int64_t rows) { neutralChanges_ += rows; }
  int64_t totalChanges();
  // The program ends now (a signal), from wherever it stands: an open unit of work is rolled back
  // and the file closed, whatever statements are still under way. The process must end right
  // after: nothing may use or destroy the connection any more.
  void closeAtOnce();

 private:
  // replaceTable, without the triggers named.
  void replaceTableWithout(const std::string& target, const std::string& source,
                           std::vector<std::string> skipped);

  void createSchema(const std::string& installFolder);

  std::string path_;
  std::unique_ptr<SQLite::Database> db_;
  std::map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
  std::vector<std::unique_ptr<SQLite::Statement>> held_;
  bool created_ = false;
  unsigned savepointCounter_ = 0;
  std::unique_ptr<ChangeRecord> changes_;
  int64_t neutralChanges_ = 0;
  int64_t rollbacks_ = 0;
};

// For its lifetime, the rows the connection writes leave its change stamp as it was: for writes
// that change nothing a trade-file load depends on (a sheet's prices, Greeks and totals), so that
// a price tick does not make the next timed load read its files again in full. Nothing that lets
// other handlers run may happen inside, or their writes would be left out too.
class StampNeutralWrites {
 public:
  explicit StampNeutralWrites(Database& db) : db_(db), before_(db.totalChanges()) {}
  StampNeutralWrites(const StampNeutralWrites&) = delete;
  StampNeutralWrites& operator=(const StampNeutralWrites&) = delete;
  ~StampNeutralWrites() { db_.leaveOutOfStamp(db_.totalChanges() - before_); }

 private:
  Database& db_;
  int64_t before_;
};

// A nested unit of work. Unless released, it rolls its writes back when it goes out of scope;
// savepoints nest, so one may open while another handler's is still open.
class Savepoint {
 public:
  explicit Savepoint(Database& db);
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  ~Savepoint();

  void release();
  void rollback();

 private:
  Database& db_;
  std::string name_;
  bool open_ = true;
};

// Whether the connection's triggers fire, set for the scope's lifetime; the setting it found comes
// back at its end, so scopes nest. Bulk work whose statements write every value in its column's
// stored form themselves (through jet_long, jet_integer and jet_currency, the functions the
// column-type triggers apply) may turn them off for speed; anything in it that lets other handlers
// run (a message box) turns them back on around that. A change of the setting makes every
// prepared statement of the connection prepare itself again at its next run. While they are off,
// the rows the connection writes into the saved tables and their working copies are recorded by
// the connection itself (see ChangeRecord), when the unit of work they belong to is released: such
// writes belong inside a unit of work.
class TriggerSwitch {
 public:
  TriggerSwitch(Database& db, bool on);
  TriggerSwitch(const TriggerSwitch&) = delete;
  TriggerSwitch& operator=(const TriggerSwitch&) = delete;
  ~TriggerSwitch();

 private:
  Database& db_;
  bool was_;
};

// A write of values in their stored form turns the triggers off only when it writes more rows than
// this: the switch makes every prepared statement of the connection prepare itself again, which
// costs about what the column-type checks of 400 rows cost (measured on a sheet's price tick).
constexpr size_t kRowsWorthTriggersOff = 256;

// True when a four-decimal (Currency) column takes x: a number of magnitude below 922337203685477.
bool currencyInRange(double x);

// "[name]": a bracketed table or column name for a statement.
std::string bracket(const std::string& name);

// The statements that build a new database, as shipped with the program.
extern const char* const kSchemaSql;

}  // namespace quillon
