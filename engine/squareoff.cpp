/*
 * Books the results of later sheets into an expiring sheet at settlement prices read from a
 * comma-separated file. SquareOffLaterSheets collects the contract keys through SquareOffKeys and
 * lets one SettlementPrices fetch them in a single pass; SqareOffSheet then takes the prices from
 * that cache, turns positions into postings and applies them, with the charge moves, inside one
 * savepoint. Both steps build their keys with the same helpers, because a key matches a file line
 * only character for character. Problems are collected as messages and shown once the savepoint
 * has ended.
 */
#include "squareoff.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <cctype>
#include <cmath>

#include "numbers.h"
#include "quillonerror.h"
#include "sheetkey.h"
#include "tradefilereader.h"
#include "tradeposting.h"

namespace quillon {

namespace {

// The first five fields of a settlement-file line joined by commas (the line up to its fifth
// comma), and its tenth field; false for a line of fewer than five fields.
bool splitLine(std::string_view line, std::string_view& key,
               std::optional<std::string_view>& tenth) {
  size_t start = 0;
  size_t field = 0;
  tenth.reset();
  for (;;) {
    const size_t comma = line.find(',', start);
    const size_t end = comma == std::string_view::npos ? line.size() : comma;
    ++field;
    // Here `end` is the fifth comma or the end of the line: "a,b,c,d,e,f" gives "a,b,c,d,e", a
    // view that lasts only as long as the line's text.
    if (field == 5) key = line.substr(0, end);
    if (field == 10) {
      tenth = line.substr(start, end - start);
      return true;
    }
    if (comma == std::string_view::npos) return field >= 5;
    start = comma + 1;
  }
}

// A key as splitLine gives a line's; nothing for a key no line can have (a field with a comma).
std::optional<std::string> joinedKey(const SettlementKey& k) {
  std::string out;
  bool first = true;
  for (const std::string* f : {&k.Instrument, &k.Symbol, &k.Expiry, &k.Strike, &k.CP}) {
    // A symbol "A,B" would join to the same text as the two fields "A" and "B" and could match a
    // line of another contract.
    if (f->find(',') != std::string::npos) return std::nullopt;
    if (!first) out += ',';
    first = false;
    out += *f;
  }
  return out;
}

// The test is written as !(price >= 0) so that a NaN, which fails the comparison, is refused along
// with negative numbers, while 0 passes.
std::optional<double> priceOf(std::optional<std::string_view> tenth) {
  if (!tenth) return std::nullopt;
  const auto price = readNumber(*tenth);
  // A negative settlement price is no price.
  if (!price || !(*price >= 0)) return std::nullopt;
  return price;
}

}  // namespace

// Cached keys are left out of `wanted`, so a repeated request costs no file access once the file
// has been opened. A failure sticks: later calls return false at once without trying the file
// again.
bool SettlementPrices::read(const std::vector<SettlementKey>& keys) {
  if (unreadable_) return false;
  std::unordered_map<std::string, bool> wanted;  // the keys to read, and whether one was found
  for (const auto& k : keys) {
    const auto joined = joinedKey(k);
    if (!joined) continue;
    if (prices_.find(*joined) == prices_.end()) wanted.emplace(*joined, false);
  }
  if (opened_ && wanted.empty()) return true;
  std::unordered_map<std::string, std::optional<double>> found;
  try {
    TradeFileReader reader(path_);
    if (reader.utf16()) {
      unreadable_ = true;
      return false;
    }
    opened_ = true;
    // Counts the wanted keys still without a line; at 0 the reading stops, so the rest of the file
    // is passed by, and a first call with no keys only opens it.
    size_t left = wanted.size();
    TradeFileReader::Line line;
    std::string_view key;
    std::optional<std::string_view> tenth;
    while (left > 0 && reader.next(line)) {
      if (line.overlong || !splitLine(line.text, key, tenth)) continue;
      // The first matching line of a key decides it.
      const auto it = wanted.find(std::string(key));
      // A key whose first line held no usable price counts as found too, so a later duplicate line
      // cannot supply one.
      if (it == wanted.end() || it->second) continue;
      it->second = true;
      found.emplace(it->first, priceOf(tenth));
      --left;
    }
  } catch (const QuillonError&) {
    unreadable_ = true;
    return false;
  }
  // Keys without a line are stored as well, with no value, so that a contract the file lacks is
  // not searched for again.
  for (auto& [k, f] : wanted) {
    const auto it = found.find(k);
    prices_[k] = it == found.end() ? std::nullopt : it->second;
  }
  return true;
}

std::optional<double> SettlementPrices::price(const SettlementKey& key) {
  const auto joined = joinedKey(key);
  if (!joined || !read({key})) return std::nullopt;
  const auto it = prices_.find(*joined);
  return it == prices_.end() ? std::nullopt : it->second;
}

namespace {

std::string notFoundText(const SettlementKey& k) {
  return k.Instrument + " " + k.Symbol + " " + k.Strike + " " + k.CP;
}

const char* const kNotFoundTitle = "[NOT FOUND!]";

}  // namespace

// Reads the file anew at each call, as the cache lives only here. A returned 0 may be a real
// settlement at 0 or a contract not found; only the message box tells them apart.
double GetSettlementPrice(AppState& state, const std::string& BhavCopy,
                          const std::string& Instrument, const std::string& Symbol,
                          const std::string& Expiry, const std::string& Strike,
                          const std::string& CP) {
  const SettlementKey key{Instrument, Symbol, Expiry, Strike, CP};
  SettlementPrices prices(BhavCopy);
  if (const auto price = prices.price(key)) return *price;
  state.app.MsgBox(notFoundText(key), MsgButtons::OK, MsgIcon::None, kNotFoundTitle);
  return 0;
}

std::string settlementExpiry(const std::string& expiry) {
  const auto d = parseDate(expiry);
  if (!d) return expiry;
  std::string month = monthAbbrev(static_cast<unsigned>(d->month()));
  // Letters after the first are lowered, "MAR" becoming "Mar", and the day gets two digits, so 5
  // March 2024 reads "05-Mar-2024". Another spelling would give a key that matches no line.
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
  // With Q = 50, A = 100 and S = 110, the first two legs close 50 units at their own average,
  // which yields no result, and open them again at 110. The last two leave the units of `to`
  // unchanged and book 50 × (110 - 100) = 500 there.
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
  // Ends the read the statement holds; SQLite refuses new bindings on a statement that still
  // stands on a row.
  q.reset();
  return found;
}

void refreshWindow(AppState& state, const std::string& sheet) {
  const int slot = state.registry.FindSheetWindow(sheet);
  if (slot < 0) return;
  if (SheetWindow* w = state.registry.window(slot)) w->RefreshFlexGrids();
}

}  // namespace

