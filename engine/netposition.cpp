#include "netposition.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database.h"
#include "dates.h"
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

// The yyyymmdd key of a trade's "dd/mm/yyyy" date text; 0 when it is no date.
int32_t tradeDay(const char* text, int length) {
  if (length == 10 && text[2] == '/' && text[5] == '/') {
    int32_t digits[8];
    const int at[8] = {6, 7, 8, 9, 3, 4, 0, 1};
    bool plain = true;
    for (int i = 0; i < 8; ++i) {
      const char c = text[at[i]];
      plain = plain && c >= '0' && c <= '9';
      digits[i] = c - '0';
    }
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    // Days up to 28 are in every month; others are checked as the calendar has them.
    if (plain && month >= 1 && month <= 12 && day >= 1 && day <= 28) {
      int32_t key = 0;
      for (const int32_t d : digits) key = key * 10 + d;
      return key;
    }
  }
  const std::optional<Date> d = parseDate(std::string_view(text, static_cast<std::size_t>(length)));
  return d ? sortKey(*d) : 0;
}

enum class Instrument { Future, Equity, Call, Put };

// A statement read through SQLite's own calls: the read of every trade of the book is the hot
// path, and these calls copy nothing.
class RawQuery {
 public:
  RawQuery(Database& db, const char* sql) : db_(db.sql().getHandle()) {
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
  }
  ~RawQuery() { sqlite3_finalize(stmt_); }
  RawQuery(const RawQuery&) = delete;
  RawQuery& operator=(const RawQuery&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  // True while there is a row; a failure is the database's.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }

 private:
  [[noreturn]] void fail() const {
    throw QuillonError(errnum::Database, "QUILLON2007", sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

Date dateOfKey(int32_t key) {
  return Date{std::chrono::year{key / 10000},
              std::chrono::month{static_cast<unsigned>(key / 100 % 100)},
              std::chrono::day{static_cast<unsigned>(key % 100)}};
}

// Every text of `d` that a trade's date may hold and still be read as that date: the day and the
// month in one to four digits (leading zeros), the year in four.
void addSpellings(const Date& d, std::vector<std::string>& out) {
  auto forms = [](unsigned value) {
    std::vector<std::string> texts;
    std::string text = std::to_string(value);
    for (; text.size() <= 4; text.insert(0, 1, '0')) texts.push_back(text);
    return texts;
  };
  const std::string year = formatDate(d).substr(6);
  for (const auto& day : forms(static_cast<unsigned>(d.day()))) {
    for (const auto& month : forms(static_cast<unsigned>(d.month()))) {
      out.push_back(day + "/" + month + "/" + year);
    }
  }
}

// A range of at most this many days is looked up day by day through the date index.
constexpr int kShortRangeDays = 31;

// Makes `trades` the trades of a short range, through the index of the date text, in the table's
// own order (rowid order); leaves it empty (the caller reads the whole table) for a longer range,
// one whose trades are more than an eighth of the table (a read straight through is quicker then),
// or a file without the index.
void rangeTrades(Database& db, int32_t from, int32_t to, std::optional<RawQuery>& trades) {
  const Date first = dateOfKey(from);
  const Date last = dateOfKey(to);
  if (daysBetween(first, last) >= kShortRangeDays) return;
  const ChangeRecord::OwnIndex& index = ChangeRecord::kOwnIndexes[0];
  {
    // The index as the program makes it (on the date text alone, neither partial nor with
    // another collation), or the read would fail.
    SQLite::Statement q(db.sql(),
                        "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ? AND "
                        "tbl_name = 'TempTrack'");
    q.bind(1, index.name);
    if (!q.executeStep() || q.getColumn(0).isNull() || q.getColumn(0).getString() != index.sql) {
      return;
    }
  }
  std::vector<std::string> texts;
  for (Date d = first; sortKey(d) <= to; d = addDays(d, 1)) addSpellings(d, texts);
  std::string list;
  for (std::size_t i = 0; i < texts.size(); ++i) list += i == 0 ? "?" : ", ?";
  const std::string where = std::string(" FROM [TempTrack] INDEXED BY [") + index.name +
                            "] WHERE [Dated] IN (" + list + ")";
  auto bindTexts = [&texts](sqlite3_stmt* q) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      sqlite3_bind_text(q, static_cast<int>(i + 1), texts[i].data(),
                        static_cast<int>(texts[i].size()), SQLITE_TRANSIENT);
    }
  };
  {
    int64_t rows = 0;
    RawQuery size(db, "SELECT MAX(rowid) FROM [TempTrack]");
    if (size.step()) rows = sqlite3_column_int64(size.get(), 0);
    // Counted through the index alone, and only up to the bound.
    const int64_t bound = rows / 8 + 1;
    RawQuery count(db, ("SELECT COUNT(*) FROM (SELECT 1" + where + " LIMIT ?)").c_str());
    bindTexts(count.get());
    sqlite3_bind_int64(count.get(), static_cast<int>(texts.size() + 1), bound);
    if (!count.step() || sqlite3_column_int64(count.get(), 0) >= bound) return;
  }
  trades.emplace(db, ("SELECT [Sheet], [Dated], [F_O], [Strike], [Units], [Traded]" + where +
                      " ORDER BY rowid")
                         .c_str());
  bindTexts(trades->get());
}

void build(AppState& state, int32_t from, int32_t to) {
  Database& db = state.db;
  db.exec("DELETE FROM [NetPosition]");

  struct SheetRow {
    std::string sheet, symbol, expiry;
    double market;
    // The sheet's rows in the order they first appear, found again by instrument and strike.
    std::vector<Position> rows;
    std::map<std::pair<Instrument, double>, std::size_t> index;
  };
  std::vector<SheetRow> sheets;
  {
    SQLite::Statement list(db.sql(),
                           "SELECT [Sheet], [Symbol], [Expiry], [Market] FROM [TempSheetList]");
    while (list.executeStep()) {
      SheetRow s;
      s.sheet = textOf(list.getColumn(0));
      s.symbol = textOf(list.getColumn(1));
      s.expiry = ExpiryCode(textOf(list.getColumn(2)));
      s.market = list.getColumn(3).getDouble();
      sheets.push_back(std::move(s));
    }
  }
  // The sheets by key; a key given twice counts once, as the first row.
  std::unordered_map<std::string_view, std::size_t> byKey;
  for (std::size_t i = 0; i < sheets.size(); ++i) byKey.emplace(sheets[i].sheet, i);

  if (from <= to && !sheets.empty()) {
    // The trades in the table's own order (which gives the rows their order within a sheet,
    // whatever the range): a trade counts by its own date text alone, the date the trade track
    // shows, not by its sort key. Trades of sheets that no longer exist are passed over.
    std::optional<RawQuery> trades;
    rangeTrades(db, from, to, trades);
    if (!trades) {
      trades.emplace(db,
                     "SELECT [Sheet], [Dated], [F_O], [Strike], [Units], [Traded] FROM "
                     "[TempTrack] NOT INDEXED");
    }
    SQLite::Statement optionMark(
        db.sql(),
        "SELECT [Price] FROM [TempSheets] WHERE [C_P] = ? AND [Strike] = ? AND [Sheet] = ?");
    sqlite3_stmt* q = trades->get();
    while (trades->step()) {
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      if (key == nullptr) continue;
      const auto found = byKey.find(std::string_view(key, sqlite3_column_bytes(q, 0)));
      if (found == byKey.end()) continue;
      SheetRow& s = sheets[found->second];

      const auto* dated = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
      if (dated == nullptr) continue;
      const int32_t day = tradeDay(dated, sqlite3_column_bytes(q, 1));
      if (day < from || day > to) continue;

      const auto* typeText = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
      const std::string_view type = typeText ? typeText : "";
      Instrument instrument;
      if (type == "FUT") {
        instrument = Instrument::Future;
      } else if (type == "EQ") {
        instrument = Instrument::Equity;
      } else if (type == "CE") {
        instrument = Instrument::Call;
      } else if (type == "PE") {
        instrument = Instrument::Put;
      } else {
        continue;
      }
      const bool option = instrument == Instrument::Call || instrument == Instrument::Put;
      const double strike = option ? sqlite3_column_double(q, 3) : 0.0;

      auto row = s.index.find({instrument, strike});
      if (row == s.index.end()) {
        double mark = s.market;
        if (option) {
          // A strike without its row has no model price: it is marked at 0.
          optionMark.reset();
          optionMark.bind(1, std::string(type));
          optionMark.bind(2, strike);
          optionMark.bind(3, s.sheet);
          mark = optionMark.executeStep() ? optionMark.getColumn(0).getDouble() : 0.0;
        }
        Position p;
        p.symbol = s.symbol;
        p.sheet = s.sheet;
        p.expiry = s.expiry;
        p.strike = strike;
        p.type = std::string(type);
        p.mark = roundEven(mark, 2);
        s.rows.push_back(std::move(p));
        row = s.index.emplace(std::make_pair(instrument, strike), s.rows.size() - 1).first;
      }

      Position& p = s.rows[row->second];
      const int64_t units = sqlite3_column_int64(q, 4);
      const double traded = sqlite3_column_double(q, 5);
      if (units >= 0) {
        p.buyAvg = WeightedAvgPrice(whole(p.buyQty), p.buyAvg, whole(units), traded, 1);
        p.buyQty = whole(p.buyQty + units);
      } else {
        p.sellAvg = WeightedAvgPrice(whole(p.sellQty), p.sellAvg, whole(-units), traded, 1);
        p.sellQty = whole(p.sellQty - units);
      }
    }
  }

  // The rows sheet by sheet, in the order of the sheets.
  std::vector<Position> rows;
  for (SheetRow& s : sheets) {
    for (Position& p : s.rows) rows.push_back(std::move(p));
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
