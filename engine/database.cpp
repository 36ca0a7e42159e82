#include "database.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

#include "booklock.h"
#include "numbers.h"
#include "packedrows.h"
#include "quillonerror.h"

namespace quillon {
namespace {

// Reads an SQL value as a number the way the stored format converts: numbers as they are, numeric
// text as its number; anything else is a type mismatch. Returns false for NULL.
bool numericArg(sqlite3_context* ctx, sqlite3_value* v, double& out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      out = sqlite3_value_double(v);
      return true;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
      if (auto n = readNumber(text ? text : "")) {
        out = *n;
        return true;
      }
      break;
    }
    default:
      break;
  }
  sqlite3_result_error(ctx, "Type mismatch", -1);
  return false;
}

void wholeResult(sqlite3_context* ctx, sqlite3_value* arg, double low, double high) {
  double x = 0;
  if (!numericArg(ctx, arg, x)) return;
  const double r = roundEven(x, 0);
  if (!(r >= low && r <= high)) {
    sqlite3_result_error(ctx, "Overflow", -1);
    return;
  }
  sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
}

void longFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  wholeResult(ctx, argv[0], -2147483648.0, 2147483647.0);
}

void integerFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  wholeResult(ctx, argv[0], -32768.0, 32767.0);
}

void currencyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double x = 0;
  if (!numericArg(ctx, argv[0], x)) return;
  if (!currencyInRange(x)) {
    sqlite3_result_error(ctx, "Overflow", -1);
    return;
  }
  sqlite3_result_double(ctx, roundEven(x, 4));
}

void homeFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  const auto* home = static_cast<const std::string*>(sqlite3_user_data(ctx));
  sqlite3_result_text(ctx, home->c_str(), static_cast<int>(home->size()), SQLITE_TRANSIENT);
}

void registerColumnFunctions(SQLite::Database& db) {
  constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function_v2(db.getHandle(), "jet_long", 1, flags, nullptr, &longFunction, nullptr,
                             nullptr, nullptr);
  sqlite3_create_function_v2(db.getHandle(), "jet_integer", 1, flags, nullptr, &integerFunction,
                             nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db.getHandle(), "jet_currency", 1, flags, nullptr, &currencyFunction,
                             nullptr, nullptr, nullptr);
  RegisterPackedRows(db.getHandle());
}

const char* normaliser(const std::string& declaredType) {
  if (declaredType == "INTEGER") return "jet_long";
  if (declaredType == "SMALLINT") return "jet_integer";
  if (declaredType == "CURRENCY") return "jet_currency";
  return nullptr;
}

// A test, in SQL operators only, that the value of `col` is in its column's stored form already.
// Function calls in a trigger's condition cost several microseconds a row; casts and arithmetic
// do not, so the normalising functions run only for the rows that need them.
std::string inStoredForm(const std::string& col, const std::string& declaredType) {
  std::string form;
  if (declaredType == "CURRENCY") {
    // Equal to its nearest multiple of 0.0001: what the four-decimal rounding keeps unchanged.
    form = col + " = CAST(" + col + " * 10000 + CASE WHEN " + col + " < 0 THEN -0.5 ELSE 0.5 END" +
           " AS INTEGER) / 10000.0";
  } else {
    const char* range = declaredType == "SMALLINT" ? " BETWEEN -32768 AND 32767"
                                                   : " BETWEEN -2147483648 AND 2147483647";
    form = "(" + col + " = CAST(" + col + " AS INTEGER) AND " + col + range + ")";
  }
  return "(" + col + " IS NULL OR " + form + ")";
}

