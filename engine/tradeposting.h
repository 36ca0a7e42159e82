#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "appstate.h"
#include "posting.h"

namespace quillon {

// Trade posting: books one trade into its sheet's working copies. Each returns true when the
// trade was posted in full, false when nothing of it was written (an option strike the ladder
// lacks is still added to it as a call and put pair). A reversal (Posting::kReversal) moves the
// position and the charge total back and never writes a trade row. A refusal is silent; a failure
// is logged under MANUALFUTURE, MANUALEQUITY or MANUALOPTION.
bool ModifyFuture(AppState& state, const Posting& trade);
bool ModifyEquity(AppState& state, const Posting& trade);
bool ModifyOption(AppState& state, const Posting& trade);

// The postings of one trade-file load, which runs inside a transaction of its own. While one is
// alive, posting works the same way with less cost per trade:
// - the connection's column-type triggers are off: posting's and the load's statements write
//   every value in its column's stored form themselves;
// - a trade opens no savepoint of its own. Its values are checked before its first write, and the
//   one write that can still refuse the trade (the charge total, or else the position) comes
//   first, so a refused trade leaves nothing. A later write can fail only through the database
//   itself, which after a failure of the disk or of memory has rolled the whole transaction back;
//   should a trade ever be left written in part all the same, torn() says so, and the load must
//   roll back rather than keep what it booked.
// - the positions and charge totals the trades move are kept in memory, read from the tables at
//   their first use and written back once, by writeHeld(): before every message box (see Pause),
//   and by the load before it ends its unit of work. Whatever posts without them (a case they
//   cannot reckon exactly, a strike added to a ladder) has them written first, so that every
//   statement reads current values.
// Where no transaction is open (the database rolled it back), and for a strike the ladder lacks,
// a trade has its own savepoint as without a batch.
class PostingBatch {
 public:
  // Without `holds`, every trade reads and writes the tables itself.
  explicit PostingBatch(AppState& state, bool holds = true);
  PostingBatch(const PostingBatch&) = delete;
  PostingBatch& operator=(const PostingBatch&) = delete;
  ~PostingBatch();

  bool holds() const { return holds_; }
  bool torn() const { return torn_; }
  void markTorn() { torn_ = true; }

  // Writes the positions and charge totals held in memory and forgets them. Where the load's
  // transaction is gone (the database rolled it back, and what is held with it), they are only
  // forgotten. A write that fails marks the batch torn and passes the failure on.
  void writeHeld();

  // Told of every trade row a posting of the batch appends (the load's test for trades it holds
  // already keeps count of them); may be empty.
  using TradeRowSink = std::function<void(const std::string& sheet, const Posting& trade,
                                          const std::string& dated, double traded)>;
  void onTradeRow(TradeRowSink sink) { tradeRowSink_ = std::move(sink); }

  // What the load does around a message box (see Pause): before it, end its unit of work so that
  // what it booked is committed and no handler that runs while the box waits writes inside it;
  // after it, begin a new one. The second must not throw.
  void aroundBox(std::function<void()> beforeBox, std::function<void()> afterBox) {
    beforeBox_ = std::move(beforeBox);
    afterBox_ = std::move(afterBox);
  }

  // Posting as without a batch, the triggers on and the load's unit of work ended, for the
  // scope's lifetime: around a message box, which lets other handlers run (and post their own
  // trades).
  class Pause {
   public:
    explicit Pause(AppState& state);
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;
    ~Pause();

   private:
    AppState& state_;
    PostingBatch* batch_;  // its held values are written first, with the triggers still off
    TriggerSwitch triggers_;
  };

  // The positions and charge totals held (tradeposting.cpp).
  struct Held;
  Held& held() { return *held_; }
  void tradeRowAppended(const std::string& sheet, const Posting& trade, const std::string& dated,
                        double traded) {
    if (tradeRowSink_) tradeRowSink_(sheet, trade, dated, traded);
  }

 private:
  AppState& state_;
  PostingBatch* previous_;
  TriggerSwitch triggers_;
  bool holds_;
  bool torn_ = false;
  std::function<void()> beforeBox_;
  std::function<void()> afterBox_;
  TradeRowSink tradeRowSink_;
  std::unique_ptr<Held> held_;
};

// The position rule on plain numbers; FlatQty is 1 for every caller.
double WeightedAvgPrice(int32_t OldQty, double OldPrice, int32_t AddQty, double AddPrice,
                        int32_t FlatQty);

// The symbol's sheet with the earliest expiry; empty when the symbol has none. A key without a
// TempSheetList row is a failure.
std::string FirstSheetOfSymbol(AppState& state, const std::string& Sheet);

}  // namespace quillon
