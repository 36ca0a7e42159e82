#include "tradeposting.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "database.h"
#include "dates.h"
#include "numbers.h"
#include "quillonerror.h"
#include "sheetkey.h"

namespace quillon {
namespace {

// Where one instrument class keeps its position in the sheet's TempSheetList row. Values are
// written through the columns' own type functions, so that the stored form is reached in the
// statement itself and the column rule has nothing left to rewrite: posting is the hot path of
// every trade-file load.
struct SheetColumns {
  const char* fo;  // F_O of its trade rows
  size_t slot;     // where a load's batch holds the class (HeldSheet::classes)
  HeldStatement selectPosition;
  HeldStatement updatePosition;           // units and price
  HeldStatement updatePositionAndCharge;  // units, price and the charge total
  HeldStatement selectHeld;               // units, price and the charge total, as stored
  HeldStatement writeHeld;                // units and price in their stored form
  HeldStatement writeHeldAndCharge;       // the same and the charge total
};

SheetColumns makeColumns(const char* fo, size_t slot, const char* units, const char* price,
                         const char* charge) {
  const std::string u = bracket(units);
  const std::string p = bracket(price);
  const std::string c = bracket(charge);
  const std::string set = "UPDATE [TempSheetList] SET " + u + " = ?, " + p + " = jet_currency(?)";
  const std::string write = "UPDATE [TempSheetList] SET " + u + " = ?, " + p + " = ?";
  return SheetColumns{
      fo,
      slot,
      HeldStatement("SELECT " + u + ", " + p + " FROM [TempSheetList] WHERE [Sheet] = ?"),
      HeldStatement(set + " WHERE [Sheet] = ?"),
      HeldStatement(set + ", " + c + " = jet_long(" + c + " + ?) WHERE [Sheet] = ?"),
      HeldStatement("SELECT " + u + ", " + p + ", " + c +
                    " FROM [TempSheetList] WHERE [Sheet] = ?"),
      HeldStatement(write + " WHERE [Sheet] = ?"),
      HeldStatement(write + ", " + c + " = ? WHERE [Sheet] = ?"),
  };
}

const SheetColumns& futureColumns() {
  static const SheetColumns c = makeColumns("FUT", 0, "Future", "Traded", "ExpFuture");
  return c;
}

const SheetColumns& equityColumns() {
  static const SheetColumns c = makeColumns("EQ", 1, "Equity", "ETraded", "ExpEquity");
  return c;
}

const HeldStatement kOpenPosting("SAVEPOINT [posting]");
const HeldStatement kReleasePosting("RELEASE [posting]");
const HeldStatement kRollbackPosting("ROLLBACK TO [posting]");
const HeldStatement kSelectStrike(
    "SELECT [Units], [Traded] FROM [TempSheets] WHERE [Sheet] = ? AND [Strike] = ? AND [C_P] = ?");
const HeldStatement kInsertStrike(
    "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], [Price], [IV], [Delta], "
    "[Gamma], [Theta], [Vega], [Rho], [DVal], [GVal], [TVal], [VVal], [RVal], [DNeutral], "
    "[GNeutral], [Sheet]) VALUES (jet_currency(?), ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
    "0, ?)");
const HeldStatement kUpdateStrike(
    "UPDATE [TempSheets] SET [Units] = ?, [Traded] = jet_currency(?) WHERE [Sheet] = ? AND "
    "[Strike] = ? AND [C_P] = ?");
const HeldStatement kAddOptionCharge(
    "UPDATE [TempSheetList] SET [ExpOptions] = jet_long([ExpOptions] + ?) WHERE [Sheet] = ?");
const HeldStatement kInsertTrade(
    "INSERT INTO [TempTrack] ([Dated], [F_O], [Strike], [Units], [Traded], [TradeNo], "
    "[TradeNum], [Timed], [DatedSort], [Units_CF], [Sheet]) VALUES (?, ?, jet_currency(?), ?, "
    "jet_currency(?), ?, ?, ?, ?, 0, ?)");
const HeldStatement kSelectOptionCharge(
    "SELECT [ExpOptions] FROM [TempSheetList] WHERE [Sheet] = ?");
const HeldStatement kWriteStrike(
    "UPDATE [TempSheets] SET [Units] = ?, [Traded] = ? WHERE [Sheet] = ? AND [Strike] = ? AND "
    "[C_P] = ?");
const HeldStatement kWriteOptionCharge(
    "UPDATE [TempSheetList] SET [ExpOptions] = ? WHERE [Sheet] = ?");
const HeldStatement kSheetSymbol("SELECT [Symbol] FROM [TempSheetList] WHERE [Sheet] = ?");
const HeldStatement kFirstOfSymbol(
    "SELECT [Sheet] FROM [TempSheetList] WHERE [Symbol] = ? ORDER BY [ExpSort], [Symbol] LIMIT 1");

// One trade's writes as one unit of work. Alone, a savepoint: released when every step ran,
// rolled back otherwise. In a load's batch (see PostingBatch), the order of the writes keeps the
// trade whole; a trade that fails after a write while the load's transaction still stands is
// reported torn. The statements are prepared once per connection.
class TradeUnit {
 public:
  explicit TradeUnit(AppState& state)
      : db_(state.db),
        batch_(state.postingBatch != nullptr && state.db.inUnitOfWork() ? state.postingBatch
                                                                        : nullptr) {
    if (!batch_) openSavepoint();
  }
  TradeUnit(const TradeUnit&) = delete;
  TradeUnit& operator=(const TradeUnit&) = delete;
  // The load's batch this trade is posted in, or nullptr when it has a savepoint of its own.
  PostingBatch* batch() const { return batch_; }
  ~TradeUnit() {
    if (done_) return;
    if (savepoint_) {
      try {
        db_.cached(kRollbackPosting).exec();
        db_.cached(kReleasePosting).exec();
      } catch (...) {
      }
    } else if (batch_ && written_ && db_.inUnitOfWork()) {
      batch_->markTorn();
    }
  }
  // A savepoint from here on, also in a batch; only before the first write.
  void guard() {
    if (!savepoint_) openSavepoint();
  }
  void wrote() { written_ = true; }
  void release() {
    if (savepoint_) {
      // Rows written without the triggers are recorded in the unit they belong to.
      db_.changes().flush();
      db_.cached(kReleasePosting).exec();
    }
    done_ = true;
  }

