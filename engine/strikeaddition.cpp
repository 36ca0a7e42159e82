/*
 * Works out and writes the strikes that extend a sheet's ladder at either end. AddStrikes parses
 * the boxes, reads the active sheet's bounds from TempSheets and refuses when they differ from the
 * bound shown. StrikesToAdd then computes the list without touching the database, from the bounds
 * and the strikes already there, and the rows go in under one Savepoint.
 */
#include "strikeaddition.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "numbers.h"
#include "quillonerror.h"
#include "sheetcreation.h"

namespace quillon {

namespace {

std::string trimmedUpper(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  std::string out = s.substr(first, last - first + 1);
  // The cast keeps bytes above 127 from reaching toupper as negative values, which it does not
  // accept.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Compares at four decimals, so binary noise in a stored or parsed strike does not make equal
// strikes differ.
bool sameStrike(double a, double b) { return roundEven(a, 4) == roundEven(b, 4); }

std::vector<double> sheetStrikes(Database& db, const std::string& key) {
  SQLite::Statement st(db.sql(), "SELECT DISTINCT [Strike] FROM [TempSheets] WHERE [Sheet] = ?");
  st.bind(1, key);
  std::vector<double> out;
  while (st.executeStep()) out.push_back(st.getColumn(0).getDouble());
  return out;
}

}  // namespace

std::optional<StrikeBounds> SheetStrikeBounds(Database& db, const std::string& key) {
  SQLite::Statement st(db.sql(),
                       "SELECT MIN([Strike]), MAX([Strike]) FROM [TempSheets] WHERE [Sheet] = ?");
  st.bind(1, key);
  // MIN and MAX without GROUP BY give one row even when nothing matches, with both columns NULL,
  // so the null test is what finds an empty sheet.
  if (!st.executeStep() || st.getColumn(0).isNull()) return std::nullopt;
  return StrikeBounds{st.getColumn(0).getDouble(), st.getColumn(1).getDouble()};
}

std::optional<SheetLadder> SheetLadderOf(Database& db, const std::string& key) {
  SQLite::Statement st(db.sql(),
                       "SELECT [PriceDiff], [Above] FROM [TempSheetList] WHERE [Sheet] = ?");
  st.bind(1, key);
  if (!st.executeStep()) return std::nullopt;
  return SheetLadder{st.getColumn(0).getDouble(), st.getColumn(1).getInt()};
}

std::vector<std::string> SheetKeys(Database& db) {
  SQLite::Statement st(db.sql(),
                       "SELECT [Sheet] FROM [TempSheetList] ORDER BY [ExpSort], [Symbol]");
  std::vector<std::string> out;
  while (st.executeStep()) out.push_back(st.getColumn(0).getString());
  return out;
}

std::vector<double> StrikesToAdd(const StrikeBounds& bounds, int32_t count, double step,
                                 AddSide side, const std::vector<double>& existing) {
  std::vector<double> candidates;
  // The negated comparison also turns away a NaN step, which `step <= 0` would let through.
  if (count < 1 || !(step > 0)) return candidates;
  if (side == AddSide::Above) {
    for (int32_t k = 1; k <= count; ++k) candidates.push_back(bounds.highest + k * step);
  } else {
    const double L = bounds.lowest;
    // Lowest 100, step 10 and count 3 give 70, 80, 90; count 10 would reach 0 and takes the other
    // branch.
    if (L - count * step > 0) {
      for (int32_t k = count; k >= 1; --k) candidates.push_back(L - k * step);
    } else {
      // Too close to zero for the whole run: fill from one step up to one step below the bound.
      const double lower = step;
      const double upper = L - step;
      const double span = (upper - lower) / step;
      // Lowest 40, step 10 and count 4: the span is (30 - 10) / 10 = 2, giving 10, 20, 30.
      const int32_t n = span < 0 ? -1 : whole(span);
      if (n < 0) {
        // With lowest 15 and step 10 this yields 10; with lowest 8 the filter below drops it, and
        // the result is empty.
        candidates.push_back(step);
      } else {
        for (int32_t i = 0; i <= n && i < count; ++i) candidates.push_back(lower + i * step);
      }
    }
  }

  std::vector<double> out;
  for (double c : candidates) {
    const double s = roundEven(c, 2);
    if (!(s > 0)) continue;
    // Rounding can put a candidate back on the bound: highest 100 with step 0.001 gives 100.00,
    // which is not above it.
    if (side == AddSide::Above ? !(s > bounds.highest) : !(s < bounds.lowest)) continue;
    const auto repeats = [s](double e) { return sameStrike(e, s); };
    if (std::any_of(existing.begin(), existing.end(), repeats)) continue;
    // A step finer than two decimals can round several candidates to one strike.
    if (std::any_of(out.begin(), out.end(), repeats)) continue;
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

AddStrikeOutcome AddStrikes(Database& db, const AddStrikeInput& in) {
  AddStrikeOutcome result;
  const auto refuse = [&result](AddStrikeField field, std::string message) {
    result.refusedAt = field;
    result.message = std::move(message);
    return result;
  };

  int32_t count = 0;
  const auto n = readNumber(in.strikes);
  try {
    // When whole() throws, count stays 0 and the box is refused like any other bad entry.
    if (n) count = whole(*n);
  } catch (const QuillonError&) {
    count = 0;
  }
  if (!n || count < 1) return refuse(AddStrikeField::Strikes, "Strikes! Invalid");
  const auto step = readNumber(in.priceDiff);
  if (!step || !(*step > 0)) return refuse(AddStrikeField::PriceDiff, "Price Diff! Invalid");

  const std::string key = trimmedUpper(in.activeKey);
  if (key.empty()) return refuse(AddStrikeField::None, "Load a Sheet First");
  const auto active = SheetStrikeBounds(db, key);

  StrikeBounds bounds;
  if (in.side == AddSide::Above) {
    const auto shown = readNumber(in.shownHighest);
    // The label shows the sheet chosen in the list, but the rows go to the active sheet, so the
    // two bounds must agree first.
    if (!active || !shown || !sameStrike(active->highest, *shown)) {
      return refuse(AddStrikeField::None, "Max Strike is " +
                                              (active ? decimalText(active->highest) : "") +
                                              "Not " + in.shownHighest);
    }
    bounds = {active->lowest, *shown};
  } else {
    const auto shown = readNumber(in.shownLowest);
    if (!active || !shown || !sameStrike(active->lowest, *shown)) {
      return refuse(
          AddStrikeField::None,
          "Min Strike is " + (active ? decimalText(active->lowest) : "") + "Not " + in.shownLowest);
    }
    bounds = {*shown, active->highest};
  }

  result.added = StrikesToAdd(bounds, count, *step, in.side, sheetStrikes(db, key));
  // An insert that throws skips release(), so no strike of the batch stays. An empty list writes
  // nothing and is still no refusal.
  Savepoint work(db);
  for (double strike : result.added) InsertStrikeRows(db, key, strike);
  work.release();
  return result;
}

}  // namespace quillon
