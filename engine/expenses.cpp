#include "expenses.h"

#include <SQLiteCpp/Statement.h>

#include <chrono>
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
    auto closeRun = [&insert](const std::string& dated, const RunAmounts& run,
                              const std::string& sheet) {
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
    };

    const ChargeRates& rates = state.rates;
    for (const std::string& sheet : sheets) {
      trades.reset();
      trades.bind(1, sheet);
      bool runOpen = false;
      std::string runDate;
      RunAmounts run;
      while (trades.executeStep()) {
        const std::string dated = textOf(trades.getColumn(0));
        if (!runOpen || dated != runDate) {
          if (runOpen) closeRun(runDate, run, sheet);
          runOpen = true;
          runDate = dated;
          run = RunAmounts{};
        }
        const std::string fo = textOf(trades.getColumn(1));
        const double strike = trades.getColumn(2).getDouble();
        const int64_t units = trades.getColumn(3).getInt64();
        const double traded = trades.getColumn(4).getDouble();
        const int64_t carried = trades.getColumn(5).getInt64();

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
        if (partCount == 0) continue;

        const double tradeTotal = chargeTrade(run, parts, partCount, units, carried);
        if (MonthEnds) {
          const int month = monthOf(dated, *MonthEnds);
          if (month >= 0) {
            const auto m = static_cast<size_t>(month);
            switch (cls) {
              case TradeClass::Future:
                totals.Future[m] += tradeTotal;
                break;
              case TradeClass::Equity:
                totals.Equity[m] += tradeTotal;
                break;
              case TradeClass::Options:
                totals.Options[m] += tradeTotal;
                break;
              case TradeClass::None:
                break;
            }
          }
        }
      }
      trades.reset();
      if (runOpen) closeRun(runDate, run, sheet);
    }
  }
  work.release();
  return totals;
}

}  // namespace quillon
