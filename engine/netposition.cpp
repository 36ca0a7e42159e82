#include "netposition.h"

#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "database.h"
#include "numbers.h"
#include "quillonerror.h"
#include "tradeposting.h"

namespace quillon {
namespace {

constexpr const char* kNoRows = "RECORD 0 FOR NET POSITION";

std::string textOf(const SQLite::Column& c) { return c.isNull() ? std::string() : c.getString(); }

// One row of the net position while the trades are gathered.
struct Position {
  std::string symbol;
  std::string sheet;
  std::string expiry;
  double strike = 0;
  std::string type;
  double mark = 0;
  int64_t buyQty = 0;
  double buyAvg = 0;
  int64_t sellQty = 0;
  double sellAvg = 0;
};

int32_t whole(int64_t quantity) {
  if (quantity < INT32_MIN || quantity > INT32_MAX) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  return static_cast<int32_t>(quantity);
}

// The sort key (yyyymmdd) of a picker's date; the text must be a date.
int32_t dayOf(const std::string& text) {
  const std::optional<Date> d = parseDate(text);
  if (!d) {
    throw QuillonError(errnum::TypeMismatch, "QUILLON2007",
                       "Type mismatch: '" + text + "' is no date");
  }
  return sortKey(*d);
}

void build(AppState& state, int32_t from, int32_t to) {
  Database& db = state.db;
  db.exec("DELETE FROM [NetPosition]");

  struct SheetRow {
    std::string sheet, symbol, expiry;
    double market;
  };
  std::vector<SheetRow> sheets;
  {
    SQLite::Statement list(db.sql(),
                           "SELECT [Sheet], [Symbol], [Expiry], [Market] FROM [TempSheetList]");
    while (list.executeStep()) {
      sheets.push_back({textOf(list.getColumn(0)), textOf(list.getColumn(1)),
                        textOf(list.getColumn(2)), list.getColumn(3).getDouble()});
    }
  }

  // The rows in the order they first appear, found again by (C_P, Sheet, Symbol, Strike).
  std::vector<Position> rows;
  std::map<std::tuple<std::string, std::string, std::string, double>, std::size_t> index;
  if (from <= to) {
    // The index on (Sheet, DatedSort) narrows the read to the range; each trade's own date text
    // then decides, as it is what the trade track shows.
    SQLite::Statement trades(db.sql(),
                             "SELECT [Dated], [F_O], [Strike], [Units], [Traded] FROM [TempTrack] "
                             "WHERE [Sheet] = ? AND [DatedSort] BETWEEN ? AND ?");
    SQLite::Statement optionMark(
        db.sql(),
        "SELECT [Price] FROM [TempSheets] WHERE [C_P] = ? AND [Strike] = ? AND [Sheet] = ?");
    for (const SheetRow& s : sheets) {
      const std::string expiry = ExpiryCode(s.expiry);
      trades.reset();
      trades.bind(1, s.sheet);
      trades.bind(2, from);
      trades.bind(3, to);
      while (trades.executeStep()) {
        const std::string dated = textOf(trades.getColumn(0));
        const std::optional<Date> d = parseDate(dated);
        if (!d) continue;
        const int32_t day = sortKey(*d);
        if (day < from || day > to) continue;

        const std::string type = textOf(trades.getColumn(1));
        const bool option = type == "CE" || type == "PE";
        if (!option && type != "FUT" && type != "EQ") continue;
        const double strike = option ? trades.getColumn(2).getDouble() : 0.0;

        auto key = std::make_tuple(type, s.sheet, s.symbol, strike);
        auto found = index.find(key);
        if (found == index.end()) {
          double mark = s.market;
          if (option) {
            // A strike without its row has no model price: it is marked at 0.
            optionMark.reset();
            optionMark.bind(1, type);
            optionMark.bind(2, strike);
            optionMark.bind(3, s.sheet);
            mark = optionMark.executeStep() ? optionMark.getColumn(0).getDouble() : 0.0;
          }
          Position p;
          p.symbol = s.symbol;
          p.sheet = s.sheet;
          p.expiry = expiry;
          p.strike = strike;
          p.type = type;
          p.mark = roundEven(mark, 2);
          rows.push_back(std::move(p));
          found = index.emplace(std::move(key), rows.size() - 1).first;
        }

        Position& p = rows[found->second];
        const int64_t units = trades.getColumn(3).getInt64();
        const double traded = trades.getColumn(4).getDouble();
        if (units >= 0) {
          p.buyAvg = WeightedAvgPrice(whole(p.buyQty), p.buyAvg, whole(units), traded, 1);
          p.buyQty = whole(p.buyQty + units);
        } else {
          p.sellAvg = WeightedAvgPrice(whole(p.sellQty), p.sellAvg, whole(-units), traded, 1);
          p.sellQty = whole(p.sellQty - units);
        }
      }
    }
  }

  if (rows.empty()) {
    state.app.setStatusText(2, kNoRows);
    return;
  }

  SQLite::Statement insert(db.sql(),
                           "INSERT INTO [NetPosition] VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, ?, ?, ?)");
  for (const Position& p : rows) {
    const int32_t buyQty = whole(p.buyQty);
    const int32_t sellQty = whole(p.sellQty);
    const int32_t netQty = whole(p.buyQty - p.sellQty);
    const double netAvg = WeightedAvgPrice(buyQty, p.buyAvg, -sellQty, p.sellAvg, 1);
    const double buyValue = static_cast<double>(buyQty) * p.buyAvg;
    const double sellValue = static_cast<double>(sellQty) * p.sellAvg;
    const double netValue = sellValue - buyValue;
    const double mtmPosition = p.mark * static_cast<double>(netQty);
    insert.reset();
    insert.bind(1, p.symbol);
    insert.bind(2, p.sheet);
    insert.bind(3, p.expiry);
    insert.bind(4, p.strike);
    insert.bind(5, p.type);
    insert.bind(6, buyQty);
    insert.bind(7, p.buyAvg);
    insert.bind(8, buyValue);
    insert.bind(9, sellQty);
    insert.bind(10, p.sellAvg);
    insert.bind(11, sellValue);
    insert.bind(12, netQty);
    insert.bind(13, netAvg);
    insert.bind(14, netValue);
    insert.bind(15, p.mark);
    insert.bind(16, mtmPosition);
    insert.bind(17, netValue + mtmPosition);
    insert.exec();
  }
}

}  // namespace

std::string ExpiryCode(const std::string& expiry) {
  const std::optional<Date> d = parseDate(expiry);
  if (!d) return expiry;
  const std::string text = formatDate(*d);  // dd/mm/yyyy
  return text.substr(0, 2) + monthAbbrev(static_cast<unsigned>(d->month())) + text.substr(6);
}

bool BuildNetPosition(AppState& state, const std::string& FromDate, const std::string& ToDate) {
  std::string failure;
  try {
    Savepoint work(state.db);
    build(state, dayOf(FromDate), dayOf(ToDate));
    work.release();
    return true;
  } catch (const std::exception& e) {
    // The unit has been rolled back by now: the previous table stands as it was.
    state.poLog.LogError(e, "NETPOSITION");
    const auto* own = dynamic_cast<const QuillonError*>(&e);
    failure = own ? own->description() : e.what();
  }
  state.app.MsgBox(failure, MsgButtons::OK, MsgIcon::Critical);
  return false;
}

RowSet ReadNetPosition(AppState& state) {
  SQLite::Statement q(state.db.sql(), "SELECT * FROM [NetPosition]");
  return readRowSet(q);
}

}  // namespace quillon
