#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "traderecord.h"

namespace quillon {

// The query that tells whether a record is in the trade book already: bound in order to Sheet,
// TradeNo, TradeNum, Timed, Dated, Traded (as stored: four decimals, halves to even) and Units.
// It seeks through the index on (TradeNo, Sheet, Timed).
extern const char* const kLoadedTradeQuery;
// Whether the trade book of `sheet` holds the record already (same trade numbers, times, price as
// stored and units).
bool AlreadyLoaded(Database& db, const std::string& sheet, const TradeRecord& record);

// A trade-file load's test whether the trade book holds a record already: the answer of
// AlreadyLoaded. Where the questions still to come (as the part of the file read so far tells) cost
// more than reading the book, the book's trades are read into memory in one pass and the answers
// come from there, so that a re-load or a first load costs next to nothing per record and a few
// records on a large book cost what the database's own test does. What is held is exact: the
// values are compared as the query compares them.
//
// It holds only inside a transaction, where nothing but this connection's own writes shows: the
// load tells it of every trade row it appends, and makes it forget at the end of each of its units
// of work (a message box lets other handlers write); the count of questions then starts again.
class LoadedTrades {
 public:
  // Without `holds`, every answer is the database's.
  LoadedTrades(Database& db, bool holds) : db_(db), holds_(holds) {}

  bool contains(const std::string& sheet, const TradeRecord& record);
  // How far the load has read its file, in bytes.
  void progress(uint64_t read, uint64_t size) {
    read_ = read;
    size_ = size;
  }
  // A trade row the load wrote: its values as stored.
  void appended(const std::string& sheet, int32_t TradeNo, const std::string& TradeNum,
                const std::string& Timed, const std::string& Dated, double Traded, int32_t Units);
  void forget();

 private:
  // A key (see keyOf) kept in keys_.
  struct Entry {
    uint64_t hash;
    size_t offset;
    size_t length;
  };

  bool inTransaction();
  void readBook();
  void insert(std::string_view key);
  bool find(std::string_view key) const;
  void grow();

  Database& db_;
  bool holds_;
  uint64_t read_ = 0;
  uint64_t size_ = 0;
  uint64_t asked_ = 0;
  uint64_t countAt_ = 0;
  bool held_ = false;
  std::string keys_;             // the keys of the book's trades, one after the other
  std::vector<Entry> entries_;   // where each one is
  std::vector<uint32_t> slots_;  // open addressing: 1 + an index into entries_, 0 for none
  std::string probe_;
};

}  // namespace quillon