 private:
  void openSavepoint() {
    db_.cached(kOpenPosting).exec();
    savepoint_ = true;
  }

  Database& db_;
  PostingBatch* batch_;
  bool savepoint_ = false;
  bool written_ = false;
  bool done_ = false;
};

// A price or strike the four-decimal columns cannot take fails before the trade's first write,
// as the column's own function would fail on it.
double checkedCurrency(double x) {
  if (!currencyInRange(x)) throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  return x;
}

struct Position {
  int32_t units = 0;
  double price = 0;
};

// A position or charge total a load's batch holds: as read at its first use, then as the batch's
// trades moved it. Only what moved is written back.
struct HeldClass {
  const SheetColumns* columns = nullptr;
  Position position;
  std::optional<int64_t> charge;  // the stored charge total, when it is a whole number
  bool moved = false;
  bool chargeMoved = false;
};

struct HeldStrike {
  Position position;
  bool moved = false;
};

// What a batch holds of one sheet: its futures and equity positions with their charge totals,
// its option charge total and the strikes its trades moved (by the strike and option type bound).
struct HeldSheet {
  std::array<std::optional<HeldClass>, 2> classes;
  bool optionChargeRead = false;
  std::optional<int64_t> optionCharge;
  bool optionChargeMoved = false;
  std::map<std::pair<double, std::string>, HeldStrike> strikes;
};

}  // namespace

struct PostingBatch::Held {
  std::unordered_map<std::string, HeldSheet> sheets;
};

namespace {

HeldSheet& heldSheet(PostingBatch& batch, const std::string& sheet) {
  return batch.held().sheets[sheet];
}

// The charge total jet_long(total + charge) leaves in a whole-number column, where plain
// arithmetic reaches it exactly as the statement would; nothing where the statement itself must
// decide (a total that is no whole number, a sum that is no number, one the column refuses).
std::optional<int64_t> movedCharge(const std::optional<int64_t>& total, double charge) {
  if (!total) return std::nullopt;
  const double sum = static_cast<double>(*total) + charge;
  if (std::isnan(sum)) return std::nullopt;
  const double r = roundEven(sum, 0);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return std::nullopt;
  return static_cast<int64_t>(r);
}

// A whole-number column's value as it was read, when it is one.
std::optional<int64_t> wholeNumberAt(SQLite::Statement& q, int column) {
  const SQLite::Column value = q.getColumn(column);
  if (!value.isInteger()) return std::nullopt;
  return value.getInt64();
}

// The trade's date: the text of Timed before its first blank, which must be a "dd/mm/yyyy" date.
Date tradeDate(const std::string& Timed) {
  const auto blank = Timed.find(' ');
  const auto date = parseDate(std::string_view(Timed).substr(0, blank));
  if (!date) {
    throw QuillonError(errnum::TypeMismatch, "QUILLON2007",
                       "Type mismatch: the trade time \"" + Timed + "\" holds no date");
  }
  return *date;
}

// A sale pays the securities transaction tax; a reversal takes back what its trade was charged.
bool chargesSTT(const Posting& t) { return !t.isReversal() ? t.QTY <= 0 : t.QTY >= 0; }

double chargeSign(const Posting& t) { return t.isReversal() ? -1.0 : 1.0; }

// Futures and equity: the quantity times the price at the class's rate.
double positionCharge(const ClassRates& rates, const Posting& t) {
  const double rate = rates.tradeRate(chargesSTT(t));
  return chargeSign(t) * (std::fabs(static_cast<double>(t.QTY)) * t.Price * rate);
}

double optionCharge(const ChargeRates& r, const Posting& t) {
  const bool stt = chargesSTT(t);
  const double onStrikeAndPremium = r.of(ChargeClass::OptionStrikePremium).tradeRate(stt);
  const double onPremium = r.of(ChargeClass::OptionPremium).tradeRate(stt);
  const double qty = std::fabs(static_cast<double>(t.QTY));
  return chargeSign(t) *
         (qty * (t.Strike + t.Price) * onStrikeAndPremium + qty * t.Price * onPremium);
}

// Reads the one-row result of a prepared statement and resets it; nothing when there is no row.
// With `charge`, the third column is the charge total that goes with the position.
std::optional<Position> readPosition(SQLite::Statement& q,
                                     std::optional<int64_t>* charge = nullptr) {
  if (!q.executeStep()) {
    q.reset();
    return std::nullopt;
  }
  Position p;
  const auto units = q.getColumn(0).getInt64();
  if (units < std::numeric_limits<int32_t>::min() || units > std::numeric_limits<int32_t>::max()) {
    q.reset();
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  p.units = static_cast<int32_t>(units);
  p.price = q.getColumn(1).getDouble();
  if (charge) *charge = wholeNumberAt(q, 2);
  q.reset();
  return p;
}

QuillonError missingSheetRow(const std::string& sheet) {
  return QuillonError(errnum::Database, "QUILLON2007",
                      "The sheet " + sheet + " has no row in TempSheetList");
}

// The new units of a position, a 32-bit whole number.
int32_t newUnits(int32_t units, int32_t QTY) {
  const int64_t n = static_cast<int64_t>(units) + QTY;
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  return static_cast<int32_t>(n);
}

void appendTrade(AppState& state, const Date& dated, const char* fo, double strike,
                 const Posting& t, const std::string& sheet) {
  auto& q = state.db.cached(kInsertTrade);
  const std::string datedText = formatDate(dated);
  q.bind(1, datedText);
  q.bind(2, fo);
  q.bind(3, strike);
  q.bind(4, t.QTY);
  q.bind(5, t.Price);
  q.bind(6, t.TradeNo);
  q.bind(7, t.TradeNo2);
  q.bind(8, t.Timed);
  q.bind(9, sortKey(dated));
  q.bind(10, sheet);
  q.exec();
  // The price as its column keeps it.
  if (state.postingBatch) {
    state.postingBatch->tradeRowAppended(sheet, t, datedText, roundEven(t.Price, 4));
  }
}

void markForRefresh(SheetWindow& window) {
  window.boolRefreshTempSheet = true;
  window.boolRefreshMainForm = true;
}

// A posting that goes to the tables itself: whatever a load's batch holds is written first, so that
// it reads and writes current values (where the load's transaction is gone, the batch forgets).
void writeHeldFirst(AppState& state) {
  if (state.postingBatch) state.postingBatch->writeHeld();
}

// Futures and equity: the position lives in the sheet's own TempSheetList row. Runs inside the
// caller's trap: a failure leaves nothing of the trade written.
void postSheetPosition(AppState& state, const SheetColumns& cols, SheetWindow& window,
                       const std::string& sheet, const Posting& t, double charge) {
  const bool writesRow = t.DBEntry && !t.isReversal();
  std::optional<Date> dated;
  if (writesRow) dated = tradeDate(t.Timed);

  Database& db = state.db;
  TradeUnit trade(state);
  if (PostingBatch* batch = trade.batch(); batch && batch->holds()) {
    // In a load the position and the charge total are held, read at their first use; the checks
    // are those of the statements below, in their order.
    std::optional<HeldClass>& slot = heldSheet(*batch, sheet).classes[cols.slot];
    if (!slot) {
      auto& q = db.cached(cols.selectHeld);
      q.bind(1, sheet);
      std::optional<int64_t> total;
      const auto read = readPosition(q, &total);
      if (!read) throw missingSheetRow(sheet);
      slot = HeldClass{&cols, *read, total, false, false};
    }
    HeldClass& held = *slot;
    const int32_t units = newUnits(held.position.units, t.QTY);
    const double price = checkedCurrency(
        WeightedAvgPrice(held.position.units, held.position.price, t.QTY, t.Price, 1));
    checkedCurrency(t.Price);
    const std::optional<int64_t> total =
        t.CalExpense ? movedCharge(held.charge, charge) : held.charge;
    if (total || !t.CalExpense) {
      held.position = {units, roundEven(price, 4)};
      held.moved = true;
      if (t.CalExpense) {
        held.charge = total;
        held.chargeMoved = true;
      }
      trade.wrote();
      if (writesRow) appendTrade(state, *dated, cols.fo, 0.0, t, sheet);
      trade.release();
      markForRefresh(window);
      return;
    }
    // A charge total only the statement can reckon (or refuse): posted as without a batch.
  }
  writeHeldFirst(state);
  auto& position = db.cached(cols.selectPosition);
  position.bind(1, sheet);
  const auto old = readPosition(position);
  if (!old) throw missingSheetRow(sheet);

  const int32_t units = newUnits(old->units, t.QTY);
  const double price = checkedCurrency(WeightedAvgPrice(old->units, old->price, t.QTY, t.Price, 1));
  checkedCurrency(t.Price);
  // The position and the charge total are one statement on the one row, and the first write:
  // the charge total is the one value the columns may still refuse.
  auto& update = db.cached(t.CalExpense ? cols.updatePositionAndCharge : cols.updatePosition);
  int n = 0;
  update.bind(++n, units);
  update.bind(++n, price);
  if (t.CalExpense) update.bind(++n, charge);
  update.bind(++n, sheet);
  update.exec();
  trade.wrote();
  if (writesRow) appendTrade(state, *dated, cols.fo, 0.0, t, sheet);
  trade.release();
  markForRefresh(window);
}

}  // namespace

void PostingBatch::writeHeld() {
  auto& sheets = held_->sheets;
  if (sheets.empty()) return;
  Database& db = state_.db;
  if (!db.inUnitOfWork()) {
    sheets.clear();
    return;
  }
  try {
    for (const auto& [sheet, s] : sheets) {
      for (const auto& c : s.classes) {
        if (!c || !c->moved) continue;
        auto& q =
            db.cached(c->chargeMoved ? c->columns->writeHeldAndCharge : c->columns->writeHeld);
        int n = 0;
        q.bind(++n, c->position.units);
        q.bind(++n, c->position.price);
        if (c->chargeMoved) q.bind(++n, *c->charge);
        q.bind(++n, sheet);
        q.exec();
      }
      if (s.optionChargeMoved) {
        auto& q = db.cached(kWriteOptionCharge);
        q.bind(1, *s.optionCharge);
        q.bind(2, sheet);
        q.exec();
      }
      for (const auto& [key, strike] : s.strikes) {
        if (!strike.moved) continue;
        auto& q = db.cached(kWriteStrike);
        q.bind(1, strike.position.units);
        q.bind(2, strike.position.price);
        q.bind(3, sheet);
        q.bind(4, key.first);
        q.bind(5, key.second);
        q.exec();
      }
    }
  } catch (...) {
    // The trades' rows are written and their positions are not: the load must not keep them.
    sheets.clear();
    torn_ = true;
    throw;
  }
  sheets.clear();
}

double WeightedAvgPrice(int32_t OldQty, double OldPrice, int32_t AddQty, double AddPrice,
                        int32_t FlatQty) {
  const int32_t n = newUnits(OldQty, AddQty);
  const double w = OldQty != 0 ? static_cast<double>(OldQty) : -static_cast<double>(FlatQty);
  const double s = w * OldPrice + static_cast<double>(AddQty) * AddPrice;
  if (n != 0) return s / static_cast<double>(n);
  if (FlatQty == 0) throw QuillonError(errnum::DivisionByZero, "QUILLON2007", "Division by zero");
  return -s / static_cast<double>(FlatQty);
}

std::string FirstSheetOfSymbol(AppState& state, const std::string& Sheet) {
  auto& symbolQuery = state.db.cached(kSheetSymbol);
  symbolQuery.bind(1, Sheet);
  if (!symbolQuery.executeStep()) {
    symbolQuery.reset();
    throw missingSheetRow(Sheet);
  }
  const std::string symbol = symbolQuery.getColumn(0).getString();
  symbolQuery.reset();

  auto& first = state.db.cached(kFirstOfSymbol);
  first.bind(1, symbol);
  std::string sheet;
  if (first.executeStep()) sheet = first.getColumn(0).getString();
  first.reset();
  return sheet;
}

PostingBatch::PostingBatch(AppState& state, bool holds)
    : state_(state),
      previous_(state.postingBatch),
      triggers_(state.db, false),
      holds_(holds),
      held_(std::make_unique<Held>()) {
  state_.postingBatch = this;
}

// What is still held belongs to a load that did not end well (see writeHeld): it is forgotten.
PostingBatch::~PostingBatch() { state_.postingBatch = previous_; }

namespace {

// The batch of the load under way, its held values written.
PostingBatch* writtenBatch(AppState& state) {
  writeHeldFirst(state);
  return state.postingBatch;
}

}  // namespace

PostingBatch::Pause::Pause(AppState& state)
    : state_(state), batch_(writtenBatch(state)), triggers_(state.db, true) {
  if (batch_ && batch_->beforeBox_) batch_->beforeBox_();
  state_.postingBatch = nullptr;
}

PostingBatch::Pause::~Pause() {
  state_.postingBatch = batch_;
  if (batch_ && batch_->afterBox_) batch_->afterBox_();
}

bool ModifyFuture(AppState& state, const Posting& trade) {
  const std::string& Sheet = trade.Sheet;
  try {
    const int32_t slot = state.registry.FindSheetWindow(Sheet);
    if (slot == -1) return false;
    SheetWindow* window = state.registry.window(slot);
    if (Sheet.empty() || window == nullptr) return false;
    const double charge = positionCharge(state.rates.of(ChargeClass::Future), trade);
    postSheetPosition(state, futureColumns(), *window, Sheet, trade, charge);
    return true;
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "MANUALFUTURE");
    return false;
  }
}

bool ModifyEquity(AppState& state, const Posting& trade) {
  const std::string& Sheet = trade.Sheet;
  try {
    // The symbol's equity position is kept in its earliest sheet.
    const std::string target = FirstSheetOfSymbol(state, Sheet);
    const int32_t slot = state.registry.FindSheetWindow(target);
    if (slot == -1) return false;
    SheetWindow* window = state.registry.window(slot);
    if (target.empty() || window == nullptr) return false;
    // Index sheets carry no equity.
    if (isIndexSymbol(target)) return false;
    const double charge = positionCharge(state.rates.of(ChargeClass::EquitySquareUp), trade);
    postSheetPosition(state, equityColumns(), *window, target, trade, charge);
    // The trade may have been entered from the window of the key it was given.
    const int32_t origin = state.registry.FindSheetWindow(Sheet);
    if (origin != -1) {
      if (SheetWindow* from = state.registry.window(origin)) from->repaint();
    }
    return true;
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "MANUALEQUITY");
    return false;
  }
}