void createNormalisingTriggers(SQLite::Database& db) {
  std::vector<std::string> tables;
  {
    SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
  }
  for (const auto& table : tables) {
    std::string when;
    std::string set;
    std::vector<std::string> perColumn;
    SQLite::Statement info(db, "SELECT name, type FROM pragma_table_info(?)");
    info.bind(1, table);
    while (info.executeStep()) {
      const std::string type = info.getColumn(1).getString();
      const char* fn = normaliser(type);
      if (!fn) continue;
      const std::string col = bracket(info.getColumn(0).getString());
      const std::string form = inStoredForm("NEW." + col, type);
      when += (when.empty() ? "" : " AND ") + form;
      set += (set.empty() ? "" : ", ") + (col + " = " + fn + "(" + col + ")");
      // An update rewrites only the column it set, and only when that value needs it.
      perColumn.push_back(
          "CREATE TRIGGER " + bracket(table + "_" + info.getColumn(0).getString() + "_column") +
          " AFTER UPDATE OF " + col + " ON " + bracket(table) + " FOR EACH ROW WHEN NOT " + form +
          " BEGIN UPDATE " + bracket(table) + " SET " + col + " = " + fn + "(" + col +
          ") WHERE rowid = NEW.rowid; END;");
    }
    if (set.empty()) continue;
    db.exec("CREATE TRIGGER " + bracket(table + "_INSERT_columns") + " AFTER INSERT ON " +
            bracket(table) + " FOR EACH ROW WHEN NOT (" + when + ") BEGIN UPDATE " +
            bracket(table) + " SET " + set + " WHERE rowid = NEW.rowid; END;");
    for (const auto& trigger : perColumn) db.exec(trigger);
  }
}

// Creates `folder` and its missing parents owner-only (0700): the folders hold the user's book.
// Folders that exist already keep their permissions.
void createPrivateFolders(const std::filesystem::path& folder, std::error_code& ec) {
  namespace fs = std::filesystem;
  ec.clear();
  fs::path p;
  for (const auto& part : folder) {
    p /= part;
    if (::mkdir(p.c_str(), 0700) == 0 || errno == EEXIST) continue;
    if (!fs::is_directory(p, ec)) {
      if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
      return;
    }
  }
  if (!fs::is_directory(folder, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
}

// SQLite gives the -wal and -shm files the main file's mode, whatever it is; they hold the same
// data, so they are made the owner's alone. A connection opens both while it is being tuned. They
// are changed by name, never opened here: closing a descriptor of a file drops every lock this
// process holds on it, SQLite's own included. A link in their place is left alone.
void makeCompanionsPrivate(const std::string& path) {
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string companion = path + suffix;
    struct stat st {};
    if (::lstat(companion.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0) {
      ::chmod(companion.c_str(), 0600);
    }
  }
}

void tuneConnection(SQLite::Database& db) {
  db.exec("PRAGMA journal_mode = WAL");
  db.exec("PRAGMA synchronous = NORMAL");
  // Statement journals of the normalising triggers stay in memory rather than in temporary files.
  db.exec("PRAGMA temp_store = MEMORY");
  db.exec("PRAGMA foreign_keys = OFF");
  db.setBusyTimeout(2000);
}

}  // namespace

std::string bracket(const std::string& name) { return "[" + name + "]"; }

bool currencyInRange(double x) { return std::fabs(x) < 922337203685477.0; }

namespace {

// ROLLBACK, also ROLLBACK TO a savepoint (which SQLite's rollback hook does not report).
bool isRollback(const std::string& statement) {
  constexpr char kWord[] = "ROLLBACK";
  if (statement.size() < sizeof kWord - 1) return false;
  for (size_t i = 0; i + 1 < sizeof kWord; ++i) {
    if ((statement[i] & ~0x20) != kWord[i]) return false;
  }
  return true;
}

}  // namespace

void Database::exec(const std::string& statement) {
  if (isRollback(statement)) ++rollbacks_;
  db_->exec(statement);
}

Database::Database(const std::string& path, const std::string& installFolder, BookLock* bookLock)
    : path_(path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
      createPrivateFolders(parent, ec);
      if (ec) {
        throw QuillonError(errnum::PathNotFound, "QUILLON2007",
                           "Path not found: " + parent.string() + " (" + ec.message() + ")");
      }
    }
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
      throw QuillonError(errnum::PathNotFound, "QUILLON2007", "Cannot create " + path);
    }
    ::close(fd);
    created_ = true;
  }
  if (bookLock && !bookLock->tryLock()) {
    // A file made here goes again, unless another copy holds it already: it is that copy's book.
    if (created_ && !bookLock->error().empty()) fs::remove(path, ec);
    throw QuillonError(errnum::Database, "QUILLON2007", bookLock->refusal());
  }
  try {
    // The connection is used by one thread only: it takes no lock of its own for each call.
    db_ = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    registerColumnFunctions(*db_);
    if (created_) createSchema(installFolder);
    tuneConnection(*db_);
    // A new file got its record with its schema.
    if (!changes_) changes_ = std::make_unique<ChangeRecord>(*db_);
    sqlite3_rollback_hook(
        db_->getHandle(), [](void* self) { ++static_cast<Database*>(self)->rollbacks_; }, this);
    makeCompanionsPrivate(path_);
  } catch (...) {
    changes_.reset();
    db_.reset();
    if (created_) {
      // A half-made file would be taken for a finished one at the next start.
      fs::remove(path, ec);
      fs::remove(path + "-journal", ec);
    }
    throw;
  }
}

