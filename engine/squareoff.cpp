#include "squareoff.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

#include "numbers.h"
#include "quillonerror.h"
#include "sheetkey.h"
#include "tradeposting.h"

namespace quillon {

std::optional<double> FindSettlementPrice(std::string_view fileText, const SettlementKey& key) {
  const std::array<const std::string*, 5> wanted{&key.Instrument, &key.Symbol, &key.Expiry,
                                                 &key.Strike, &key.CP};
  size_t pos = 0;
  while (pos < fileText.size()) {
    size_t end = fileText.find('\n', pos);
    if (end == std::string_view::npos) end = fileText.size();
    std::string_view line = fileText.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Fields 1 to 5 compared as they come; a line ends its comparison at its first difference.
    size_t start = 0;
    size_t field = 0;
    bool matches = true;
    while (field < 5) {
      const size_t comma = line.find(',', start);
      if (comma == std::string_view::npos && field < 4) {
        matches = false;  // fewer than five fields
        break;
      }
      const std::string_view value = line.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      if (value != *wanted[field]) {
        matches = false;
        break;
      }
      ++field;
      if (comma == std::string_view::npos) {
        start = line.size() + 1;
        break;
      }
      start = comma + 1;
    }
    if (!matches) continue;
    // Fields 6 to 9 passed over; the tenth is the price.
    for (; field < 9; ++field) {
      if (start > line.size()) return std::nullopt;
      const size_t comma = line.find(',', start);
      if (comma == std::string_view::npos) return std::nullopt;
      start = comma + 1;
    }
    if (start > line.size()) return std::nullopt;
    const size_t comma = line.find(',', start);
    const std::string_view tenth = line.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    return readNumber(tenth);
  }
  return std::nullopt;
}

std::optional<std::string> ReadSettlementFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

namespace {

std::string notFoundText(const SettlementKey& k) {
  return k.Instrument + " " + k.Symbol + " " + k.Strike + " " + k.CP;
}

const char* const kNotFoundTitle = "[NOT FOUND!]";

}  // namespace

double GetSettlementPrice(AppState& state, const std::string& BhavCopy,
                          const std::string& Instrument, const std::string& Symbol,
                          const std::string& Expiry, const std::string& Strike,
                          const std::string& CP) {
  const SettlementKey key{Instrument, Symbol, Expiry, Strike, CP};
  std::optional<double> price;
  if (const auto text = ReadSettlementFile(BhavCopy)) price = FindSettlementPrice(*text, key);
  if (price) return *price;
  state.app.MsgBox(notFoundText(key), MsgButtons::OK, MsgIcon::None, kNotFoundTitle);
  return 0;
}

std::string settlementExpiry(const std::string& expiry) {
  const auto d = parseDate(expiry);
  if (!d) return expiry;
  std::string month = monthAbbrev(static_cast<unsigned>(d->month()));
  for (size_t i = 1; i < month.size(); ++i) {
    month[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(month[i])));
  }
  const unsigned day = static_cast<unsigned>(d->day());
  std::string text = (day < 10 ? "0" : "") + std::to_string(day) + "-" + month + "-" +
                     std::to_string(static_cast<int>(d->year()));
  return text;
}

