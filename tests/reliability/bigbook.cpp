/*
 * Builds a book of sheets and trades through the program's own creation, loading, saving and
 * backup code, and compares the tables of such books. The sheets are made first, because the
 * generated trade lines draw their symbols, expiries and strikes from them. On the comparing side,
 * digests tell which tables differ, sorted rows show how, and the position check sets the working
 * copies against their own trades.
 */
#include "bigbook.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "saving.h"
#include "sheetcreation.h"
#include "sheetkey.h"
#include "sheetlisttables.h"
#include "tradeloader.h"

namespace quillon::reliability {
namespace {

struct Month {
  const char* key;
  const char* fileText;
  unsigned day;
  unsigned month;
};
constexpr Month kMonths[] = {
    {"JAN", "29JAN2009", 29, 1}, {"FEB", "26FEB2009", 26, 2}, {"MAR", "26MAR2009", 26, 3}};

// One FNV-1a step. The cast matters where plain char is signed: a byte of 0x80 or above would
// otherwise be sign-extended and flip the upper bits of the hash too.
uint64_t fnv1a(uint64_t h, char c) {
  h ^= static_cast<unsigned char>(c);
  return h * 1099511628211ull;
}

}  // namespace

BookSize bookSizeFromEnvironment() {
  BookSize size;
  double f = kUnderSanitizer ? 0.5 : 1.0;
  // A positive factor replaces the default and is not multiplied with it. Text that is not a
  // number reads as 0 and leaves the default.
  if (const char* scale = std::getenv("QUILLON_CRASH_SCALE")) {
    if (std::atof(scale) > 0) f = std::atof(scale);
  }
  // The lower bounds keep a tiny factor usable: 0.001 would give 8 trades and no strikes, and
  // yields 100 and 2 instead.
  size.tradesPerFile = std::max(100, static_cast<int>(size.tradesPerFile * f));
  size.strikesEachSide = std::clamp(static_cast<int>(size.strikesEachSide * f), 2, 400);
  return size;
}

std::vector<std::string> TradeFileLines(const std::vector<BookSheet>& sheets, int records,
                                        int32_t firstTradeNo, uint32_t seed) {
  // The sheet list must not be empty, since its size is the divisor of the draw below.
  std::mt19937 rng(seed);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(records));
  char buf[512];
  for (int i = 0; i < records; ++i) {
    const BookSheet& s = sheets[rng() % sheets.size()];
    const bool index = isIndexSymbol(s.symbol);
    const bool option = rng() % 3 != 0;
    // From -4 to 4 steps: with middle 2000 and step 50 the strikes run from 1800 to 2200.
    const int offset = static_cast<int>(rng() % 9) - 4;
    const double strike = option ? s.middle + offset * s.step : 0;
    const char* type = option ? (rng() % 2 ? "CE" : "PE") : "XX";
    const char* instrument = option ? (index ? "OPTIDX" : "OPTSTK") : (index ? "FUTIDX" : "FUTSTK");
    // Options cost 1.00 to 200.99; futures lie from 10.00 below the middle to 9.99 above it. The
    // cast to int comes before the subtraction, as an unsigned remainder below 1000 would wrap
    // round.
    const double price =
        option ? 1 + static_cast<double>(rng() % 20000) / 100.0
               : s.middle + static_cast<double>(static_cast<int>(rng() % 2000) - 1000) / 100.0;
    const int qty = 25 * static_cast<int>(1 + rng() % 8);
    const int code = rng() % 2 ? 1 : 2;
    const int32_t tradeNo = firstTradeNo + i;
    std::snprintf(buf, sizeof buf,
                  "%d,11,%s,%s,%s,%.2f,%s,%s%s,1,N,CLI01,0,0,%d,%d,%.2f,0,0,T1,,,%02u/01/2009 "
                  "%02u:%02u:%02u,0,D%d",
                  tradeNo, instrument, s.symbol.c_str(), s.expiryText.c_str(), strike, type,
                  s.symbol.c_str(), option ? type : "FUT", code, qty, price,
                  static_cast<unsigned>(5 + rng() % 19), static_cast<unsigned>(9 + rng() % 6),
                  static_cast<unsigned>(rng() % 60), static_cast<unsigned>(rng() % 60), tradeNo);
    lines.emplace_back(buf);
  }
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  for (const auto& l : lines) {
    std::fwrite(l.data(), 1, l.size(), f);
    std::fwrite("\r\n", 1, 2, f);
  }
  std::fclose(f);
}