Database::~Database() {
  try {
    if (changes_) changes_->flush();
  } catch (...) {
  }
  if (db_) sqlite3_rollback_hook(db_->getHandle(), nullptr, nullptr);
}

void Database::closeAtOnce() {
  if (!db_) return;
  sqlite3* connection = db_->getHandle();
  // Whatever unit of work is open, every savepoint of it included, ends without its writes.
  if (sqlite3_get_autocommit(connection) == 0) {
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // Rows collected for the record are recorded (a rowid too many only costs a row's copy).
  try {
    if (changes_) changes_->flush();
  } catch (...) {
  }
  statements_.clear();
  held_.clear();
  // Statements of the callers still under way are never finished: the process ends.
  while (sqlite3_stmt* statement = sqlite3_next_stmt(connection, nullptr)) {
    sqlite3_finalize(statement);
  }
  sqlite3_close(connection);
  // The connection is closed: its owner must not close it again.
  [[maybe_unused]] SQLite::Database* closed = db_.release();
}

void Database::createSchema(const std::string& installFolder) {
  const std::string home = installFolder;
  sqlite3_create_function_v2(db_->getHandle(), "quillon_home", 0, SQLITE_UTF8,
                             const_cast<std::string*>(&home), &homeFunction, nullptr, nullptr,
                             nullptr);
  db_->exec("BEGIN");
  try {
    db_->exec(kSchemaSql);
    createNormalisingTriggers(*db_);
    // The change record, its mark holding the schema cookie that this unit of work leaves.
    changes_ = std::make_unique<ChangeRecord>(*db_);
    db_->exec("COMMIT");
  } catch (...) {
    changes_.reset();
    db_->exec("ROLLBACK");
    throw;
  }
  sqlite3_create_function_v2(db_->getHandle(), "quillon_home", 0, SQLITE_UTF8, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
  // The seed rows name these folders; ChangePath would replace a missing one by the root.
  std::error_code ec;
  for (const char* sub : {"/Trades/NSED", "/Trades/NSEE", "/Trades/BSED", "/Trades/BSEE"}) {
    createPrivateFolders(installFolder + sub, ec);
  }
}

std::vector<std::string> Database::columnNames(const std::string& table) {
  std::vector<std::string> names;
  SQLite::Statement info(*db_, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
  info.bind(1, table);
  while (info.executeStep()) names.push_back(info.getColumn(0).getString());
  if (names.empty()) {
    throw QuillonError(errnum::Database, "SQLite", "no such table: " + table);
  }
  return names;
}

void Database::copyTable(const std::string& target, const std::string& source) {
  std::string list;
  for (const auto& c : columnNames(target)) list += (list.empty() ? "" : ", ") + bracket(c);
  db_->exec("INSERT INTO " + bracket(target) + " (" + list + ") SELECT " + list + " FROM " +
            bracket(source));
}

void Database::replaceTable(const std::string& target, const std::string& source) {
  replaceTableWithout(target, source, {});
}

void Database::replaceTableWithout(const std::string& target, const std::string& source,
                                   std::vector<std::string> skipped) {
  // The copy itself is recorded once, as a whole, not row by row.
  for (auto& name : ChangeRecord::triggerNames(target)) skipped.push_back(std::move(name));
  std::vector<std::string> dropped;
  for (const auto& name : skipped) {
    SQLite::Statement q(*db_, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?");
    q.bind(1, name);
    if (q.executeStep()) dropped.push_back(name);
  }
  std::vector<std::string> sqls;
  for (const auto& name : dropped) {
    SQLite::Statement q(*db_, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?");
    q.bind(1, name);
    q.executeStep();
    sqls.push_back(q.getColumn(0).getString());
  }
  // Inside a unit of work the copy is part of it: a savepoint of its own would keep a second copy
  // of every page the copy empties or reuses, in memory. Alone it is a unit of its own.
  std::optional<Savepoint> work;
  if (!inUnitOfWork()) work.emplace(*this);
  for (const auto& name : dropped) exec("DROP TRIGGER " + bracket(name));
  changes_->setPaused(true);
  try {
    std::string list;
    for (const auto& c : columnNames(target)) list += (list.empty() ? "" : ", ") + bracket(c);
    // The emptied target takes the source's rowids, which cannot clash: without a unique index
    // of its own no row can be refused, and OR IGNORE spares the statement the journal it would
    // keep, in memory, of every page it writes, in case a rowid clashed.
    // Source rowids 1 to n (the usual case) come out the same when the target numbers its rows
    // itself, which spares the copy a lookup of each rowid.
    bool unique = false;
    bool dense = false;
    {
      SQLite::Statement q(*db_, "SELECT 1 FROM pragma_index_list(?) WHERE [unique] = 1");
      q.bind(1, target);
      unique = q.executeStep();
      SQLite::Statement n(*db_, "SELECT COUNT(*), MIN(rowid), MAX(rowid) FROM " + bracket(source));
      n.executeStep();
      dense = n.getColumn(0).getInt64() == 0 ||
              (n.getColumn(1).getInt64() == 1 &&
               n.getColumn(2).getInt64() == n.getColumn(0).getInt64());
    }
    db_->exec("DELETE FROM " + bracket(target));
    if (dense) {
      db_->exec("INSERT INTO " + bracket(target) + " (" + list + ") SELECT " + list + " FROM " +
                bracket(source) + " ORDER BY rowid");
    } else {
      db_->exec(std::string(unique ? "INSERT" : "INSERT OR IGNORE") + " INTO " + bracket(target) +
                " (rowid, " + list + ") SELECT rowid, " + list + " FROM " + bracket(source) +
                " ORDER BY rowid");
    }
  } catch (...) {
    changes_->setPaused(false);
    throw;
  }
  changes_->setPaused(false);
  for (const auto& sql : sqls) exec(sql);
  // The triggers made again moved the schema cookie: the record's mark follows in this unit.
  if (!dropped.empty()) changes_->takeSchemaCookie();
  changes_->afterFullCopy(target, source);
  if (work) work->release();
}

void Database::replaceTableAsStored(const std::string& target, const std::string& source) {
  auto typesOf = [this](const std::string& table) {
    std::map<std::string, std::string> types;
    SQLite::Statement info(*db_, "SELECT name, type FROM pragma_table_info(?)");
    info.bind(1, table);
    while (info.executeStep()) types[info.getColumn(0).getString()] = info.getColumn(1).getString();
    return types;
  };
  const auto targetTypes = typesOf(target);
  const auto sourceTypes = typesOf(source);
  bool sameTypes = !targetTypes.empty();
  for (const auto& [column, type] : targetTypes) {
    if (!normaliser(type)) continue;
    const auto it = sourceTypes.find(column);
    sameTypes = sameTypes && it != sourceTypes.end() && it->second == type;
  }
  std::vector<std::string> skipped;
  if (sameTypes) skipped.push_back(target + "_INSERT_columns");
  replaceTableWithout(target, source, std::move(skipped));
}

namespace {

// SAVEPOINT, RELEASE, ROLLBACK, BEGIN, COMMIT or END: a statement that begins or ends a unit of
// work.
bool isTransactionControl(const std::string& statement) {
  for (const char* word : {"SAVEPOINT", "RELEASE", "ROLLBACK", "BEGIN", "COMMIT", "END"}) {
    const size_t n = std::char_traits<char>::length(word);
    if (statement.size() < n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) {
      same = (statement[i] & ~0x20) == word[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

void Database::resetUnfinishedWrites() {
  sqlite3* connection = db_->getHandle();
  for (sqlite3_stmt* s = sqlite3_next_stmt(connection, nullptr); s != nullptr;
       s = sqlite3_next_stmt(connection, s)) {
    if (sqlite3_stmt_busy(s) && !sqlite3_stmt_readonly(s)) sqlite3_reset(s);
  }
}

SQLite::Statement& Database::cached(const std::string& statement) {
  if (isTransactionControl(statement)) {
    resetUnfinishedWrites();
    if (isRollback(statement)) ++rollbacks_;
  }
  auto& slot = statements_[statement];
  if (!slot) {
    slot = std::make_unique<SQLite::Statement>(*db_, statement);
  } else {
    // tryReset: a statement whose last run failed reports that failure again on reset, which
    // would make it unusable for good.
    slot->tryReset();
    slot->clearBindings();
  }
  return *slot;
}

SQLite::Statement& Database::cached(const HeldStatement& statement) {
  if (statement.id() >= held_.size()) held_.resize(statement.id() + 1);
  auto& slot = held_[statement.id()];
  if (isTransactionControl(statement.text())) {
    resetUnfinishedWrites();
    if (isRollback(statement.text())) ++rollbacks_;
  }
  if (!slot) {
    slot = std::make_unique<SQLite::Statement>(*db_, statement.text());
  } else {
    slot->tryReset();
    slot->clearBindings();
  }
  return *slot;
}

int64_t Database::totalChanges() { return sqlite3_total_changes64(db_->getHandle()); }

ChangeStamp Database::changeStamp() {
  ChangeStamp s;
  s.changes = totalChanges() - neutralChanges_;
  SQLite::Statement& data = cached("PRAGMA data_version");
  if (data.executeStep()) s.dataVersion = data.getColumn(0).getInt64();
  data.reset();
  SQLite::Statement& schema = cached("PRAGMA schema_version");
  if (schema.executeStep()) s.schemaVersion = schema.getColumn(0).getInt64();
  schema.reset();
  return s;
}

ChangeStamp Database::shownStamp() {
  ChangeStamp s = changeStamp();
  s.changes = totalChanges();
  s.rollbacks = rollbacks_;
  return s;
}

std::string Database::nextSavepointName() { return "q" + std::to_string(++savepointCounter_); }

bool Database::inUnitOfWork() { return sqlite3_get_autocommit(db_->getHandle()) == 0; }

Savepoint::Savepoint(Database& db) : db_(db), name_(db.nextSavepointName()) {
  db_.resetUnfinishedWrites();
  db_.exec("SAVEPOINT " + name_);
}

Savepoint::~Savepoint() {
  if (!open_) return;
  try {
    rollback();
  } catch (...) {
  }
}

void Savepoint::release() {
  if (!open_) return;
  db_.resetUnfinishedWrites();
  // What the connection wrote without its triggers is recorded in the unit it belongs to.
  db_.changes().flush();
  db_.exec("RELEASE " + name_);
  open_ = false;
}

void Savepoint::rollback() {
  if (!open_) return;
  open_ = false;
  db_.resetUnfinishedWrites();
  db_.exec("ROLLBACK TO " + name_);
  db_.exec("RELEASE " + name_);
}

namespace {

bool connectionTriggersOn(sqlite3* connection) {
  int on = 1;
  sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &on);
  return on != 0;
}

void setConnectionTriggers(sqlite3* connection, bool on) {
  int now = 0;
  sqlite3_db_config(connection, SQLITE_DBCONFIG_ENABLE_TRIGGER, on ? 1 : 0, &now);
}

}  // namespace

bool Database::triggersOn() { return connectionTriggersOn(db_->getHandle()); }

void Database::setTriggers(bool on) {
  if (on == triggersOn()) return;
  if (on) {
    try {
      changes_->flush();
    } catch (...) {
      // Kept for the release of the unit of work, which fails in turn if it still cannot.
    }
  }
  setConnectionTriggers(db_->getHandle(), on);
  changes_->setCollecting(!on);
}

TriggerSwitch::TriggerSwitch(Database& db, bool on) : db_(db), was_(db.triggersOn()) {
  db_.setTriggers(on);
}

TriggerSwitch::~TriggerSwitch() { db_.setTriggers(was_); }

}  // namespace quillon
