#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "database.h"
#include "traderecord.h"

namespace quillon {

// A trade-file load's test whether the trade book holds a record already: the answer of
// AlreadyLoaded. A sheet asked about often enough, compared with the trades it holds, has its
// trades read into memory once and is answered from there, so that the cost of a re-load stays
// in proportion to its records and that of a few records on a large book stays that of the
// database's own test. What is held is exact: the values are compared as the query compares them.
//
// It holds only inside a transaction, where nothing but this connection's own writes shows: the
// load tells it of every trade row it appends, and makes it forget at the end of each of its units
// of work (a message box lets other handlers write).
class LoadedTrades {
 public:
  explicit LoadedTrades(Database& db) : db_(db) {}

  bool contains(const std::string& sheet, const TradeRecord& record);
  // A trade row the load wrote: its values as stored.
  void appended(const std::string& sheet, int32_t TradeNo, const std::string& TradeNum,
                const std::string& Timed, const std::string& Dated, double Traded, int32_t Units);
  void forget() { sheets_.clear(); }

 private:
  struct Sheet {
    uint64_t asked = 0;
    uint64_t countAt;  // when the trades of the sheet are counted next
    bool held = false;
    std::unordered_set<std::string> trades;  // keys (see key())
  };

  bool inTransaction();
  void read(const std::string& name, Sheet& sheet);

  Database& db_;
  std::unordered_map<std::string, Sheet> sheets_;
  std::string probe_;
};

}  // namespace quillon