OpenWindows::OpenWindows(AppState& state) {
  SQLite::Statement q(state.db.sql(), "SELECT [Sheet] FROM [TempSheetList] ORDER BY [Sheet]");
  while (q.executeStep()) {
    windows.push_back(std::make_unique<test::FakeSheetWindow>(q.getColumn(0).getString()));
    const int slot = state.registry.AllocateSheetWindowSlot();
    // The registry receives plain pointers, so this object must outlive their use. Holding the
    // windows by unique_ptr keeps the addresses valid while the vector grows.
    state.registry.setWindow(slot, windows.back().get());
    ++state.registry.OpenSheetCount;
  }
}

std::vector<BookSheet> BuildBigBook(const std::string& folder, const BookSize& size) {
  Database db(folder + "/Masters/QUILLON2007.db", folder);
  clsLog log(folder);
  log.FileName(folder + "/LogQUILLON2007.txt");
  test::RecordingAppPort app;
  AppState state(db, log, app, folder);

  std::vector<BookSheet> sheets;
  std::vector<std::string> symbols;
  {
    SQLite::Statement q(db.sql(), "SELECT [Symbol] FROM [ScriptMaster] ORDER BY [Symbol]");
    while (q.executeStep()) symbols.push_back(q.getColumn(0).getString());
  }
  // Counts sheets across symbols, so that the middles spread out: an index sheet with n = 0 gets
  // 50 * 40 = 2000, the next month 50 * 47 = 2350.
  int n = 0;
  for (const auto& symbol : symbols) {
    for (int m = 0; m < std::clamp(size.monthsPerSymbol, 1, 3); ++m, ++n) {
      BookSheet s;
      s.key = symbol + kMonths[m].key;
      s.symbol = symbol;
      s.expiryText = kMonths[m].fileText;
      s.step = isIndexSymbol(symbol) ? 50 : 10;
      s.middle = s.step * (40 + 7 * n);
      NewSheetInput in;
      in.key = s.key;
      in.symbol = symbol;
      in.name = s.key;
      in.middle = std::to_string(static_cast<int>(s.middle));
      in.below = in.above = std::to_string(size.strikesEachSide);
      in.priceDiff = std::to_string(static_cast<int>(s.step));
      in.intRate = "10";
      in.expiry = Date{std::chrono::year{2009}, std::chrono::month{kMonths[m].month},
                       std::chrono::day{kMonths[m].day}};
      if (auto refusal = CreateNewSheet(db, in, state.today())) {
        throw std::runtime_error("sheet refused: " + refusal->message);
      }
      sheets.push_back(s);
    }
  }

  OpenWindows windows(state);
  // Also the seed. With 8000 records a file the loads start at 100000, 108000 and 116000, so the
  // trade numbers do not repeat.
  int32_t tradeNo = 100000;
  auto load = [&](const std::string& name) {
    const std::string path = folder + "/" + name;
    WriteLines(path,
               TradeFileLines(sheets, size.tradesPerFile, tradeNo, static_cast<uint32_t>(tradeNo)));
    tradeNo += size.tradesPerFile;
    LoadTradeRecords(state, path);
  };
  load("day1.txt");
  if (!SaveAllSheets(state)) throw std::runtime_error("the first save failed");
  // The backup has to come before the second load, and the third load has to stay unsaved, or two
  // of the three states would coincide.
  BackupSheets(state);
  load("day2.txt");
  if (!SaveAllSheets(state)) throw std::runtime_error("the second save failed");
  load("day3.txt");
  // The next day, for the load under test.
  WriteLines(folder + "/next.txt",
             TradeFileLines(sheets, size.tradesPerFile, tradeNo, static_cast<uint32_t>(tradeNo)));
  if (!app.boxes.empty()) throw std::runtime_error("the loads asked: " + app.boxes.front().text);
  return sheets;
}

