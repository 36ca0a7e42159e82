/*
 * Implements an SQLite table-valued function that reads rows out of one blob. PackedRows::add
 * writes each row as a 64-bit id followed by width doubles in the machine's own byte order, and
 * filter, cell and column read that same layout back. SQLite drives the callbacks: bestIndex asks
 * for the two arguments, filter copies the blob into the cursor, then eof, column and next walk
 * the rows. RegisterPackedRows must have run on a connection before a statement there can use
 * packed_rows.
 */
#include "packedrows.h"

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace quillon {

namespace {

constexpr int kMaxWidth = 12;
// Columns: id, v1 .. v12, then the two arguments.
constexpr int kDataColumn = 1 + kMaxWidth;
// These numbers must follow the column order declared in connect: id is 0, v1 to v12 are 1 to 12,
// data is 13 and width is 14.
constexpr int kWidthColumn = kDataColumn + 1;

struct Table {
  sqlite3_vtab base{};
};

// base has to stay the first member: SQLite keeps a pointer to it, and the callbacks cast that
// pointer back to Cursor. Table follows the same rule.
struct Cursor {
  sqlite3_vtab_cursor base{};
  std::string data;
  int width = 0;
  size_t rows = 0;
  size_t row = 0;

  const char* cell(int column) const {
    // With width 2 a row takes 24 bytes, so column 2 of row 1 starts at (1 * 3 + 2) * 8 = 40.
    return data.data() + (row * static_cast<size_t>(width + 1) + static_cast<size_t>(column)) * 8;
  }
};

int connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
  std::string schema = "CREATE TABLE x(id INTEGER";
  for (int i = 1; i <= kMaxWidth; ++i) schema += ", v" + std::to_string(i) + " REAL";
  schema += ", data HIDDEN, width HIDDEN)";
  const int rc = sqlite3_declare_vtab(db, schema.c_str());
  if (rc != SQLITE_OK) return rc;
  auto* t = new Table;
  *out = &t->base;
  return SQLITE_OK;
}

int disconnect(sqlite3_vtab* v) {
  delete reinterpret_cast<Table*>(v);
  return SQLITE_OK;
}

// Both arguments must be given as equalities; they go to the filter as its two values.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  int data = -1;
  int width = -1;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    if (c.iColumn == kDataColumn) {
      // An unusable argument rejects only this plan; SQLite can still try another join order in
      // which the value is known.
      if (!c.usable) return SQLITE_CONSTRAINT;
      data = i;
    } else if (c.iColumn == kWidthColumn) {
      if (!c.usable) return SQLITE_CONSTRAINT;
      width = i;
    }
  }
  if (data < 0 || width < 0) return SQLITE_CONSTRAINT;
  // argvIndex counts from 1, so filter finds the data in argv[0] and the width in argv[1]. omit
  // stops SQLite from testing the equalities again; column returns NULL for both hidden columns,
  // so such a test would drop every row.
  info->aConstraintUsage[data].argvIndex = 1;
  info->aConstraintUsage[data].omit = 1;
  info->aConstraintUsage[width].argvIndex = 2;
  info->aConstraintUsage[width].omit = 1;
  info->estimatedCost = 10;
  info->estimatedRows = 100;
  return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  auto* c = new Cursor;
  *out = &c->base;
  return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cur) {
  delete reinterpret_cast<Cursor*>(cur);
  return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
  auto* c = reinterpret_cast<Cursor*>(cur);
  // A join can run filter repeatedly on one cursor, so the old rows go first; after a failure the
  // cursor is left empty.
  c->row = 0;
  c->rows = 0;
  c->data.clear();
  if (argc != 2) return SQLITE_ERROR;
  const sqlite3_int64 width = sqlite3_value_int64(argv[1]);
  const int bytes = sqlite3_value_bytes(argv[0]);
  const auto* blob = static_cast<const char*>(sqlite3_value_blob(argv[0]));
  const size_t rowBytes = static_cast<size_t>(width + 1) * 8;
  // The width tests must come before the remainder: a width of -1 makes rowBytes 0. With width 2,
  // 48 bytes are two rows, while 50 bytes are refused.
  if (width < 0 || width > kMaxWidth || (bytes > 0 && blob == nullptr) ||
      static_cast<size_t>(bytes) % rowBytes != 0) {
    // SQLite frees zErrMsg itself, so the text must come from its own allocator, and an earlier
    // message is released first.
    sqlite3_free(cur->pVtab->zErrMsg);
    cur->pVtab->zErrMsg = sqlite3_mprintf("packed_rows: the rows do not match their width");
    return SQLITE_ERROR;
  }
  c->width = static_cast<int>(width);
  c->rows = static_cast<size_t>(bytes) / rowBytes;
  // The argument's memory is only valid during this call, hence the copy.
  if (bytes > 0) c->data.assign(blob, static_cast<size_t>(bytes));
  return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* cur) {
  ++reinterpret_cast<Cursor*>(cur)->row;
  return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* cur) {
  const auto* c = reinterpret_cast<Cursor*>(cur);
  return c->row >= c->rows ? 1 : 0;
}

int column(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  const auto* c = reinterpret_cast<Cursor*>(cur);
  if (i == 0) {
    int64_t id = 0;
    std::memcpy(&id, c->cell(0), 8);
    sqlite3_result_int64(ctx, id);
  } else if (i <= c->width) {
    double v = 0;
    std::memcpy(&v, c->cell(i), 8);
    sqlite3_result_double(ctx, v);
  } else {
    sqlite3_result_null(ctx);
  }
  return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
  *out = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(cur)->row);
  return SQLITE_OK;
}

sqlite3_module makeModule() {
  sqlite3_module m{};
  // xCreate stays null, which makes the table usable by name without CREATE VIRTUAL TABLE.
  m.iVersion = 0;
  m.xConnect = connect;
  m.xBestIndex = bestIndex;
  m.xDisconnect = disconnect;
  m.xOpen = open;
  m.xClose = close;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  return m;
}

// SQLite keeps the pointer to this structure, so it must outlive the connections that registered
// it.
const sqlite3_module kModule = makeModule();

}  // namespace

void PackedRows::add(int64_t id, std::initializer_list<double> values) {
  if (static_cast<int>(values.size()) != width_) {
    throw std::logic_error("PackedRows: a row of another width");
  }
  const size_t at = bytes_.size();
  bytes_.resize(at + (values.size() + 1) * 8);
  std::memcpy(bytes_.data() + at, &id, 8);
  size_t offset = at + 8;
  for (double v : values) {
    std::memcpy(bytes_.data() + offset, &v, 8);
    offset += 8;
  }
  ++rows_;
}

void RegisterPackedRows(sqlite3* db) {
  sqlite3_create_module_v2(db, "packed_rows", &kModule, nullptr, nullptr);
}

}  // namespace quillon
