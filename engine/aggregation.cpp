#include "aggregation.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "database.h"
#include "numbers.h"
#include "quillonerror.h"
#include "sheetkey.h"
#include "tradeposting.h"

namespace quillon {
namespace {

// The summed positions of one symbol over its sheets.
struct SymbolAggregate {
  int32_t futureUnits = 0;
  double futurePrice = 0;
  int32_t equityUnits = 0;
  double equityPrice = 0;
  int32_t deltaNeutral = 0;
};

int32_t addUnits(int32_t a, int64_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  return static_cast<int32_t>(sum);
}

int32_t unitsOf(const SQLite::Column& c) { return addUnits(0, c.getInt64()); }

// Folds one more position into the running one by the position rule. A running position that is
// still untouched (no units, no amount) simply takes the row's units and price.
void fold(int32_t& units, double& price, int32_t addUnitsQty, double addPrice) {
  if (units == 0 && price == 0) {
    units = addUnitsQty;
    price = addPrice;
    return;
  }
  price = WeightedAvgPrice(units, price, addUnitsQty, addPrice, 1);
  units = addUnits(units, addUnitsQty);
}

// The aggregate of the symbol's rows; nothing when the symbol has no rows.
std::optional<SymbolAggregate> aggregateOf(Database& db, const std::string& symbol) {
  SQLite::Statement& rows = db.cached(
      "SELECT [DNeutral], [Future], [Traded], [Equity], [ETraded] FROM [TempSheetList] "
      "WHERE [Symbol] = ? ORDER BY [ExpSort], [Symbol]");
  rows.bind(1, symbol);
  SymbolAggregate agg;
  bool any = false;
  try {
    while (rows.executeStep()) {
      any = true;
      agg.deltaNeutral = addUnits(agg.deltaNeutral, rows.getColumn(0).getInt64());
      fold(agg.futureUnits, agg.futurePrice, unitsOf(rows.getColumn(1)),
           rows.getColumn(2).getDouble());
      fold(agg.equityUnits, agg.equityPrice, unitsOf(rows.getColumn(3)),
           rows.getColumn(4).getDouble());
    }
  } catch (...) {
    rows.reset();
    throw;
  }
  rows.reset();
  if (!any) return std::nullopt;
  return agg;
}

std::string trimBlanks(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

void showAggregate(SheetWindow& window, const SymbolAggregate& agg) {
  window.setAggregateBox(AggregateBox::FutureUnits, decimalText(agg.futureUnits));
  window.setAggregateBox(AggregateBox::FuturePrice, decimalText(agg.futurePrice));
  window.setAggregateBox(AggregateBox::EquityUnits, decimalText(agg.equityUnits));
  window.setAggregateBox(AggregateBox::EquityPrice, decimalText(agg.equityPrice));
  window.setAggregateBox(AggregateBox::DeltaNeutral, decimalText(agg.deltaNeutral));
  // The delta-neutral quantity in whole lots of this window's symbol, the rest in equity units.
  // Without a usable lot size there are no lots and the whole quantity stays in equity.
  const double lot = window.varLotSize;
  double inLots = 0;
  if (lot != 0 && std::isfinite(lot)) {
    inLots = static_cast<double>(whole(agg.deltaNeutral / lot)) * lot;
  }
  window.setAggregateBox(AggregateBox::DNFuture, decimalText(inLots));
  window.setAggregateBox(AggregateBox::DNEquity, decimalText(agg.deltaNeutral - inLots));
}

}  // namespace

void AggregateGreeks(AppState& state, const std::string& Sheet) {
  Database& db = state.db;
  std::vector<std::string> sheets;
  {
    SQLite::Statement list(db.sql(), Sheet == "ALL"
                                         ? "SELECT [Sheet] FROM [TempSheetList] "
                                           "ORDER BY [ExpSort], [Symbol]"
                                         : "SELECT [Sheet] FROM [TempSheetList] WHERE [Symbol] = ? "
                                           "ORDER BY [ExpSort], [Symbol]");
    if (Sheet != "ALL") list.bind(1, symbolOfKey(Sheet));
    while (list.executeStep()) {
      const auto c = list.getColumn(0);
      sheets.push_back(c.isNull() ? std::string() : c.getString());
    }
  }

  // Each window shows its own symbol's sums; the windows of one symbol share one computation.
  std::map<std::string, std::optional<SymbolAggregate>> bySymbol;
  for (const std::string& sheet : sheets) {
    const int32_t slot = state.registry.FindSheetWindow(sheet);
    if (slot == -1) return;
    SheetWindow* window = state.registry.window(slot);
    if (window == nullptr) return;
    const std::string symbol = symbolOfKey(trimBlanks(window->boxText("txtSymbol")));
    auto it = bySymbol.find(symbol);
    if (it == bySymbol.end()) it = bySymbol.emplace(symbol, aggregateOf(db, symbol)).first;
    if (!it->second) return;
    showAggregate(*window, *it->second);
  }
}

}  // namespace quillon
