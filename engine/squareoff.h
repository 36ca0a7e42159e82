#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "appstate.h"

namespace quillon {

// The five fields that name one contract in the exchange's settlement-price file (the bhavcopy):
// instrument, symbol, expiry ("dd-Mmm-yyyy"), strike as plain text and option type.
struct SettlementKey {
  std::string Instrument;
  std::string Symbol;
  std::string Expiry;
  std::string Strike;
  std::string CP;
};

// The settlement prices a Square Off needs, read from the exchange's settlement-price file at
// `path` one line at a time, whatever its size: the memory is the reader's buffer, its longest line
// and the keys asked for. A line ends at LF, at CR LF or at a lone CR, a UTF-8 byte-order mark at
// the start is skipped, and a line over 64 KiB is passed over, as in the trade files. The price of
// a key is field 10 of the first line whose fields 1 to 5 equal the key exactly; blank lines,
// short lines and a header never match. Nothing when no line matches, or when the matching line's
// tenth field is no number or is negative (0 is a price: an option can settle at 0).
class SettlementPrices {
 public:
  explicit SettlementPrices(std::string path) : path_(std::move(path)) {}

  // Reads the file once for all the keys not read yet (and, the first time, even for none, to know
  // that it can be read). False when the file cannot be read: missing, a folder, no plain file,
  // not readable, UTF-16 text.
  bool read(const std::vector<SettlementKey>& keys);
  // The price of `key`, read now if it was not read yet.
  std::optional<double> price(const SettlementKey& key);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool opened_ = false;
  bool unreadable_ = false;
  std::unordered_map<std::string, std::optional<double>> prices_;  // by the key's five fields
};

// The settlement price from the file at `BhavCopy`; 0 when the contract is not found (or the
// file cannot be read), after the message Instrument, Symbol, Strike and CP under "[NOT FOUND!]".
double GetSettlementPrice(AppState& state, const std::string& BhavCopy,
                          const std::string& Instrument, const std::string& Symbol,
                          const std::string& Expiry, const std::string& Strike,
                          const std::string& CP);

// A sheet's expiry text "dd/mm/yyyy" as the settlement file writes it, "dd-Mmm-yyyy"; the text
// itself when it is no date.
std::string settlementExpiry(const std::string& expiry);

// What the square-off window hands over: the settlement file and the two classes ticked.
struct SquareOffChoice {
  std::string BhavcopyPath;
  bool Futures = true;
  bool Options = false;
};

// The settlement prices a pair needs: its future (when futures are ticked and it holds some) and
// its open options (when options are ticked). None when the sheet has no row.
std::vector<SettlementKey> SquareOffKeys(Database& db, const std::string& FromSheet,
                                         const SquareOffChoice& choice);

// Re-bases the positions of `FromSheet` (a later sheet of the symbol) at the settlement prices and
// books their results into `ToSheet` (the expiring sheet), moving FromSheet's futures and option
// charges along. Every price the pair needs is looked up first: a missing contract ("[NOT FOUND!]")
// posts nothing of the pair. The postings and the charge moves are one unit of work; a posting that
// is refused ("Invalid") undoes the pair. Messages are shown after the unit has ended; then both
// sheets' open windows refresh. True when the pair was booked.
// A settlement file that cannot be read says "File Not Found!", a carriage return and its path,
// and nothing of the pair is posted.
bool SqareOffSheet(AppState& state, const std::string& ToSheet, const std::string& FromSheet,
                   const SquareOffChoice& choice);
// The same with the prices of a whole Square Off, read once for all its pairs.
bool SqareOffSheet(AppState& state, const std::string& ToSheet, const std::string& FromSheet,
                   const SquareOffChoice& choice, SettlementPrices& prices);
// A Square Off: each of the `later` sheets into `ToSheet` in turn, the settlement file read once
// for every price they need. A pair that cannot be booked does not stop the next one.
void SquareOffLaterSheets(AppState& state, const std::string& ToSheet,
                          const std::vector<std::string>& later, const SquareOffChoice& choice);

// The sheets whose ExpSort is `expSort` ("yyyymmdd"), in table order.
std::vector<std::string> SheetsExpiringOn(Database& db, const std::string& expSort);
// The sheets of `symbol` whose ExpSort is after `expSort`, in table order.
std::vector<std::string> LaterSheetsOfSymbol(Database& db, const std::string& symbol,
                                             const std::string& expSort);

}  // namespace quillon
