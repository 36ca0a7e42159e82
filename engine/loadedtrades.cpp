#include "loadedtrades.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <string_view>

#include "heldstatement.h"
#include "numbers.h"
#include "tradeloader.h"

namespace quillon {
namespace {

// A sheet's trades are counted first after this many questions, then each time their number has
// doubled.
constexpr uint64_t kFirstCount = 32;
// They are read when there are at most this many per question asked so far: reading one costs a
// fraction of one question to the database, so the reading costs at most what the questions did.
constexpr uint64_t kTradesPerQuestion = 8;

const HeldStatement kCountTrades(
    "SELECT COUNT(*) FROM (SELECT 1 FROM [TempTrack] WHERE [Sheet] = ? LIMIT ?)");
const HeldStatement kReadTrades(
    "SELECT [TradeNo], [TradeNum], [Timed], [Dated], [Traded], [Units] FROM [TempTrack] WHERE "
    "[Sheet] = ?");

// A trade's key: the six values the query compares, each in one form for all values it finds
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
bool keyOf(std::string& key, int64_t TradeNo, std::string_view TradeNum, std::string_view Timed,
           std::string_view Dated, double Traded, int64_t Units) {
  if (std::isnan(Traded)) return false;
  key.clear();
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
std::optional<int64_t> storedWhole(const SQLite::Column& c) {
  if (c.isInteger()) return c.getInt64();
  if (c.isFloat()) {
    const double r = c.getDouble();
    if (r == std::trunc(r) && r >= -2147483648.0 && r <= 2147483647.0) {
      return static_cast<int64_t>(r);
    }
  }
  return std::nullopt;
}

// A stored price as a double bound to it finds it equal: a whole number only when a double holds
// it exactly.
std::optional<double> storedNumber(const SQLite::Column& c) {
  if (c.isFloat()) return c.getDouble();
  if (c.isInteger()) {
    const int64_t i = c.getInt64();
    const auto d = static_cast<double>(i);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == i) {
      return d;
    }
  }
  return std::nullopt;
}

// A stored text column's value as a text bound to it finds it equal: only a text of the same bytes.
std::optional<std::string_view> storedText(const SQLite::Column& c) {
  if (!c.isText()) return std::nullopt;
  const char* text = c.getText();
  return std::string_view(text, static_cast<size_t>(c.getBytes()));
}

}  // namespace

bool LoadedTrades::inTransaction() { return sqlite3_get_autocommit(db_.sql().getHandle()) == 0; }

bool LoadedTrades::contains(const std::string& name, const TradeRecord& r) {
  // Outside a transaction another connection may write between two questions.
  if (!inTransaction()) {
    forget();
    return AlreadyLoaded(db_, name, r);
  }
  auto [it, fresh] = sheets_.try_emplace(name);
  Sheet& sheet = it->second;
  if (fresh) sheet.countAt = kFirstCount;
  if (!sheet.held && ++sheet.asked >= sheet.countAt) read(name, sheet);
  if (!sheet.held) return AlreadyLoaded(db_, name, r);
  // The price as the book stores it, as AlreadyLoaded binds it.
  if (!keyOf(probe_, r.TradeNo, r.TradeNo2, r.Timed, r.Dated, roundEven(r.Price, 4), r.QTY)) {
    return false;
  }
  return sheet.trades.count(probe_) != 0;
}

void LoadedTrades::read(const std::string& name, Sheet& sheet) {
  const uint64_t most = kTradesPerQuestion * sheet.asked;
  SQLite::Statement& count = db_.cached(kCountTrades);
  count.bind(1, name);
  count.bind(2, static_cast<int64_t>(most + 1));
  count.executeStep();
  const auto n = static_cast<uint64_t>(count.getColumn(0).getInt64());
  count.reset();
  if (n > most) {
    sheet.countAt = 2 * sheet.asked;
    return;
  }
  SQLite::Statement& q = db_.cached(kReadTrades);
  q.bind(1, name);
  std::string key;
  while (q.executeStep()) {
    const auto TradeNo = storedWhole(q.getColumn(0));
    const auto TradeNum = storedText(q.getColumn(1));
    const auto Timed = storedText(q.getColumn(2));
    const auto Dated = storedText(q.getColumn(3));
    const auto Traded = storedNumber(q.getColumn(4));
    const auto Units = storedWhole(q.getColumn(5));
    // A row with a value no record's can equal is never found.
    if (!TradeNo || !TradeNum || !Timed || !Dated || !Traded || !Units) continue;
    if (keyOf(key, *TradeNo, *TradeNum, *Timed, *Dated, *Traded, *Units)) sheet.trades.insert(key);
  }
  q.reset();
  sheet.held = true;
}

void LoadedTrades::appended(const std::string& name, int32_t TradeNo, const std::string& TradeNum,
                            const std::string& Timed, const std::string& Dated, double Traded,
                            int32_t Units) {
  if (sheets_.empty()) return;
  if (!inTransaction()) {
    forget();
    return;
  }
  const auto it = sheets_.find(name);
  if (it == sheets_.end() || !it->second.held) return;
  std::string key;
  if (keyOf(key, TradeNo, TradeNum, Timed, Dated, Traded, Units)) {
    it->second.trades.insert(std::move(key));
  }
}

}  // namespace quillon
