#include "tradetrack.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>

#include "numbers.h"
#include "rawstatement.h"

namespace quillon {

namespace {

constexpr const char* kSelectTrades =
    "SELECT [Dated], [F_O], [Strike], [Units], [Traded], [TradeNo], [TradeNum], [Timed], "
    "[DatedSort], [Units_CF], [Sheet], rowid FROM [TempTrack] WHERE ";

}  // namespace

std::optional<TrackQuery> BuildTrackQuery(const TrackChoices& c) {
  TrackQuery q;
  q.values.emplace_back(c.sheet);
  if (c.view == "SELECTED") {
    if (c.dated == "DATED") {
      q.conditions += " AND [Dated] = ?";
      q.values.emplace_back(formatDate(c.date));
    }
    if (c.select == "FUT" || c.select == "EQ" || c.select == "CE" || c.select == "PE") {
      q.conditions += " AND [F_O] = ?";
      q.values.emplace_back(c.select);
    } else if (c.select == "OPT") {
      q.conditions += " AND [F_O] IN (?, ?)";
      q.values.emplace_back(std::string("CE"));
      q.values.emplace_back(std::string("PE"));
    }
    if ((c.select == "CE" || c.select == "PE") && c.strike == "STRIKE") {
      const std::optional<double> strike = readNumber(c.strikeText);
      if (!strike) return std::nullopt;
      q.conditions += " AND [Strike] = ?";
      q.values.emplace_back(*strike);
    }
    if (c.trade == "MANUAL") {
      q.conditions += " AND [TradeNo] = 0";
    } else if (c.trade == "TRADE") {
      q.conditions += " AND [TradeNo] <> 0";
    }
  }
  return q;
}

namespace {

// The sheet's index pays a look-up in the table for every row it finds; when the sheet holds a
// good part of the book, reading the table through is cheaper.
bool sheetHoldsMuchOfTheBook(Database& db, const std::string& sheet) {
  SQLite::Statement all(db.sql(), "SELECT COUNT(*) FROM [TempTrack]");
  all.executeStep();
  const int64_t total = all.getColumn(0).getInt64();
  if (total < 20000) return false;
  SQLite::Statement mine(db.sql(), "SELECT COUNT(*) FROM [TempTrack] WHERE [Sheet] = ?");
  mine.bind(1, sheet);
  mine.executeStep();
  return mine.getColumn(0).getInt64() * 8 > total;
}

}  // namespace

TrackedTrades ReadTrackedTrades(Database& db, const TrackQuery& query) {
  // The rows come in the table's order and are put newest first here: the database's sort of
  // whole rows costs many times what sorting their places does.
  const std::string& sheet = std::get<std::string>(query.values.at(0));
  const bool scan = sheetHoldsMuchOfTheBook(db, sheet);
  RawStatement st(
      db, std::string(kSelectTrades) + (scan ? "+[Sheet] = ?" : "[Sheet] = ?") + query.conditions);
  int n = 0;
  for (const auto& v : query.values) {
    if (const auto* text = std::get_if<std::string>(&v)) {
      st.bind(++n, *text);
    } else {
      st.bind(++n, std::get<double>(v));
    }
  }
  sqlite3_stmt* raw = st.get();
  TrackedTrades read;
  read.rows.columns.reserve(kTrackColumns);
  for (int i = 0; i < kTrackColumns; ++i)
    read.rows.columns.emplace_back(sqlite3_column_name(raw, i));
  struct Key {
    double datedSort;
    double tradeNo;
  };
  std::vector<Key> keys;
  while (st.step()) {
    std::vector<CellValue> row;
    row.reserve(kTrackColumns);
    for (int i = 0; i < kTrackColumns; ++i) row.push_back(st.cell(i));
    keys.push_back({cellNumber(row[8]), cellNumber(row[5])});
    read.rows.rows.push_back(std::move(row));
    read.ids.push_back(sqlite3_column_int64(raw, kTrackColumns));
  }
  // DatedSort descending, then TradeNo descending; rows equal in both keep the table's order.
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (keys[a].datedSort != keys[b].datedSort) return keys[a].datedSort > keys[b].datedSort;
    return keys[a].tradeNo > keys[b].tradeNo;
  });
  TrackedTrades out;
  out.rows.columns = std::move(read.rows.columns);
  out.rows.rows.reserve(order.size());
  out.ids.reserve(order.size());
  for (const std::size_t i : order) {
    out.rows.rows.push_back(std::move(read.rows.rows[i]));
    out.ids.push_back(read.ids[i]);
  }
  return out;
}

}  // namespace quillon