namespace {

// SquareOffKeys and SqareOffSheet fetch these columns by position, so a change of their order must
// be carried into both.
const char* const kPairRowQuery =
    "SELECT [Symbol], [Expiry], [Future], [Traded], [FutR], [ExpFuture], [ExpOptions] FROM "
    "[TempSheetList] WHERE [Sheet] = ?";
const char* const kPairStrikesQuery =
    "SELECT [Strike], [C_P], [Units], [Traded] FROM [TempSheets] WHERE [Sheet] = ? AND "
    "([Units] <> 0 OR [Traded] <> 0) ORDER BY rowid";

SettlementKey futureKey(bool index, const std::string& symbol, const std::string& expiry) {
  return {index ? "FUTIDX" : "FUTSTK", symbol, expiry, "0", "XX"};
}

// The type is the first letter of `cp` plus E for an index symbol or A for any other: "C" becomes
// "CE" or "CA".
SettlementKey optionKey(bool index, const std::string& symbol, const std::string& expiry,
                        double strike, const std::string& cp) {
  return {index ? "OPTIDX" : "OPTSTK", symbol, expiry, decimalText(strike),
          cp.substr(0, 1) + (index ? "E" : "A")};
}

}  // namespace

// Follows the same conditions as the look-ups in SqareOffSheet. A key left out here would still be
// found there through price(), but at the cost of another pass through the file.
std::vector<SettlementKey> SquareOffKeys(Database& db, const std::string& FromSheet,
                                         const SquareOffChoice& choice) {
  std::vector<SettlementKey> keys;
  SQLite::Statement& row = db.cached(kPairRowQuery);
  row.bind(1, FromSheet);
  if (!row.executeStep()) {
    row.reset();
    return keys;
  }
  const std::string symbol = row.getColumn(0).getString();
  const std::string expiry = settlementExpiry(row.getColumn(1).getString());
  const int64_t future = row.getColumn(2).getInt64();
  row.reset();
  const bool index = isIndexSymbol(symbol);
  if (choice.Futures && future != 0) keys.push_back(futureKey(index, symbol, expiry));
  if (choice.Options) {
    SQLite::Statement& strikes = db.cached(kPairStrikesQuery);
    strikes.bind(1, FromSheet);
    while (strikes.executeStep()) {
      if (strikes.getColumn(2).getInt64() == 0) continue;
      keys.push_back(optionKey(index, symbol, expiry, strikes.getColumn(0).getDouble(),
                               strikes.getColumn(1).getString()));
    }
    strikes.reset();
  }
  return keys;
}

