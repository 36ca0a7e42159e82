#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

// The price server's TCP stream cut into lines. Lines end with CR LF; whatever follows the last
// CR LF of an arrival is kept and completed by the next arrival, so a line split across arrivals
// is read whole. A line that grows beyond kMaxLine bytes is dropped up to its CR LF: its bytes
// are not kept, and the lines after it are read as usual.
class PriceFeedBuffer {
 public:
  static constexpr std::size_t kMaxLine = 64 * 1024;

  struct Arrival {
    // The lines completed by this arrival, in order, without their CR LF.
    std::vector<std::string> lines;
    // True when a line began to be dropped during this arrival (once per over-long line).
    bool droppedLongLine = false;
  };

  Arrival append(std::string_view bytes);
  // Bytes kept of the unfinished line.
  std::size_t pending() const { return tail_.size(); }
  // Forgets the unfinished line (a new connection starts a new stream).
  void clear();

 private:
  std::string tail_;
  bool discarding_ = false;  // inside an over-long line: skip up to its CR LF
  bool discardCR_ = false;   // the skipped part ended with CR; an LF next ends the line
};

// One price of the feed: field 12 as received and its value.
struct PriceQuote {
  std::string text;
  double value = 0;
};

// A usable line of the feed: its instrument key (field 2 without blanks at either end) and its
// price. A line counts when it has at least 12 TAB-separated fields, a non-empty field 1 and a
// number above 0 and at most 100000 in field 12; anything else gives nothing.
struct PriceLine {
  std::string key;
  PriceQuote quote;
};
std::optional<PriceLine> ParsePriceLine(std::string_view line);

// The price of `line` when it counts and its key equals `key` (blanks at both ends of both
// removed, letter case counts).
std::optional<PriceQuote> MatchPriceLine(std::string_view line, std::string_view key);

// The first counting line of each key among `lines`.
class PriceBoard {
 public:
  explicit PriceBoard(const std::vector<std::string>& lines);
  const PriceQuote* find(std::string_view key) const;
  bool empty() const { return first_.empty(); }

 private:
  std::unordered_map<std::string, PriceQuote> first_;
};

// The futures contract of a sheet as the feed names it: "FUTIDX" for an index symbol (one that
// contains "NIFTY" or "CNXIT"), otherwise "FUTSTK"; two blanks; the symbol; two blanks; the
// expiry as "ddMMMyyyy" in capitals (25JAN2007). Nothing when the expiry text is no date.
std::optional<std::string> InstrumentKey(std::string_view symbol, std::string_view expiry);

}  // namespace quillon