namespace {

std::vector<std::string> tableNames(SQLite::Database& db) {
  std::vector<std::string> tables;
  SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
  return tables;
}

// The digest of one row: its column values with their types.
uint64_t rowDigest(SQLite::Statement& q) {
  uint64_t h = 14695981039346656037ull;
  for (int i = 0; i < q.getColumnCount(); ++i) {
    const auto c = q.getColumn(i);
    const int type = c.getType();
    // The type goes in first, so the integer 1 and the text 1 hash apart, and so do NULL and an
    // empty text.
    h = fnv1a(h, static_cast<char>('0' + type));
    // The text is fetched before its length: getText may convert the value, and getBytes then
    // counts the converted text.
    const char* text = c.getText("");
    for (int k = 0, n = c.getBytes(); k < n; ++k) h = fnv1a(h, text[k]);
    h = fnv1a(h, '\x1f');
  }
  // A final mix, so that the sum over rows below does not cancel similar rows.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

}  // namespace

Fingerprint FingerprintOf(SQLite::Database& db) {
  Fingerprint f;
  for (const auto& table : tableNames(db)) {
    SQLite::Statement q(db, "SELECT * FROM " + bracket(table));
    // The wrapping sum does not depend on row order, and unlike an exclusive or it does not cancel
    // two equal rows.
    uint64_t sum = 0, count = 0;
    while (q.executeStep()) {
      sum += rowDigest(q);
      ++count;
    }
    // An empty table still gets an entry, of value 0, which tells it from a missing one.
    f[table] = sum ^ (count * 0x9e3779b97f4a7c15ull);
  }
  return f;
}

std::vector<std::string> SortedRows(SQLite::Database& db, const std::string& table) {
  std::vector<std::string> rows;
  SQLite::Statement q(db, "SELECT * FROM " + bracket(table));
  while (q.executeStep()) {
    std::string row;
    for (int i = 0; i < q.getColumnCount(); ++i) {
      const auto c = q.getColumn(i);
      // The mark keeps NULL apart from an empty text. Types are not shown, so rows that differ in
      // type alone can look equal here.
      row += c.isNull() ? std::string("\x01") : c.getString();
      row += '\x1f';
    }
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> DifferingTables(const Fingerprint& a, const Fingerprint& b) {
  std::vector<std::string> out;
  for (const auto& [table, h] : a) {
    const auto it = b.find(table);
    if (it == b.end() || it->second != h) out.push_back(table);
  }
  for (const auto& [table, h] : b) {
    if (!a.count(table)) out.push_back(table);
  }
  return out;
}

std::string PositionsMismatch(SQLite::Database& db) {
  // Each query yields at most one mismatch. The first two start from the positions and take
  // missing trades as 0; the third starts from the trades, since one without a position row would
  // not show up in those joins. A sheet X with Future 50 and futures trades of 75 and -50 gives
  // "futures: X futures 50 against trades 25".
  const char* const checks[][2] = {
      {"SELECT l.[Sheet] || ' futures ' || l.[Future] || ' against trades ' || IFNULL(t.u, 0) "
       "FROM [TempSheetList] l LEFT JOIN (SELECT [Sheet], SUM([Units]) AS u FROM [TempTrack] "
       "WHERE [F_O] = 'FUT' GROUP BY [Sheet]) t ON t.[Sheet] = l.[Sheet] "
       "WHERE l.[Future] <> IFNULL(t.u, 0) LIMIT 1",
       "futures"},
      {"SELECT s.[Sheet] || ' ' || s.[Strike] || s.[C_P] || ' ' || s.[Units] || ' against "
       "trades ' || IFNULL(t.u, 0) FROM [TempSheets] s LEFT JOIN (SELECT [Sheet], [F_O], "
       "[Strike], SUM([Units]) AS u FROM [TempTrack] WHERE [F_O] IN ('CE', 'PE') GROUP BY "
       "[Sheet], [F_O], [Strike]) t ON t.[Sheet] = s.[Sheet] AND t.[F_O] = s.[C_P] AND "
       "t.[Strike] = s.[Strike] WHERE s.[Units] <> IFNULL(t.u, 0) LIMIT 1",
       "options"},
      {"SELECT 'trade ' || t.[TradeNo] || ' of ' || t.[Sheet] || ' has no position row' FROM "
       "[TempTrack] t WHERE (t.[F_O] = 'FUT' AND NOT EXISTS (SELECT 1 FROM [TempSheetList] l WHERE "
       "l.[Sheet] = t.[Sheet])) OR (t.[F_O] IN ('CE', 'PE') AND NOT EXISTS (SELECT 1 FROM "
       "[TempSheets] s WHERE s.[Sheet] = t.[Sheet] AND s.[C_P] = t.[F_O] AND s.[Strike] = "
       "t.[Strike])) LIMIT 1",
       "orphans"},
  };
  for (const auto& c : checks) {
    SQLite::Statement q(db, c[0]);
    if (q.executeStep()) return std::string(c[1]) + ": " + q.getColumn(0).getString();
  }
  return {};
}

}  // namespace quillon::reliability
