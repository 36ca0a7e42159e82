/*
 * Checks the new-sheet boxes, works out the strike prices and writes the rows of a new sheet.
 * CreateNewSheet drives the rest: box checks, symbol and key lookups and the ladder come first and
 * write nothing, then one savepoint covers the deletes and inserts. Each sheet and strike row goes
 * into both the permanent table and its Temp working copy, so the sheet is there without a save
 * and survives the next save, which replaces the permanent tables by the copies.
 */
#include "sheetcreation.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

#include "numbers.h"
#include "quillonerror.h"
#include "sheetkey.h"

namespace quillon {

namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// A text box that must hold words: not empty and not a number.
bool isWordText(const std::string& text) { return !trimmed(text).empty() && !isNumeric(text); }

// A count box: a number whose whole value is at least 1.
std::optional<int32_t> readCount(const std::string& text) {
  const auto n = readNumber(text);
  if (!n) return std::nullopt;
  try {
    // whole rounds to the nearest number with halves to even, so 1.4 gives 1, while 0.5 gives 0
    // and is refused.
    const int32_t w = whole(*n);
    if (w < 1) return std::nullopt;
    return w;
  } catch (const QuillonError&) {
    // whole throws for a number beyond 32 bits; that is a bad box here, not a failure.
    return std::nullopt;
  }
}

std::optional<double> readPositive(const std::string& text) {
  const auto n = readNumber(text);
  // Written as a negated comparison so that a NaN is refused too; *n <= 0 would let it pass.
  if (!n || !(*n > 0)) return std::nullopt;
  return n;
}

std::string expSortText(const Date& d) {
  char buf[16];
  // Padding with zeros to eight digits makes the texts sort in the same order as the numbers,
  // which ordering by ExpSort relies on.
  std::snprintf(buf, sizeof buf, "%08d", static_cast<int>(sortKey(d)));
  return buf;
}

// These 44 names, the count of placeholders and the order of the binds in insertSheetRow belong
// together; a new column needs a change in all three.
const char* const kSheetColumns =
    "([Sheet],[Balance],[Expense],[Market],[CallIV],[PutIV],[DNeutral],[Delta],[Gamma],[Vega],"
    "[Theta],[Rho],[Future],[Traded],[Equity],[ETraded],[FutR],[EquR],[CallR],[PutR],[FutU],"
    "[EquU],[CallU],[PutU],[ExpFuture],[ExpEquity],[ExpOptions],[Expiry],[CreatedOn],[Name],"
    "[Below],[Above],[PriceDiff],[IntRate],[Days],[Prim],[PrimR],[Stock],[Symbol],[ExpSort],"
    "[SPAN Margin],[Exposure],[Exposure Margin],[NetBalance])";

void insertSheetRow(Database& db, const std::string& table, const NewSheet& s,
                    const Date& createdOn) {
  std::string sql = "INSERT INTO " + bracket(table) + " " + kSheetColumns + " VALUES (";
  for (int i = 0; i < 44; ++i) sql += i == 0 ? "?" : ",?";
  sql += ")";
  SQLite::Statement st(db.sql(), sql);
  int i = 1;
  st.bind(i++, s.key);
  st.bind(i++, 0);  // Balance
  st.bind(i++, 0);  // Expense
  st.bind(i++, s.middle);
  for (int k = 0; k < 23; ++k) st.bind(i++, 0);  // CallIV .. ExpOptions
  st.bind(i++, formatDate(s.expiry));
  st.bind(i++, formatDate(createdOn));
  st.bind(i++, s.name);
  st.bind(i++, s.below);
  st.bind(i++, s.above);
  st.bind(i++, s.priceDiff);
  st.bind(i++, s.intRate);
  for (int k = 0; k < 4; ++k) st.bind(i++, 0);  // Days, Prim, PrimR, Stock
  // Taken from the key, not from the symbol box: NIFTYJAN stores NIFTY.
  st.bind(i++, symbolOfKey(s.key));
  st.bind(i++, expSortText(s.expiry));
  for (int k = 0; k < 4; ++k)
    st.bind(i++, 0);  // SPAN Margin, Exposure, Exposure Margin, NetBalance
  st.exec();
}

void insertStrikeRow(Database& db, const std::string& table, const std::string& key, double strike,
                     const char* cp) {
  auto& st = db.cached("INSERT INTO " + bracket(table) +
                       " ([Strike],[C_P],[Units],[Traded],[Price],[IV],[Delta],[Gamma],[Theta],"
                       "[Vega],[Rho],[DVal],[GVal],[TVal],[VVal],[RVal],[DNeutral],[GNeutral],"
                       "[Sheet]) VALUES (?,?,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,?)");
  st.bind(1, strike);
  st.bind(2, cp);
  st.bind(3, key);
  st.exec();
  st.reset();
}

}  // namespace

std::optional<NewSheetRefusal> CheckNewSheetBoxes(const NewSheetInput& in, NewSheet* out) {
  NewSheet s;
  if (!isWordText(in.key)) return NewSheetRefusal{NewSheetField::Key, "Symbol! Invalid"};
  if (!isWordText(in.name)) return NewSheetRefusal{NewSheetField::Name, "Name! Invalid"};
  const auto middle = readPositive(in.middle);
  if (!middle) return NewSheetRefusal{NewSheetField::Middle, "Middle! Invalid"};
  const auto below = readCount(in.below);
  if (!below) return NewSheetRefusal{NewSheetField::Up, "Up! Invalid"};
  const auto above = readCount(in.above);
  if (!above) return NewSheetRefusal{NewSheetField::Down, "Down! Invalid"};
  const auto step = readPositive(in.priceDiff);
  if (!step) return NewSheetRefusal{NewSheetField::PriceDiff, "Price Diff! Invalid"};
  const auto rate = readNumber(in.intRate);
  if (!rate) return NewSheetRefusal{NewSheetField::IntRate, "Interest Rate! Invalid"};
  if (out) {
    s.key = in.key;
    s.name = in.name;
    s.middle = *middle;
    s.below = *below;
    s.above = *above;
    s.priceDiff = *step;
    s.intRate = *rate;
    s.expiry = in.expiry;
    *out = std::move(s);
  }
  return std::nullopt;
}