namespace {

// One of the four postings of a position.
struct Leg {
  bool future = true;
  std::string sheet;
  double strike = 0;
  std::string cp;
  int32_t qty = 0;
  double price = 0;
};

// The four postings that re-base Q units at average A on the later sheet to S and book Q × (S - A)
// into the expiring sheet, in the order the averaging rule needs.
void addFour(std::vector<Leg>& out, bool future, const std::string& to, const std::string& from,
             double strike, const std::string& cp, int32_t Q, double A, double S) {
  out.push_back({future, from, strike, cp, -Q, A});
  out.push_back({future, from, strike, cp, Q, S});
  out.push_back({future, to, strike, cp, Q, A});
  out.push_back({future, to, strike, cp, -Q, S});
}

bool hasStrikeRow(Database& db, const std::string& sheet, double strike, const std::string& cp) {
  SQLite::Statement& q = db.cached(
      "SELECT 1 FROM [TempSheets] WHERE [Sheet] = ? AND [Strike] = ? AND [C_P] = ? LIMIT 1");
  q.bind(1, sheet);
  q.bind(2, strike);
  q.bind(3, cp);
  const bool found = q.executeStep();
  q.reset();
  return found;
}

void refreshWindow(AppState& state, const std::string& sheet) {
  const int slot = state.registry.FindSheetWindow(sheet);
  if (slot < 0) return;
  if (SheetWindow* w = state.registry.window(slot)) w->RefreshFlexGrids();
}

}  // namespace