namespace {

// An option trade in a load's batch, on the strike position and the charge total the batch holds,
// with the checks of the statements of ModifyOption in their order. False, with nothing moved,
// when the trade must be posted as without a batch: a strike the ladder lacks, or a charge total
// only the statement can reckon (or refuse).
bool postHeldOption(AppState& state, PostingBatch& batch, TradeUnit& unit, const Posting& trade,
                    const std::optional<Date>& dated) {
  Database& db = state.db;
  const std::string& Sheet = trade.Sheet;
  HeldSheet& held = heldSheet(batch, Sheet);
  auto key = std::make_pair(trade.Strike, trade.OptionType);
  auto it = held.strikes.find(key);
  if (it == held.strikes.end()) {
    auto& q = db.cached(kSelectStrike);
    q.bind(1, Sheet);
    q.bind(2, trade.Strike);
    q.bind(3, trade.OptionType);
    const auto read = readPosition(q);
    if (!read) return false;
    it = held.strikes.emplace(std::move(key), HeldStrike{*read, false}).first;
  }
  HeldStrike& strike = it->second;
  const int32_t units = newUnits(strike.position.units, trade.QTY);
  const double price = checkedCurrency(
      WeightedAvgPrice(strike.position.units, strike.position.price, trade.QTY, trade.Price, 1));
  checkedCurrency(trade.Price);
  checkedCurrency(trade.Strike);
  const double charge = optionCharge(state.rates, trade);
  std::optional<int64_t> total;
  if (trade.CalExpense) {
    if (!held.optionChargeRead) {
      auto& q = db.cached(kSelectOptionCharge);
      q.bind(1, Sheet);
      if (!q.executeStep()) {
        q.reset();
        throw missingSheetRow(Sheet);
      }
      held.optionCharge = wholeNumberAt(q, 0);
      q.reset();
      held.optionChargeRead = true;
    }
    total = movedCharge(held.optionCharge, charge);
    if (!total) return false;
    held.optionCharge = total;
    held.optionChargeMoved = true;
  }
  strike.position = {units, roundEven(price, 4)};
  strike.moved = true;
  unit.wrote();
  if (dated) appendTrade(state, *dated, trade.OptionType.c_str(), trade.Strike, trade, Sheet);
  unit.release();
  return true;
}

}  // namespace

