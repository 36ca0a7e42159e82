#include "tradetrack.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "numbers.h"

namespace quillon {

namespace {

constexpr const char* kSelectTrades =
    "SELECT [Dated], [F_O], [Strike], [Units], [Traded], [TradeNo], [TradeNum], [Timed], "
    "[DatedSort], [Units_CF], [Sheet], rowid FROM [TempTrack] WHERE [Sheet] = ?";
constexpr const char* kNewestFirst = " ORDER BY [DatedSort] DESC, [TradeNo] DESC";

}  // namespace

std::optional<TrackQuery> BuildTrackQuery(const TrackChoices& c) {
  TrackQuery q;
  q.sql = kSelectTrades;
  q.values.emplace_back(c.sheet);
  if (c.view == "SELECTED") {
    if (c.dated == "DATED") {
      q.sql += " AND [Dated] = ?";
      q.values.emplace_back(formatDate(c.date));
    }
    if (c.select == "FUT" || c.select == "EQ" || c.select == "CE" || c.select == "PE") {
      q.sql += " AND [F_O] = ?";
      q.values.emplace_back(c.select);
    } else if (c.select == "OPT") {
      q.sql += " AND [F_O] IN (?, ?)";
      q.values.emplace_back(std::string("CE"));
      q.values.emplace_back(std::string("PE"));
    }
    if ((c.select == "CE" || c.select == "PE") && c.strike == "STRIKE") {
      const std::optional<double> strike = readNumber(c.strikeText);
      if (!strike) return std::nullopt;
      q.sql += " AND [Strike] = ?";
      q.values.emplace_back(*strike);
    }
    if (c.trade == "MANUAL") {
      q.sql += " AND [TradeNo] = 0";
    } else if (c.trade == "TRADE") {
      q.sql += " AND [TradeNo] <> 0";
    }
  }
  q.sql += kNewestFirst;
  return q;
}

TrackedTrades ReadTrackedTrades(Database& db, const TrackQuery& query) {
  SQLite::Statement st(db.sql(), query.sql);
  int n = 0;
  for (const auto& v : query.values) {
    ++n;
    if (const auto* s = std::get_if<std::string>(&v)) {
      st.bind(n, *s);
    } else {
      st.bind(n, std::get<double>(v));
    }
  }
  TrackedTrades out;
  out.rows.columns.reserve(kTrackColumns);
  for (int i = 0; i < kTrackColumns; ++i) out.rows.columns.emplace_back(st.getColumnName(i));
  while (st.executeStep()) {
    std::vector<CellValue> row;
    row.reserve(kTrackColumns);
    for (int i = 0; i < kTrackColumns; ++i) {
      const SQLite::Column c = st.getColumn(i);
      switch (c.getType()) {
        case SQLITE_INTEGER:
          row.emplace_back(c.getInt64());
          break;
        case SQLITE_FLOAT:
          row.emplace_back(c.getDouble());
          break;
        case SQLITE_NULL:
          row.emplace_back(std::monostate{});
          break;
        default:
          row.emplace_back(c.getString());
          break;
      }
    }
    out.rows.rows.push_back(std::move(row));
    out.ids.push_back(st.getColumn(kTrackColumns).getInt64());
  }
  return out;
}

}  // namespace quillon