bool SqareOffSheet(AppState& state, const std::string& ToSheet, const std::string& FromSheet,
                   const SquareOffChoice& choice) {
  std::optional<std::string> file;
  if (!choice.BhavcopyPath.empty()) file = ReadSettlementFile(choice.BhavcopyPath);
  if (!file) {
    state.app.MsgBox("File Not Found!\r" + choice.BhavcopyPath, MsgButtons::OK);
    return false;
  }

  std::vector<std::pair<std::string, std::string>> messages;  // text, title
  std::vector<Leg> postings;
  double expFuture = 0, expOptions = 0;
  bool booked = false;
  try {
    Database& db = state.db;
    SQLite::Statement& row = db.cached(
        "SELECT [Symbol], [Expiry], [Future], [Traded], [FutR], [ExpFuture], [ExpOptions] FROM "
        "[TempSheetList] WHERE [Sheet] = ?");
    row.bind(1, FromSheet);
    if (!row.executeStep()) {
      row.reset();
      throw QuillonError(errnum::Database, "QUILLON2007",
                         "The sheet " + FromSheet + " has no row in TempSheetList");
    }
    const std::string symbol = row.getColumn(0).getString();
    const std::string expiry = settlementExpiry(row.getColumn(1).getString());
    const int64_t future = row.getColumn(2).getInt64();
    const double traded = row.getColumn(3).getDouble();
    const double futR = row.getColumn(4).getDouble();
    expFuture = row.getColumn(5).getDouble();
    expOptions = row.getColumn(6).getDouble();
    row.reset();
    const bool index = isIndexSymbol(symbol);
    bool missing = false;
    const auto lookUp = [&](const SettlementKey& key) -> double {
      const auto price = FindSettlementPrice(*file, key);
      if (!price) {
        messages.push_back({notFoundText(key), kNotFoundTitle});
        missing = true;
        return 0;
      }
      return *price;
    };

    if (choice.Futures) {
      if (future != 0) {
        const double S = lookUp({index ? "FUTIDX" : "FUTSTK", symbol, expiry, "0", "XX"});
        addFour(postings, true, ToSheet, FromSheet, 0, "", static_cast<int32_t>(future), traded, S);
      } else {
        addFour(postings, true, ToSheet, FromSheet, 0, "", 100, -futR / 100, 0);
      }
    }
    if (choice.Options) {
      const std::string instrument = index ? "OPTIDX" : "OPTSTK";
      SQLite::Statement& strikes = db.cached(
          "SELECT [Strike], [C_P], [Units], [Traded] FROM [TempSheets] WHERE [Sheet] = ? AND "
          "([Units] <> 0 OR [Traded] <> 0) ORDER BY rowid");
      strikes.bind(1, FromSheet);
      struct Row {
        double strike;
        std::string cp;
        int64_t units;
        double traded;
      };
      std::vector<Row> open, closed;
      while (strikes.executeStep()) {
        Row r{strikes.getColumn(0).getDouble(), strikes.getColumn(1).getString(),
              strikes.getColumn(2).getInt64(), strikes.getColumn(3).getDouble()};
        (r.units != 0 ? open : closed).push_back(r);
      }
      strikes.reset();
      for (const Row& r : open) {
        const std::string type = r.cp.substr(0, 1) + (index ? "E" : "A");
        const double S = lookUp({instrument, symbol, expiry, decimalText(r.strike), type});
        addFour(postings, false, ToSheet, FromSheet, r.strike, r.cp, static_cast<int32_t>(r.units),
                r.traded, S);
      }
      for (const Row& r : closed) {
        addFour(postings, false, ToSheet, FromSheet, r.strike, r.cp, 100, -r.traded / 100, 0);
      }
    }

    // A strike that the expiring sheet lacks is added to it by the posting, which can only find
    // the new row again when the strike has at most two decimals; otherwise the posting would
    // stop the pair with a message while the unit of work is open.
    for (const Leg& p : postings) {
      if (p.future || p.sheet != ToSheet || roundEven(p.strike, 2) == p.strike ||
          hasStrikeRow(db, p.sheet, p.strike, p.cp)) {
        continue;
      }
      messages.push_back(
          {"Record Not Found :\rStrike = " + decimalText(p.strike) + "\rOption = " + p.cp, ""});
      missing = true;
      break;
    }

    if (!missing) {
      const std::string timed = state.nowText();
      Savepoint unit(db);
      bool refused = false;
      for (const Leg& p : postings) {
        // Moves of position and value only: no trade row, no charge.
        Posting trade = p.future
                            ? Posting::manual(p.sheet, p.qty, p.price, timed)
                            : Posting::manualOption(p.sheet, p.strike, p.cp, p.qty, p.price, timed);
        trade.DBEntry = false;
        trade.CalExpense = false;
        const bool posted = p.future ? ModifyFuture(state, trade) : ModifyOption(state, trade);
        if (!posted) {
          refused = true;
          break;
        }
      }
      if (refused) {
        unit.rollback();
        messages.push_back({"Invalid", ""});
      } else {
        const auto move = [&db, &ToSheet, &FromSheet](const char* column, double amount) {
          SQLite::Statement add(db.sql(), "UPDATE [TempSheetList] SET " + bracket(column) + " = " +
                                              bracket(column) + " + ? WHERE [Sheet] = ?");
          add.bind(1, amount);
          add.bind(2, ToSheet);
          add.exec();
          SQLite::Statement clear(
              db.sql(), "UPDATE [TempSheetList] SET " + bracket(column) + " = 0 WHERE [Sheet] = ?");
          clear.bind(1, FromSheet);
          clear.exec();
        };
        if (choice.Futures) move("ExpFuture", expFuture);
        if (choice.Options) move("ExpOptions", expOptions);
        unit.release();
        booked = true;
      }
    }
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "SQUAREOFF");
    messages.push_back({"Invalid", ""});
  }

  for (const auto& [text, title] : messages) {
    state.app.MsgBox(text, MsgButtons::OK, MsgIcon::None, title);
  }
  refreshWindow(state, FromSheet);
  refreshWindow(state, ToSheet);
  return booked;
}

std::vector<std::string> SheetsExpiringOn(Database& db, const std::string& expSort) {
  SQLite::Statement q(db.sql(), "SELECT [Sheet] FROM [TempSheetList] WHERE [ExpSort] = ?");
  q.bind(1, expSort);
  std::vector<std::string> out;
  while (q.executeStep()) out.push_back(q.getColumn(0).getString());
  return out;
}

std::vector<std::string> LaterSheetsOfSymbol(Database& db, const std::string& symbol,
                                             const std::string& expSort) {
  SQLite::Statement q(db.sql(),
                      "SELECT [Sheet] FROM [TempSheetList] WHERE [Symbol] = ? AND [ExpSort] > ?");
  q.bind(1, symbol);
  q.bind(2, expSort);
  std::vector<std::string> out;
  while (q.executeStep()) out.push_back(q.getColumn(0).getString());
  return out;
}

}  // namespace quillon
