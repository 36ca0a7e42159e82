#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// The settlement price of `key` in a settlement file's text: field 10 of the first line whose
// fields 1 to 5 equal the key exactly. Blank lines, short lines and a header never match and are
// passed over. Nothing when no line matches, or when the matching line's tenth field is no number.
std::optional<double> FindSettlementPrice(std::string_view fileText, const SettlementKey& key);

// The whole file as text; nothing when it cannot be read.
std::optional<std::string> ReadSettlementFile(const std::string& path);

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

// Re-bases the positions of `FromSheet` (a later sheet of the symbol) at the settlement prices and
// books their results into `ToSheet` (the expiring sheet), moving FromSheet's futures and option
// charges along. Every price the pair needs is looked up first: a missing contract ("[NOT FOUND!]")
// posts nothing of the pair. The postings and the charge moves are one unit of work; a posting that
// is refused ("Invalid") undoes the pair. Messages are shown after the unit has ended; then both
// sheets' open windows refresh. True when the pair was booked.
bool SqareOffSheet(AppState& state, const std::string& ToSheet, const std::string& FromSheet,
                   const SquareOffChoice& choice);

// The sheets whose ExpSort is `expSort` ("yyyymmdd"), in table order.
std::vector<std::string> SheetsExpiringOn(Database& db, const std::string& expSort);
// The sheets of `symbol` whose ExpSort is after `expSort`, in table order.
std::vector<std::string> LaterSheetsOfSymbol(Database& db, const std::string& symbol,
                                             const std::string& expSort);

}  // namespace quillon