bool ModifyOption(AppState& state, const Posting& trade) {
  const std::string& Sheet = trade.Sheet;
  const double Strike = trade.Strike;
  const std::string& OptionType = trade.OptionType;
  try {
    const int32_t slot = state.registry.FindSheetWindow(Sheet);
    if (slot == -1) return false;
    SheetWindow* window = state.registry.window(slot);
    if (Sheet.empty() || window == nullptr) return false;

    const bool writesRow = trade.DBEntry && !trade.isReversal();
    std::optional<Date> dated;
    if (writesRow) dated = tradeDate(trade.Timed);

    Database& db = state.db;
    const std::string windowSheet = window->boxText("txtSymbol");
    TradeUnit unit(state);
    // The batch holds strikes by the sheet its statements write; a strike that is no number
    // matches none.
    PostingBatch* batch = unit.batch();
    if (batch && batch->holds() && windowSheet == Sheet && !std::isnan(Strike) &&
        postHeldOption(state, *batch, unit, trade, dated)) {
      window->boolOptionChanged = true;
      markForRefresh(*window);
      return true;
    }
    writeHeldFirst(state);
    auto selectStrike = [&] {
      auto& q = db.cached(kSelectStrike);
      q.bind(1, windowSheet);
      q.bind(2, Strike);
      q.bind(3, OptionType);
      return readPosition(q);
    };
    auto old = selectStrike();
    if (!old) {
      // A strike the ladder lacks is added to it as a call and put pair.
      unit.guard();
      for (const char* type : {"CE", "PE"}) {
        auto& insert = db.cached(kInsertStrike);
        insert.bind(1, roundEven(Strike, 2));
        insert.bind(2, type);
        insert.bind(3, Sheet);
        insert.exec();
      }
      old = selectStrike();
      if (!old) {
        // The added pair stays in the ladder; the trade is not booked.
        unit.release();
        const PostingBatch::Pause pause(state);  // the box lets other handlers run
        state.app.MsgBox(
            "Record Not Found :\rStrike = " + decimalText(Strike) + "\rOption = " + OptionType,
            MsgButtons::OK, MsgIcon::None, "");
        return false;
      }
    }

    const int32_t units = newUnits(old->units, trade.QTY);
    const double price =
        checkedCurrency(WeightedAvgPrice(old->units, old->price, trade.QTY, trade.Price, 1));
    checkedCurrency(trade.Price);
    checkedCurrency(Strike);
    const double charge = optionCharge(state.rates, trade);
    // The charge total first: it is the one value the columns may still refuse.
    if (trade.CalExpense) {
      auto& add = db.cached(kAddOptionCharge);
      add.bind(1, charge);
      add.bind(2, Sheet);
      if (add.exec() == 0) throw missingSheetRow(Sheet);
      unit.wrote();
    }
    auto& update = db.cached(kUpdateStrike);
    update.bind(1, units);
    update.bind(2, price);
    update.bind(3, Sheet);
    update.bind(4, Strike);
    update.bind(5, OptionType);
    update.exec();
    unit.wrote();
    if (writesRow) appendTrade(state, *dated, OptionType.c_str(), Strike, trade, Sheet);
    unit.release();
    window->boolOptionChanged = true;
    markForRefresh(*window);
    return true;
  } catch (...) {
    state.poLog.LogError(std::current_exception(), "MANUALOPTION");
    return false;
  }
}

}  // namespace quillon
