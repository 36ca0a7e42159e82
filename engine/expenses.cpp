#include "expenses.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "database.h"
#include "quillonerror.h"

namespace quillon {
namespace {

enum class TradeClass { Future, Equity, Options, None };

// One part of a trade's charge: a class of rates applied to a base price per unit.
struct ChargePart {
  ClassRates rates;
  double base;
};

// The charge kinds of one date run.
struct RunAmounts {
  double BROK = 0, ST = 0, SD = 0, TC = 0, TOC = 0, IPF = 0, STT = 0, TOT = 0;
};

// Adds one trade's charges to the run and returns the trade's total. The additions follow a fixed
// order (the tax of every part first, then each part's kinds) so that the run totals come out the
// same, to the last bit, however often they are recomputed.
double chargeTrade(RunAmounts& run, const ChargePart* parts, size_t partCount, int64_t units,
                   int64_t unitsCarried) {
  const double U = static_cast<double>(units < 0 ? -units : units);
  const double C = static_cast<double>(unitsCarried < 0 ? -unitsCarried : unitsCarried);
  double tradeTotal = 0;
  auto add = [&tradeTotal](double& kind, double amount) {
    kind += amount;
    tradeTotal += amount;
  };
  if (units <= 0) {
    for (size_t i = 0; i < partCount; ++i) {
      add(run.STT, parts[i].base * U * parts[i].rates.STT);
    }
  }
  for (size_t i = 0; i < partCount; ++i) {
    const ClassRates& c = parts[i].rates;
    const double b = parts[i].base;
    add(run.BROK, b * U * c.BROK);
    add(run.SD, b * U * c.SD);
    add(run.TC, b * U * c.TC);
    add(run.IPF, b * U * c.IPF);
    add(run.TOC, b * U * c.TOC);
    add(run.ST, b * U * (c.BROK * c.ST));
    add(run.BROK, b * C * c.CARRYFW);
    add(run.ST, b * C * (c.CARRYFW * c.ST));
  }
  run.TOT = run.BROK + run.SD + run.TC + run.IPF + run.TOC + run.ST + run.STT;
  return tradeTotal;
}

// 0, 1 or 2 for the expiry month the trade date falls into; -1 when it falls into none.
int monthOf(const std::string& dated, const std::array<Date, 3>& ends) {
  const auto d = parseDate(dated);
  if (!d) {
    throw QuillonError(errnum::TypeMismatch, "QUILLON2007",
                       "Type mismatch: trade date '" + dated + "' is no date");
  }
  const auto day = std::chrono::sys_days{*d};
  if (day <= std::chrono::sys_days{ends[0]}) return 0;
  if (day <= std::chrono::sys_days{ends[1]}) return 1;
  if (day <= std::chrono::sys_days{ends[2]}) return 2;
  return -1;
}

std::string textOf(const SQLite::Column& c) { return c.isNull() ? std::string() : c.getString(); }

// Leaves a kept statement reset, so that no read stays open when the work is rolled back.
class ResetOnExit {
 public:
  explicit ResetOnExit(SQLite::Statement& s) : s_(s) {}
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;
  ~ResetOnExit() {
    try {
      s_.reset();
    } catch (...) {
    }
  }

 private:
  SQLite::Statement& s_;
};

// One trade's charge, kept for the month totals.
struct TradeCharge {
  TradeClass cls;
  int month;  // 0..2
  double total;
};

// What one sheet's trades come to, trade by trade in TradeNum order: the closed date runs, the run
// still open, and each trade's charge for the month totals.
struct SheetCharges {
  std::vector<std::pair<std::string, RunAmounts>> runs;
  bool runOpen = false;
  std::string runDate;
  RunAmounts run;
  std::optional<int> runMonth;  // the month of runDate, once a trade of the run is charged
  std::vector<TradeCharge> trades;

