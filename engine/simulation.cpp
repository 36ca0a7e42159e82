/*
 * Values a sheet's open options, futures and equity over a ladder of market levels, once with the
 * remaining days and once with no time left, and keeps the figures as SimMin rows. The two fill
 * functions read the sheets and hand them to runSimulation, which computes every result in memory
 * and calls back the writer it was given; TempSim is then copied from SimMin before the unit of
 * work is released. Both fill functions catch every exception of their run and log it, so their
 * callers learn of a failure only from the log. The remaining functions serve the window: chart
 * columns, stored rows, default box values and the symbol list.
 */
#include "simulation.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "database.h"
#include "numbers.h"
#include "optionpricing.h"
#include "quillonerror.h"

namespace quillon {
namespace {

constexpr int kMaxLevels = 100;
// Twenty levels each side and the centre make 41, below kMaxLevels, so the automatic ladder needs
// no test of the cap.
constexpr int kAutoLevelsEachSide = 20;

// What a sheet's TempSheetList row gives the simulation.
struct SheetInputs {
  std::string sheet;
  // Days are calendar days and intRate is in percent; simulateSheet turns them into years and a
  // fraction.
  double market = 0, priceDiff = 0, days = 0, intRate = 0;
  double future = 0, traded = 0, equity = 0, eTraded = 0;
  // These amounts do not depend on the level: they enter the today and the expiry balance of each
  // row unchanged.
  double futR = 0, equR = 0, callR = 0, putR = 0, prim = 0;
};

// One open option row.
struct OpenOption {
  double strike = 0;
  std::string type;
  double units = 0;
  // In percent; pass divides it by 100 for the model.
  double iv = 0;
};

// One SimMin row as computed: the level held as a whole number, the today values and the two
// expiry whole numbers as 32-bit whole numbers, the expiry sums as they came.
struct SimRow {
  int32_t market = 0;
  std::array<int32_t, 7> today{};  // Today, DN_Today, D_, G_, T_, V_, R_Today
  int32_t expiry = 0;
  int32_t dnExpiry = 0;
  std::array<double, 5> expirySums{};  // D_, G_, T_, V_, R_Expiry
};

// The per-level sums of one pass over the open option rows.
struct PassSums {
  double value = 0, delta = 0, gamma = 0, theta = 0, vega = 0, rho = 0;
};

// Only spaces are cut, not tabs, and a text of spaces alone gives an empty text; " auto " becomes
// "AUTO". The cast to unsigned char is needed because toupper is undefined for negative values.
std::string trimmedUpper(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(' ');
  std::string t = s.substr(first, last - first + 1);
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

[[noreturn]] void overflow() { throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow"); }

// Takes a 64-bit value so that callers can do the arithmetic in 64 bits first and have the range
// tested before anything is narrowed.
int32_t checked32(int64_t x) {
  if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) {
    overflow();
  }
  return static_cast<int32_t>(x);
}

// A number of a row; a missing value cannot take part in the arithmetic.
double numberOf(const SQLite::Column& c) {
  if (c.isNull()) {
    throw QuillonError(94, "QUILLON2007", std::string("Invalid use of Null: ") + c.getName());
  }
  return c.getDouble();
}

std::string textOf(const SQLite::Column& c) { return c.isNull() ? std::string() : c.getString(); }

// The order of the columns is tied to the field list in readSheets, and the trailing space is
// needed because the condition is appended directly.
constexpr const char* kSheetColumns =
    "SELECT [Sheet], [Market], [PriceDiff], [Days], [IntRate], [Future], [Traded], [Equity], "
    "[ETraded], [FutR], [EquR], [CallR], [PutR], [Prim] FROM [TempSheetList] ";

// A null `value` means that `where` has no parameter to bind. A NULL in one of the numeric columns
// throws, which ends the run before anything is written.
std::vector<SheetInputs> readSheets(Database& db, const std::string& where,
                                    const std::string* value) {
  SQLite::Statement q(db.sql(), kSheetColumns + where);
  if (value) q.bind(1, *value);
  std::vector<SheetInputs> sheets;
  while (q.executeStep()) {
    SheetInputs s;
    s.sheet = textOf(q.getColumn(0));
    // Same order as the columns after [Sheet]: entry 0 takes column 1, entry 12 takes column 13. A
    // new field needs its place in the query, in this list and in the loop's count.
    double* fields[] = {&s.market, &s.priceDiff, &s.days,    &s.intRate, &s.future,
                        &s.traded, &s.equity,    &s.eTraded, &s.futR,    &s.equR,
                        &s.callR,  &s.putR,      &s.prim};
    for (int i = 0; i < 13; ++i) *fields[i] = numberOf(q.getColumn(i + 1));
    sheets.push_back(std::move(s));
  }
  return sheets;
}

std::vector<OpenOption> openOptions(Database& db, const std::string& sheet) {
  // A NULL in [Units] does not pass the <> 0 test, so such a row is left out, while a NULL strike
  // or volatility of an open row throws.
  SQLite::Statement& q = db.cached(
      "SELECT [Strike], [C_P], [Units], [IV] FROM [TempSheets] WHERE [Sheet] = ? AND [Units] <> 0 "
      "ORDER BY [Strike], [C_P]");
  q.bind(1, sheet);
  std::vector<OpenOption> rows;
  try {
    while (q.executeStep()) {
      rows.push_back({numberOf(q.getColumn(0)), textOf(q.getColumn(1)), numberOf(q.getColumn(2)),
                      numberOf(q.getColumn(3))});
    }
  } catch (...) {
    // The cached statement outlives this call, so it is reset on the failure path too; otherwise
    // it would stay in the middle of its read.
    q.reset();
    throw;
  }
  q.reset();
  return rows;
}

// The levels of a sheet, lowest first, at most 100; nothing when the sheet's step is refused.
std::optional<std::vector<double>> levelsOf(const SheetInputs& s, bool autoMode, int32_t Centre,
                                            int32_t PriceStep, int32_t StepsAbove,
                                            int32_t StepsBelow) {
  std::vector<double> levels;
  if (autoMode) {
    const int32_t m = whole(s.market);
    // The remainder has the sign of m, so the cut goes towards zero: 22517 gives 22510 and -17
    // gives -10. With a step of 50 the ladder around 22510 runs from 21510 to 23510.
    const int32_t c = m - (m % 10);
    const double step = s.priceDiff;
    // Written as a negation so that a step that is not a number is refused as well.
    if (!(step > 0)) return std::nullopt;
    for (int k = -kAutoLevelsEachSide; k <= kAutoLevelsEachSide; ++k)
      levels.push_back(c + k * step);
    return levels;
  }
  if (PriceStep <= 0) return std::nullopt;
  const int32_t c = Centre - (Centre % 10);
  // The product is taken in 64 bits and the bound tested afterwards. Centre 22517, step 50, 3
  // below and 2 above give 22360 to 22610, which is six levels.
  const int32_t lowest = checked32(int64_t{c} - int64_t{PriceStep} * StepsBelow);
  const int32_t highest = checked32(int64_t{c} + int64_t{PriceStep} * StepsAbove);
  // A 64-bit counter can step past a `highest` near the 32-bit limit without wrapping. When the
  // cap is reached the upper levels are the ones dropped; when `lowest` is above `highest` the
  // ladder is empty.
  for (int64_t level = lowest; level <= highest && levels.size() < kMaxLevels; level += PriceStep) {
    levels.push_back(static_cast<double>(level));
  }
  return levels;
}

// Values every open option row at `level` with `years` to expiry.
PassSums pass(AppState& state, const OptionPricing& pricing, const std::vector<OpenOption>& rows,
              double level, double years, double rate) {
  PassSums sums;
  for (const OpenOption& row : rows) {
    const auto g =
        pricing.AllGreeks("BAS", row.type, level, row.strike, years, rate, 0, row.iv / 100);
    if (!g) {
      state.app.setStatusText(2, "Invalid Option Pricing");
      // The row is skipped for this level only; the level still gets its SimMin row from the
      // options that could be priced.
      continue;
    }
    // The price is rounded to two decimals before it is multiplied, as the sheet valuation stores
    // it: 12.3457 with 50 units adds 617.5, not 617.285.
    sums.value += row.units * roundEven(g->OptPrice, 2);
    // The Greeks are the model's own, unrounded and without the factor 100 that the sheet's stored
    // Delta, Gamma, Vega and Rho carry.
    sums.delta += row.units * g->OptDelta;
    sums.gamma += row.units * g->OptGamma;
    sums.theta += row.units * g->OptTheta;
    sums.vega += row.units * g->OptVega;
    sums.rho += row.units * g->OptRho;
  }
  return sums;
}

// The rows of one sheet; nothing when its step was refused.
std::optional<std::vector<SimRow>> simulateSheet(AppState& state, const OptionPricing& pricing,
                                                 const SheetInputs& s, bool autoMode,
                                                 int32_t Centre, int32_t PriceStep,
                                                 int32_t StepsAbove, int32_t StepsBelow,
                                                 const char* tag) {
  const auto levels = levelsOf(s, autoMode, Centre, PriceStep, StepsAbove, StepsBelow);
  if (!levels) {
    const double step = autoMode ? s.priceDiff : PriceStep;
    state.poLog.LogError(QuillonError(errnum::InvalidCall, "QUILLON2007",
                                      "Price step " + decimalText(step) + " of sheet " + s.sheet +
                                          " is not above 0: the sheet is not simulated"),
                         tag);
    return std::nullopt;
  }
  std::vector<SimRow> out;
  const std::vector<OpenOption> rows = openOptions(state.db, s.sheet);
  // A sheet without open options gives an empty list even when it holds futures or equity. That
  // differs from a refusal, as nothing is logged, but it too leaves the sheet without rows.
  if (rows.empty()) return out;

  const double years = s.days / 365;
  const double rate = s.intRate / 100;
  // The rounded quantities serve only the delta-neutral figure; the profit on futures and equity
  // below uses the quantities as stored.
  const int32_t futureUnits = whole(s.future);
  const int32_t equityUnits = whole(s.equity);
  const double realised = s.futR + s.equR + s.callR + s.putR;
  out.reserve(levels->size());
  for (double level : *levels) {
    // Each part is made whole before it is summed: a future of 75 units traded at 22500 adds 3750
    // at level 22550.
    const int32_t f = whole((level - s.traded) * s.future);
    const int32_t e = whole((level - s.eTraded) * s.equity);
    const auto deltaNeutral = [&](double deltaSum) {
      // Each future and equity unit counts as a delta of 1, and the result is the quantity that
      // brings the total to zero: 75 futures, no equity and an option delta of -30.4 give -(75 -
      // 30) = -45. The first operand is widened so that the whole sum is done in 64 bits.
      return checked32(-(int64_t{futureUnits} + equityUnits + whole(deltaSum)));
    };
    SimRow row;
    row.market = whole(level);

    const PassSums today = pass(state, pricing, rows, level, years, rate);
    // The sum starts with a double, so adding the whole numbers f and e cannot overflow; rounding
    // comes last.
    row.today[0] = whole(s.prim + f + e + today.value + realised);
    row.today[1] = deltaNeutral(today.delta);
    row.today[2] = whole(today.delta);
    row.today[3] = whole(today.gamma);
    row.today[4] = whole(today.theta);
    row.today[5] = whole(today.vega);
    row.today[6] = whole(today.rho);

    // Zero years ask the model for the values at expiry; level, rate and volatilities stay those
    // of the today pass.
    const PassSums atExpiry = pass(state, pricing, rows, level, 0, rate);
    row.expiry = whole(s.prim + f + e + atExpiry.value + realised);
    row.dnExpiry = deltaNeutral(atExpiry.delta);
    row.expirySums = {atExpiry.delta, atExpiry.gamma, atExpiry.theta, atExpiry.vega, atExpiry.rho};
    out.push_back(row);
  }
  return out;
}

// Columns 2 to 15 of a row, in table order.
using SimValues = std::array<double, 14>;

// Slots 0 to 6 are the today values, 7 and 8 the expiry balance and delta-neutral quantity, 9 to
// 13 the expiry sums. insertRow binds them by position, so this order must stay that of the table.
SimValues valuesOf(const SimRow& row) {
  SimValues v{};
  for (size_t i = 0; i < 7; ++i) v[i] = row.today[i];
  v[7] = row.expiry;
  v[8] = row.dnExpiry;
  for (size_t i = 0; i < 5; ++i) v[9 + i] = row.expirySums[i];
  return v;
}

// The INSERT names no columns and depends on SimMin having exactly 16 in this order: the level
// first, the fourteen values in 2 to 15, the key last.
void insertRow(Database& db, int32_t market, const SimValues& values, const std::string& key) {
  SQLite::Statement& q =
      db.cached("INSERT INTO [SimMin] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  q.bind(1, market);
  for (int i = 0; i < 14; ++i) q.bind(2 + i, values[static_cast<size_t>(i)]);
  q.bind(16, key);
  q.exec();
  // SQLite refuses to bind a statement that has been stepped and not reset, and this one is used
  // again for the next row.
  q.reset();
}

// A value as a four-decimal column keeps it.
double stored(double x) {
  if (!currencyInRange(x)) overflow();
  return roundEven(x, 4);
}

// The symbol's rows of a run: each sheet's figures added into the row of their level, the row
// made by the first sheet that reaches it. Every addition is kept as the four-decimal columns
// keep it, as adding into the stored row does.
class SymbolRows {
 public:
  void add(const SimRow& row) {
    const SimValues v = valuesOf(row);
    // The rounded level is the key, and the next free position is offered as its index. When the
    // level is known, emplace changes nothing and returns the existing entry.
    const auto [it, fresh] = index_.emplace(row.market, rows_.size());
    if (fresh) {
      SimValues kept{};
      for (size_t i = 0; i < v.size(); ++i) kept[i] = stored(v[i]);
      rows_.push_back({row.market, kept});
      return;
    }
    SimValues& kept = rows_[it->second].second;
    // Rounding after each addition can differ from rounding the final sum: 0.00004 added twice
    // stays 0, while 0.00008 rounded once would be 0.0001.
    for (size_t i = 0; i < v.size(); ++i) kept[i] = stored(kept[i] + v[i]);
  }
  void write(Database& db, const std::string& symbol) const {
    for (const auto& [market, values] : rows_) insertRow(db, market, values, symbol);
  }

 private:
  std::vector<std::pair<int32_t, SimValues>> rows_;
  // Position in rows_ of each level; the positions stay valid because rows are only appended.
  std::map<int32_t, size_t> index_;
};

void deleteRowsOf(Database& db, const std::string& key) {
  SQLite::Statement& del = db.cached("DELETE FROM [SimMin] WHERE [Sheet] = ?");
  del.bind(1, key);
  del.exec();
  del.reset();
}

void rebuildTempSim(Database& db) {
  db.exec("DELETE FROM [TempSim]");
  // SELECT * into a table without a column list needs TempSim to have SimMin's columns in the same
  // order. It must follow the writes of the run, or the copy would miss them.
  db.exec("INSERT INTO [TempSim] SELECT * FROM [SimMin] ORDER BY [Sheet], [Market]");
}

// What a run computed for one sheet: its rows, or nothing when its step was refused.
struct SheetResult {
  std::string sheet;
  std::optional<std::vector<SimRow>> rows;
};

// Prices every sheet first, with no unit of work open (pricing may show a message box), then
// writes everything in one.
template <typename Write>
void runSimulation(AppState& state, const std::vector<SheetInputs>& sheets, const std::string& Mode,
                   int32_t Centre, int32_t PriceStep, int32_t StepsAbove, int32_t StepsBelow,
                   const char* tag, Write write) {
  const bool autoMode = trimmedUpper(Mode) == "AUTO";
  const OptionPricing pricing(state.app, state.poLog);
  std::vector<SheetResult> results;
  results.reserve(sheets.size());
  for (const SheetInputs& s : sheets) {
    results.push_back({s.sheet, simulateSheet(state, pricing, s, autoMode, Centre, PriceStep,
                                              StepsAbove, StepsBelow, tag)});
  }
  // Release is reached only when both the writer and the rebuild have succeeded; an exception from
  // either leaves the scope before it.
  Savepoint unit(state.db);
  write(results);
  rebuildTempSim(state.db);
  unit.release();
}

}  // namespace

void FillSimMin(AppState& state, const std::string& Scope, int32_t Centre, int32_t PriceStep,
                int32_t StepsAbove, int32_t StepsBelow, const std::string& Mode) {
  try {
    Database& db = state.db;
    // Only the comparison with "ALL" ignores blanks and case; any other scope is bound exactly as
    // given. A key that matches no sheet leaves SimMin's rows alone, though TempSim is still
    // rebuilt.
    const std::vector<SheetInputs> sheets =
        trimmedUpper(Scope) == "ALL" ? readSheets(db, "ORDER BY [ExpSort], [Symbol]", nullptr)
                                     : readSheets(db, "WHERE [Sheet] = ?", &Scope);
    runSimulation(state, sheets, Mode, Centre, PriceStep, StepsAbove, StepsBelow, "SIMMIN",
                  [&db](const std::vector<SheetResult>& results) {
                    for (const SheetResult& r : results) {
                      // Comes before the test for rows, so that a sheet with no new rows does not
                      // keep those of an earlier run.
                      deleteRowsOf(db, r.sheet);
                      if (!r.rows) continue;
                      for (const SimRow& row : *r.rows) {
                        insertRow(db, row.market, valuesOf(row), r.sheet);
                      }
                    }
                  });
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "SIMMIN");
  }
}

void FillSimMinBySymbol(AppState& state, const std::string& Scope, int32_t Centre,
                        int32_t PriceStep, int32_t StepsAbove, int32_t StepsBelow,
                        const std::string& Mode, const std::string& Kind) {
  (void)Kind;
  try {
    Database& db = state.db;
    const std::vector<SheetInputs> sheets = readSheets(db, "WHERE [Symbol] = ?", &Scope);
    // Thrown inside the try block, so it ends in the log like any other failure, and the symbol's
    // earlier rows stay.
    if (sheets.empty()) {
      throw QuillonError(errnum::InvalidCall, "QUILLON2007",
                         "No current record: symbol " + Scope + " has no sheet");
    }
    runSimulation(state, sheets, Mode, Centre, PriceStep, StepsAbove, StepsBelow, "SIMMINSYM",
                  [&db, &Scope](const std::vector<SheetResult>& results) {
                    // The merged rows are keyed by the symbol, so they are cleared once for the
                    // run and not once per sheet.
                    deleteRowsOf(db, Scope);
                    SymbolRows merged;
                    for (const SheetResult& r : results) {
                      if (!r.rows) continue;
                      for (const SimRow& row : *r.rows) merged.add(row);
                    }
                    // Written only after every sheet has been added, so each level is inserted
                    // once with its final sums.
                    merged.write(db, Scope);
                  });
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "SIMMINSYM");
  }
}

const std::vector<std::string>& SimulationCharts() {
  static const std::vector<std::string> charts = {"Balance", "DNeutral", "Delta", "Gamma",
                                                  "Theta",   "Vega",     "Rho",   "All"};
  return charts;
}

std::vector<std::string> SimulationChartColumns(const std::string& chart) {
  if (chart == "All") {
    return {"Today",  "DN_Today",  "D_Today",  "G_Today",  "T_Today",  "V_Today",  "R_Today",
            "Expiry", "DN_Expiry", "D_Expiry", "G_Expiry", "T_Expiry", "V_Expiry", "R_Expiry"};
  }
  // The Greek's letter: D, G, T, V or R; the delta-neutral pair for the balance and otherwise.
  std::string prefix = "DN";
  for (const char* greek : {"Delta", "Gamma", "Theta", "Vega", "Rho"}) {
    // The first letter is the column prefix: "Theta" gives Today, T_Today, Expiry and T_Expiry.
    if (chart == greek) prefix = std::string(1, greek[0]);
  }
  return {"Today", prefix + "_Today", "Expiry", prefix + "_Expiry"};
}

RowSet SimulationRows(Database& db, const std::string& key, const std::string& chart) {
  std::string sql = "SELECT [Market]";
  // Column names cannot be bound as parameters, so they are put into the text; they come from the
  // fixed lists of SimulationChartColumns, and `chart` only chooses among them.
  for (const std::string& column : SimulationChartColumns(chart)) sql += ", " + bracket(column);
  sql += " FROM [SimMin] WHERE [Sheet] = ? ORDER BY [Market]";
  SQLite::Statement q(db.sql(), sql);
  q.bind(1, key);
  return readRowSet(q);
}

std::optional<SimulationDefaults> SimulationDefaultsOf(Database& db, const std::string& key,
                                                       bool bySymbol) {
  SQLite::Statement q(db.sql(), std::string("SELECT [Market], [PriceDiff], [Below], [Above] FROM "
                                            "[TempSheetList] WHERE ") +
                                    (bySymbol ? "[Symbol]" : "[Sheet]") + " = ?");
  q.bind(1, key);
  // A missing row gives nothing, while a row with a NULL in one of the four columns throws.
  if (!q.executeStep()) return std::nullopt;
  SimulationDefaults d;
  const int32_t m = whole(numberOf(q.getColumn(0)));
  // The same cut as in levelsOf, so the suggested middle is the centre of an automatic run:
  // 22517.5 rounds to 22518 and gives 22510.
  d.middle = m - (m % 10);
  d.priceDiff = numberOf(q.getColumn(1));
  d.below = whole(numberOf(q.getColumn(2)));
  d.above = whole(numberOf(q.getColumn(3)));
  return d;
}

std::vector<std::string> SheetSymbols(Database& db) {
  SQLite::Statement q(db.sql(), "SELECT DISTINCT [Symbol] FROM [TempSheetList] ORDER BY [Symbol]");
  std::vector<std::string> symbols;
  while (q.executeStep()) symbols.push_back(textOf(q.getColumn(0)));
  return symbols;
}

}  // namespace quillon
