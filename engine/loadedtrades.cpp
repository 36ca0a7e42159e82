#include "loadedtrades.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "heldstatement.h"
#include "numbers.h"
#include "rawstatement.h"

namespace quillon {
namespace {

// The size of the book is looked at first after this many questions, then each time their number
// has grown by a quarter.
constexpr uint64_t kFirstCount = 32;
// Its trades are read when there are at most this many per question still to come, as the part
// of the file read so far tells: reading one trade costs less than half of one question to the
// database, so the reading costs no more than the questions it spares.
constexpr uint64_t kTradesPerQuestionToCome = 2;

// More than the trades the book holds: the span of its rowids (two seeks, where a count would
// visit every row).
const HeldStatement kRowidSpan(
    "SELECT (SELECT MAX(rowid) FROM [TempTrack]) - (SELECT MIN(rowid) FROM [TempTrack]) + 1");
constexpr const char* kReadTrades =
    "SELECT [Sheet], [TradeNo], [TradeNum], [Timed], [Dated], [Traded], [Units] FROM [TempTrack]";
// A trade's key: the seven values the query compares, each in one form for all values it finds
// equal: whole numbers as 64 bits, the price as a double (-0 as 0), texts with their length.
void addWhole(std::string& key, int64_t v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void addNumber(std::string& key, double v) {
  if (v == 0) v = 0;
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void addText(std::string& key, std::string_view text) {
  const auto n = static_cast<uint32_t>(text.size());
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key.append(text);
}

// False when the query finds no row equal to these values: a price that is no number is bound as
// NULL.
bool keyOf(std::string& key, std::string_view Sheet, int64_t TradeNo, std::string_view TradeNum,
           std::string_view Timed, std::string_view Dated, double Traded, int64_t Units) {
  if (std::isnan(Traded)) return false;
  key.clear();
  addText(key, Sheet);
  addWhole(key, TradeNo);
  addWhole(key, Units);
  addNumber(key, Traded);
  addText(key, TradeNum);
  addText(key, Timed);
  addText(key, Dated);
  return true;
}

// A stored value of a whole-number column as a 32-bit number bound to it finds it equal: only a
// number of that value (a text or NULL equals no number).
std::optional<int64_t> storedWhole(sqlite3_stmt* q, int c) {
  const int type = sqlite3_column_type(q, c);
  if (type == SQLITE_INTEGER) return sqlite3_column_int64(q, c);
  if (type == SQLITE_FLOAT) {
    const double r = sqlite3_column_double(q, c);
    if (r == std::trunc(r) && r >= -2147483648.0 && r <= 2147483647.0) {
      return static_cast<int64_t>(r);
    }
  }
  return std::nullopt;
}

// A stored price as a double bound to it finds it equal: a whole number only when a double holds
// it exactly.
std::optional<double> storedNumber(sqlite3_stmt* q, int c) {
  const int type = sqlite3_column_type(q, c);
  if (type == SQLITE_FLOAT) return sqlite3_column_double(q, c);
  if (type == SQLITE_INTEGER) {
    const int64_t i = sqlite3_column_int64(q, c);
    const auto d = static_cast<double>(i);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == i) {
      return d;
    }
  }
  return std::nullopt;
}

// A stored text column's value as a text bound to it finds it equal: only a text of the same bytes.
std::optional<std::string_view> storedText(sqlite3_stmt* q, int c) {
  if (sqlite3_column_type(q, c) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q, c));
  return std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(q, c)));
}

// A quick hash of a key, eight bytes at a time.
uint64_t hashOf(std::string_view key) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
  size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, key.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  uint64_t w = 0;
  std::memcpy(&w, key.data() + i, key.size() - i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

}  // namespace

const char* const kLoadedTradeQuery =
    "SELECT 1 FROM [TempTrack] WHERE [Sheet] = ? AND [TradeNo] = ? AND [TradeNum] = ? AND "
    "[Timed] = ? AND [Dated] = ? AND [Traded] = ? AND [Units] = ? LIMIT 1";

bool AlreadyLoaded(Database& db, const std::string& sheet, const TradeRecord& r) {
  static const HeldStatement loaded(kLoadedTradeQuery);
  SQLite::Statement& q = db.cached(loaded);
  q.bind(1, sheet);
  q.bind(2, r.TradeNo);
  q.bind(3, r.TradeNo2);
  q.bind(4, r.Timed);
  q.bind(5, r.Dated);
  // The book holds the price as its column stores it.
  q.bind(6, roundEven(r.Price, 4));
  q.bind(7, r.QTY);
  const bool found = q.executeStep();
  q.reset();
  return found;
}