  void add(const std::string& dated, const std::string& fo, double strike, int64_t units,
           double traded, int64_t carried, const ChargeRates& rates,
           const std::optional<std::array<Date, 3>>& MonthEnds) {
    if (!runOpen || dated != runDate) {
      if (runOpen) runs.emplace_back(runDate, run);
      runOpen = true;
      runDate = dated;
      run = RunAmounts{};
      runMonth.reset();
    }
    ChargePart parts[2];
    size_t partCount = 0;
    TradeClass cls = TradeClass::None;
    if (fo == "FUT") {
      parts[partCount++] = {rates.of(ChargeClass::Future), traded};
      cls = TradeClass::Future;
    } else if (fo == "EQ") {
      parts[partCount++] = {rates.of(ChargeClass::EquitySquareUp), traded};
      cls = TradeClass::Equity;
    } else if (fo == "CE" || fo == "PE") {
      parts[partCount++] = {rates.of(ChargeClass::OptionStrikePremium), strike + traded};
      parts[partCount++] = {rates.of(ChargeClass::OptionPremium), traded};
      cls = TradeClass::Options;
    }
    if (partCount == 0) return;
    const double tradeTotal = chargeTrade(run, parts, partCount, units, carried);
    if (!MonthEnds) return;
    if (!runMonth) runMonth = monthOf(dated, *MonthEnds);
    if (*runMonth >= 0) trades.push_back({cls, *runMonth, tradeTotal});
  }
};

// Writes a sheet's runs into TempExp and adds its trades to the month totals, in trade order.
void flushSheet(SQLite::Statement& insert, SheetCharges& c, const std::string& sheet,
                ExpenseMonthTotals& totals) {
  if (c.runOpen) c.runs.emplace_back(c.runDate, c.run);
  for (const auto& [dated, run] : c.runs) {
    insert.reset();
    insert.bind(1, dated);
    insert.bind(2, run.BROK);
    insert.bind(3, run.ST);
    insert.bind(4, run.SD);
    insert.bind(5, run.TC);
    insert.bind(6, run.TOC);
    insert.bind(7, run.IPF);
    insert.bind(8, run.STT);
    insert.bind(9, run.TOT);
    insert.bind(10, sheet);
    insert.exec();
  }
  for (const TradeCharge& t : c.trades) {
    const auto m = static_cast<size_t>(t.month);
    switch (t.cls) {
      case TradeClass::Future:
        totals.Future[m] += t.total;
        break;
      case TradeClass::Equity:
        totals.Equity[m] += t.total;
        break;
      case TradeClass::Options:
        totals.Options[m] += t.total;
        break;
      case TradeClass::None:
        break;
    }
  }
}

// One trade of the pass over the whole table, kept until its sheet's trades are sorted.
struct ScanTrade {
  std::array<uint64_t, 2> key;  // TradeNum's place in the order: see tradeNumKey
  double strike;
  double traded;
  int32_t units;
  int32_t carried;
  uint32_t dated;  // index into the sheet's dates
  uint8_t kind;    // index into kKinds
};

constexpr const char* kKinds[] = {"FUT", "EQ", "CE", "PE", ""};

uint8_t kindOf(const char* fo) {
  for (uint8_t i = 0; i < 4; ++i) {
    if (std::strcmp(fo, kKinds[i]) == 0) return i;
  }
  return 4;
}

// The order the ordered query gives TradeNum (a missing value first, then texts byte by byte) as
// two numbers compared in turn: a leading byte for missing or text, then up to 15 bytes of text
// padded with zeros. Nothing for a value it cannot place: not text, longer, or with a zero byte.
std::optional<std::array<uint64_t, 2>> tradeNumKey(const SQLite::Column& c) {
  if (c.isNull()) return std::array<uint64_t, 2>{0, 0};
  if (!c.isText()) return std::nullopt;
  const char* text = c.getText();
  const auto size = static_cast<size_t>(c.getBytes());
  if (size > 15 || std::strlen(text) != size) return std::nullopt;
  uint8_t bytes[16] = {1};
  std::memcpy(bytes + 1, text, size);
  std::array<uint64_t, 2> key{};
  for (size_t i = 0; i < 16; ++i) key[i / 8] = (key[i / 8] << 8) | bytes[i];
  return key;
}

// A sheet's trades from the pass over the whole table. A sheet with a trade the pass cannot place
// is read again through the ordered query.
struct ScannedSheet {
  bool usable = true;
  std::vector<ScanTrade> trades;
  std::vector<std::string> dates;
  std::map<std::string, uint32_t, std::less<>> dateIndex;

  uint32_t dateOf(const std::string& dated) {
    if (!dates.empty() && dates[lastDate] == dated) return lastDate;
    auto it = dateIndex.find(dated);
    if (it == dateIndex.end()) {
      it = dateIndex.emplace(dated, static_cast<uint32_t>(dates.size())).first;
      dates.push_back(dated);
    }
    lastDate = it->second;
    return lastDate;
  }
  void drop() {
    usable = false;
    trades = {};
    dates = {};
    dateIndex = {};
  }