std::vector<double> StrikeLadder(double middle, int32_t below, int32_t above, double priceDiff) {
  double lower = middle - below * priceDiff;
  // With middle 100, below 3, above 2 and a step of 50, lower would be -50 and becomes 50; upper
  // is 200, n is 3 and the strikes are 50, 100, 150 and 200.
  if (lower <= 0) lower = priceDiff;
  const double upper = middle + above * priceDiff;
  // Rounding to the nearest whole number absorbs floating-point error: a quotient of 4.9999999
  // still gives 5 steps. A count beyond 32 bits throws.
  const int32_t n = whole((upper - lower) / priceDiff);
  std::vector<double> strikes;
  // n can be negative when above is 0 and lower was raised past the middle; the cast to size_t
  // would then ask for a huge block.
  if (n >= 0) strikes.reserve(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= n; ++i) {
    // Each strike is worked out from lower rather than from the one before, so rounding errors do
    // not add up.
    const double strike = roundEven(lower + i * priceDiff, 2);
    if (!strikes.empty() && strikes.back() >= strike) continue;
    strikes.push_back(strike);
  }
  return strikes;
}

Date LastThursday(const Date& d) {
  using namespace std::chrono;
  // Step to the first day of the next month, then back at least one day to a Thursday.
  const year_month next = year_month{d.year(), d.month()} + months{1};
  sys_days day{year_month_day{next.year(), next.month(), std::chrono::day{1}}};
  do {
    // For April 2025 the search starts at 1 May, itself a Thursday; stepping back first skips it
    // and ends on 24 April.
    day -= days{1};
  } while (weekday{day} != Thursday);
  return year_month_day{day};
}

std::string defaultInterestRate(const std::string& symbol) {
  return isIndexSymbol(symbol) ? "0" : "10";
}

std::vector<std::string> ScriptSymbols(Database& db) {
  SQLite::Statement st(db.sql(), "select Symbol from [ScriptMaster] Order by Symbol");
  std::vector<std::string> symbols;
  while (st.executeStep()) symbols.push_back(st.getColumn(0).getString());
  return symbols;
}

bool symbolInScriptMaster(Database& db, const std::string& symbol) {
  SQLite::Statement st(db.sql(),
                       "SELECT 1 FROM [ScriptMaster] WHERE [Symbol] = ? COLLATE NOCASE LIMIT 1");
  st.bind(1, symbol);
  return st.executeStep();
}

bool sheetExists(Database& db, const std::string& key) {
  SQLite::Statement st(db.sql(),
                       "SELECT 1 FROM [TempSheetList] WHERE [Sheet] = ? COLLATE NOCASE LIMIT 1");
  st.bind(1, key);
  return st.executeStep();
}

// Has no savepoint of its own, so a caller that needs all four rows or none must hold one, as
// CreateNewSheet does.
void InsertStrikeRows(Database& db, const std::string& key, double strike) {
  const double s = roundEven(strike, 2);
  insertStrikeRow(db, "Sheets", key, s, "CE");
  insertStrikeRow(db, "TempSheets", key, s, "CE");
  insertStrikeRow(db, "Sheets", key, s, "PE");
  insertStrikeRow(db, "TempSheets", key, s, "PE");
}

std::optional<NewSheetRefusal> CreateNewSheet(Database& db, const NewSheetInput& in,
                                              const Date& createdOn) {
  NewSheet s;
  if (auto refusal = CheckNewSheetBoxes(in, &s)) return refusal;
  if (!symbolInScriptMaster(db, in.symbol)) {
    return NewSheetRefusal{NewSheetField::Symbol, "Symbol Not Found in ScriptMaster! Invalid"};
  }
  if (sheetExists(db, s.key)) return NewSheetRefusal{NewSheetField::None, "Already Exist!" + s.key};

  // The ladder is worked out before anything is written, so a count too large to step through
  // fails with nothing touched.
  const std::vector<double> strikes = StrikeLadder(s.middle, s.below, s.above, s.priceDiff);

  Savepoint work(db);
  for (const char* table :
       {"SheetList", "TempSheetList", "Sheets", "TempSheets", "Track", "TempTrack"}) {
    // sheetExists looked only in TempSheetList, so the other five tables may still hold rows under
    // this key; they would mix with the new strikes and trades.
    SQLite::Statement del(db.sql(),
                          "DELETE FROM " + bracket(table) + " WHERE [Sheet] = ? COLLATE NOCASE");
    del.bind(1, s.key);
    del.exec();
  }
  insertSheetRow(db, "SheetList", s, createdOn);
  insertSheetRow(db, "TempSheetList", s, createdOn);
  for (double strike : strikes) InsertStrikeRows(db, s.key, strike);
  // Everything before this is undone if a statement throws, because the savepoint is left
  // unreleased.
  work.release();
  return std::nullopt;
}

}  // namespace quillon