bool LoadedTrades::inTransaction() { return db_.inUnitOfWork(); }

void LoadedTrades::forget() {
  asked_ = 0;
  countAt_ = 0;
  held_ = false;
  keys_.clear();
  entries_.clear();
  slots_.clear();
}

bool LoadedTrades::contains(const std::string& sheet, const TradeRecord& r) {
  // Outside a transaction another connection may write between two questions.
  if (!holds_ || !inTransaction()) {
    forget();
    return AlreadyLoaded(db_, sheet, r);
  }
  if (!held_) {
    if (countAt_ == 0) countAt_ = kFirstCount;
    if (++asked_ >= countAt_) readBook();
    if (!held_) return AlreadyLoaded(db_, sheet, r);
  }
  // The price as the book stores it, as AlreadyLoaded binds it.
  return keyOf(probe_, sheet, r.TradeNo, r.TradeNo2, r.Timed, r.Dated, roundEven(r.Price, 4),
               r.QTY) &&
         find(probe_);
}

void LoadedTrades::readBook() {
  // The questions to come, if the rest of the file asks as often as its part read so far.
  const double toCome = read_ > 0 && size_ > read_
                            ? static_cast<double>(asked_) * static_cast<double>(size_ - read_) /
                                  static_cast<double>(read_)
                            : 0.0;
  const double most = static_cast<double>(kTradesPerQuestionToCome) * toCome;
  SQLite::Statement& span = db_.cached(kRowidSpan);
  span.executeStep();
  // No rows: no span.
  const SQLite::Column spanned = span.getColumn(0);
  const int64_t n = spanned.isNull() ? 0 : spanned.getInt64();
  span.reset();
  if (n < 0 || static_cast<double>(n) > most) {
    countAt_ = asked_ + asked_ / 4;
    return;
  }
  RawStatement q(db_, kReadTrades);
  sqlite3_stmt* raw = q.get();
  size_t slots = 64;
  while (slots < 4 * static_cast<size_t>(n)) slots *= 2;
  slots_.assign(slots, 0);
  entries_.reserve(static_cast<size_t>(n));
  keys_.reserve(static_cast<size_t>(n) * 64);
  std::string key;
  try {
    while (q.step()) {
      const auto Sheet = storedText(raw, 0);
      const auto TradeNo = storedWhole(raw, 1);
      const auto TradeNum = storedText(raw, 2);
      const auto Timed = storedText(raw, 3);
      const auto Dated = storedText(raw, 4);
      const auto Traded = storedNumber(raw, 5);
      const auto Units = storedWhole(raw, 6);
      // A row with a value no record's can equal is never found.
      if (!Sheet || !TradeNo || !TradeNum || !Timed || !Dated || !Traded || !Units) continue;
      if (keyOf(key, *Sheet, *TradeNo, *TradeNum, *Timed, *Dated, *Traded, *Units)) insert(key);
    }
  } catch (...) {
    forget();
    throw;
  }
  held_ = true;
}

void LoadedTrades::insert(std::string_view key) {
  if (2 * (entries_.size() + 1) > slots_.size()) grow();
  const uint64_t hash = hashOf(key);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t at = slots_[i];
    if (at == 0) {
      entries_.push_back({hash, keys_.size(), key.size()});
      keys_.append(key);
      slots_[i] = static_cast<uint32_t>(entries_.size());
      return;
    }
    const Entry& e = entries_[at - 1];
    if (e.hash == hash && std::string_view(keys_).substr(e.offset, e.length) == key) return;
  }
}

bool LoadedTrades::find(std::string_view key) const {
  if (slots_.empty()) return false;
  const uint64_t hash = hashOf(key);
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t at = slots_[i];
    if (at == 0) return false;
    const Entry& e = entries_[at - 1];
    if (e.hash == hash && std::string_view(keys_).substr(e.offset, e.length) == key) return true;
  }
}

void LoadedTrades::grow() {
  std::vector<uint32_t> slots(std::max<size_t>(64, 2 * slots_.size()), 0);
  const size_t mask = slots.size() - 1;
  for (size_t n = 0; n < entries_.size(); ++n) {
    size_t i = entries_[n].hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = static_cast<uint32_t>(n + 1);
  }
  slots_ = std::move(slots);
}

void LoadedTrades::appended(const std::string& sheet, int32_t TradeNo, const std::string& TradeNum,
                            const std::string& Timed, const std::string& Dated, double Traded,
                            int32_t Units) {
  if (!held_) return;
  if (!inTransaction()) {
    forget();
    return;
  }
  std::string key;
  if (keyOf(key, sheet, TradeNo, TradeNum, Timed, Dated, Traded, Units)) insert(key);
}

}  // namespace quillon