 private:
  uint32_t lastDate = 0;
};

}  // namespace

ExpenseMonthTotals BuildExpenses(AppState& state, const std::string& Key, const std::string& Mode,
                                 const std::optional<std::array<Date, 3>>& MonthEnds) {
  ExpenseMonthTotals totals;
  Database& db = state.db;
  // The table is rebuilt as a whole: a failure part-way leaves it as it was before the call.
  Savepoint work(db);
  db.exec("DELETE FROM [TempExp]");

  const bool all = Mode == "ALL";
  const bool bySheet = Mode == "SHEET";
  const bool bySymbol = Mode == "SYMBOL";
  if (all || bySheet || bySymbol) {
    std::vector<std::string> sheets;
    {
      SQLite::Statement list(db.sql(), "SELECT [Sheet], [Symbol] FROM [TempSheetList]");
      while (list.executeStep()) {
        const std::string sheet = textOf(list.getColumn(0));
        const bool charged =
            all || (bySheet && sheet == Key) || (bySymbol && textOf(list.getColumn(1)) == Key);
        if (charged) sheets.push_back(sheet);
      }
    }

    SQLite::Statement& trades = db.cached(
        "SELECT [Dated], [F_O], [Strike], [Units], [Traded], [Units_CF] FROM [TempTrack] "
        "WHERE [Sheet] = ? ORDER BY [TradeNum], rowid");
    SQLite::Statement& insert =
        db.cached("INSERT INTO [TempExp] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const ResetOnExit tradesDone(trades);
    const ResetOnExit insertDone(insert);
    const ChargeRates& rates = state.rates;

    // Every sheet: one pass over the whole table in stored order, each sheet's trades then
    // sorted as the ordered query sorts them, costs far less than a search and a sort per sheet.
    std::map<std::string, ScannedSheet, std::less<>> scanned;
    if (all) {
      for (const std::string& sheet : sheets) scanned[sheet];
      SQLite::Statement scan(db.sql(),
                             "SELECT [Sheet], [TradeNum], [Dated], [F_O], [Strike], [Units], "
                             "[Traded], [Units_CF] FROM [TempTrack] ORDER BY rowid");
      while (scan.executeStep()) {
        const auto it = scanned.find(std::string_view(textOf(scan.getColumn(0))));
        if (it == scanned.end() || !it->second.usable) continue;
        ScannedSheet& sheet = it->second;
        const auto key = tradeNumKey(scan.getColumn(1));
        const int64_t units = scan.getColumn(5).getInt64();
        const int64_t carried = scan.getColumn(7).getInt64();
        if (!key || units != static_cast<int32_t>(units) ||
            carried != static_cast<int32_t>(carried)) {
          sheet.drop();
          continue;
        }
        const SQLite::Column fo = scan.getColumn(3);
        sheet.trades.push_back({*key, scan.getColumn(4).getDouble(), scan.getColumn(6).getDouble(),
                                static_cast<int32_t>(units), static_cast<int32_t>(carried),
                                sheet.dateOf(textOf(scan.getColumn(2))),
                                fo.isNull() ? uint8_t{4} : kindOf(fo.getText())});
      }
    }

    for (const std::string& sheet : sheets) {
      const auto it = scanned.find(sheet);
      if (it != scanned.end() && it->second.usable) {
        ScannedSheet& scannedSheet = it->second;
        // Ties keep the stored order, as rowid breaks them in the query.
        std::stable_sort(scannedSheet.trades.begin(), scannedSheet.trades.end(),
                         [](const ScanTrade& x, const ScanTrade& y) { return x.key < y.key; });
        SheetCharges charges;
        const std::string noKind;
        for (const ScanTrade& t : scannedSheet.trades) {
          charges.add(scannedSheet.dates[t.dated],
                      t.kind < 4 ? std::string(kKinds[t.kind]) : noKind, t.strike, t.units,
                      t.traded, t.carried, rates, MonthEnds);
        }
        scannedSheet.drop();
        flushSheet(insert, charges, sheet, totals);
        continue;
      }
      SheetCharges charges;
      trades.reset();
      trades.bind(1, sheet);
      while (trades.executeStep()) {
        charges.add(textOf(trades.getColumn(0)), textOf(trades.getColumn(1)),
                    trades.getColumn(2).getDouble(), trades.getColumn(3).getInt64(),
                    trades.getColumn(4).getDouble(), trades.getColumn(5).getInt64(), rates,
                    MonthEnds);
      }
      trades.reset();
      flushSheet(insert, charges, sheet, totals);
    }
  }
  work.release();
  return totals;
}

}  // namespace quillon
