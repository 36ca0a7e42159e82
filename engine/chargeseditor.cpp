/*
 * Converts charge rates between the text a user edits and the fractions held in memory and in
 * CHARGES. Showing multiplies by a factor and updating divides by the same one, so both directions
 * rest on one helper and on the column table of ChargeRates. An update works on a copy of the
 * rates, writes that to the database and replaces the shared rates last.
 */
#include "chargeseditor.h"

#include <SQLiteCpp/Statement.h>

#include <array>
#include <vector>

#include "numbers.h"
#include "quillonerror.h"

namespace quillon {
namespace {

// The five classes in the order Update stores them, each with its eight columns in the order of
// the rate table.
constexpr const char* kClasses[] = {"F", "O_SP", "O_P", "E_SQUP", "E_CARRYFW"};

// With BASE 1000 an entered 0.002 is stored as 0.000002, while a service tax of 12.24 becomes
// 0.1224 whatever BASE is.
double factor(const std::string& column, int32_t base) {
  return isServiceTaxColumn(column) ? 100.0 : static_cast<double>(base);
}

// A column missing from the map is read as an empty box, not skipped.
double boxNumber(const std::map<std::string, std::string>& rates, const std::string& column) {
  const auto it = rates.find(column);
  return toNumber(it == rates.end() ? std::string_view() : std::string_view(it->second));
}

// Only the first underscore counts, so CARRYFW_E_CARRYFW gives E_CARRYFW.
std::string classSuffix(const std::string& column) {
  // "TC_O_SP" -> "O_SP": the kind is the text before the first underscore.
  return column.substr(column.find('_') + 1);
}

}  // namespace

// The underscore is part of the test: without it the STT columns would match too.
bool isServiceTaxColumn(const std::string& column) { return column.rfind("ST_", 0) == 0; }

ChargeBoxes ChargeBoxesOf(const ChargeRates& rates) {
  ChargeBoxes boxes;
  boxes.base = std::to_string(rates.varChgBASE);
  for (const auto& c : ChargeRates::columns()) {
    boxes.rates[c.name] = decimalText(rates.*c.member * factor(c.name, rates.varChgBASE));
  }
  return boxes;
}

ChargeBoxes DefaultChargeBoxes() {
  // Kind by kind (rows), class by class (F, O_SP, O_P, E_SQUP, E_CARRYFW).
  static const std::map<std::string, std::array<const char*, 5>> table = {
      {"BROK", {"0", "0", "0", "0", "0"}},
      {"SD", {"0.002", "0", "0.002", "0.01", "0.01"}},
      {"TC", {"0.002", "0", "0.05", "0.004", "0.004"}},
      {"IPF", {"0.0001", "0", "0.001", "0", "0"}},
      {"TOC", {"0.0002", "0", "0.0002", "0.002", "0.002"}},
      {"ST", {"12.24", "12.24", "12.24", "12.24", "12.24"}},
      {"STT", {"0.017", "0.017", "0", "0.02", "0.2"}},
      {"CARRYFW", {"0", "0", "0", "0", "0"}},
  };
  ChargeBoxes boxes;
  boxes.base = "100";
  for (const auto& [kind, values] : table) {
    for (size_t i = 0; i < 5; ++i) boxes.rates[kind + "_" + kClasses[i]] = values[i];
  }
  return boxes;
}

void UpdateCharges(AppState& state, const ChargeBoxes& boxes) {
  // Every box is read before anything changes.
  const int32_t base = whole(toNumber(boxes.base));
  // A floating-point division by zero raises nothing by itself and would store infinities, hence
  // the test ahead of the loop.
  if (base == 0) throw QuillonError(errnum::DivisionByZero, "QUILLON2007", "Division by zero");
  // The copy takes the new values, so a box that fails halfway leaves the rates in force
  // untouched.
  ChargeRates rates = state.rates;
  rates.varChgBASE = base;
  for (const auto& c : ChargeRates::columns()) {
    rates.*c.member = boxNumber(boxes.rates, c.name) / factor(c.name, base);
  }

  Savepoint unit(state.db);
  for (const char* cls : kClasses) {
    std::string sql;
    std::vector<double> values;
    for (const auto& c : ChargeRates::columns()) {
      if (classSuffix(c.name) != cls) continue;
      // Names and values are collected in the same pass, which keeps the nth placeholder and the
      // nth value on the same column.
      sql += (sql.empty() ? "UPDATE [CHARGES] SET " : ", ") + bracket(c.name) + " = ?";
      values.push_back(rates.*c.member);
    }
    SQLite::Statement update(state.db.sql(), sql);
    for (size_t i = 0; i < values.size(); ++i) update.bind(static_cast<int>(i + 1), values[i]);
    update.exec();
  }
  // Neither this statement nor the class updates has a WHERE clause, so they set every row of
  // CHARGES.
  SQLite::Statement updateBase(state.db.sql(), "UPDATE [CHARGES] SET [BASE] = ?");
  updateBase.bind(1, base);
  updateBase.exec();
  unit.release();
  // Comes after the release, so an exception from any statement above leaves the old rates in
  // memory.
  state.rates = rates;
}

}  // namespace quillon