bool SqareOffSheet(AppState& state, const std::string& ToSheet, const std::string& FromSheet,
                   const SquareOffChoice& choice) {
  SettlementPrices prices(choice.BhavcopyPath);
  return SqareOffSheet(state, ToSheet, FromSheet, choice, prices);
}

void SquareOffLaterSheets(AppState& state, const std::string& ToSheet,
                          const std::vector<std::string>& later, const SquareOffChoice& choice) {
  SettlementPrices prices(choice.BhavcopyPath);
  // Every price of every pair, in one reading of the file.
  if (!choice.BhavcopyPath.empty()) {
    std::vector<SettlementKey> keys;
    for (const std::string& sheet : later) {
      for (auto& k : SquareOffKeys(state.db, sheet, choice)) keys.push_back(std::move(k));
    }
    // The result can be ignored, because SettlementPrices remembers a failure and each pair then
    // reports it through its own read().
    prices.read(keys);
  }
  for (const std::string& sheet : later) SqareOffSheet(state, ToSheet, sheet, choice, prices);
}

// Prices and legs are gathered first, and nothing is posted when `missing` is set. The result
// turns true only after the savepoint is released.
bool SqareOffSheet(AppState& state, const std::string& ToSheet, const std::string& FromSheet,
                   const SquareOffChoice& choice, SettlementPrices& prices) {
  // A settlement file that cannot be read (missing, a folder, unreadable) is not found.
  if (choice.BhavcopyPath.empty() || !prices.read(SquareOffKeys(state.db, FromSheet, choice))) {
    state.app.MsgBox("File Not Found!\r" + choice.BhavcopyPath, MsgButtons::OK);
    return false;
  }

  std::vector<std::pair<std::string, std::string>> messages;  // text, title
  std::vector<Leg> postings;
  double expFuture = 0, expOptions = 0;
  bool booked = false;
  try {
    Database& db = state.db;
    SQLite::Statement& row = db.cached(kPairRowQuery);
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
    // A missing price returns 0 and lets the gathering go on, so that each missing contract gets
    // its own message; that 0 is never posted, because `missing` blocks the postings.
    const auto lookUp = [&](const SettlementKey& key) -> double {
      const auto price = prices.price(key);
      if (!price) {
        messages.push_back({notFoundText(key), kNotFoundTitle});
        missing = true;
        return 0;
      }
      return *price;
    };

    if (choice.Futures) {
      if (future != 0) {
        const double S = lookUp(futureKey(index, symbol, expiry));
        addFour(postings, true, ToSheet, FromSheet, 0, "", static_cast<int32_t>(future), traded, S);
      } else {
        // No units are open, so the result in FutR is moved as 100 notional units, without a
        // settlement price. FutR = 500 gives A = -5 and S = 0: the expiring sheet gains 100 × (0 +
        // 5) = 500 and the later sheet gives up the same amount.
        addFour(postings, true, ToSheet, FromSheet, 0, "", 100, -futR / 100, 0);
      }
    }
    if (choice.Options) {
      SQLite::Statement& strikes = db.cached(kPairStrikesQuery);
      strikes.bind(1, FromSheet);
      struct Row {
        double strike;
        std::string cp;
        int64_t units;
        double traded;
      };
      // Traded is an average price while units are held and an amount of money once they are zero,
      // so the two kinds of row need different postings, and closed ones need no settlement price.
      std::vector<Row> open, closed;
      while (strikes.executeStep()) {
        Row r{strikes.getColumn(0).getDouble(), strikes.getColumn(1).getString(),
              strikes.getColumn(2).getInt64(), strikes.getColumn(3).getDouble()};
        (r.units != 0 ? open : closed).push_back(r);
      }
      strikes.reset();
      for (const Row& r : open) {
        const double S = lookUp(optionKey(index, symbol, expiry, r.strike, r.cp));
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
      // Strikes on the later sheet come from its own rows and need no check. 102.5 passes the
      // rounding test; 102.125 rounds to 102.12 and passes only if the expiring sheet already has
      // that row.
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
      // Earlier legs must be undone with the refused one: after the first of four alone, the later
      // sheet's position would be closed and its result booked nowhere.
      if (refused) {
        unit.rollback();
        messages.push_back({"Invalid", ""});
      } else {
        // Adds before it clears: 40 on the later sheet and 25 on the expiring one become 0 and 65.
        // The two names must differ, or the second statement would wipe out the sum.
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
    // Catches the missing-row failure thrown above as well; the details go to the log and `booked`
    // is still false.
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

// Dates written year first at a fixed width compare in calendar order, "20240328" after
// "20240229". The strict comparison leaves out sheets expiring on `expSort` itself.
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
