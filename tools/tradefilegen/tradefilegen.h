#pragma once

// Writes trading-terminal trade files for tests and benchmarks: the derivatives segment's 24-field
// records and the cash segment's 22-field records, one per line, from a seeded random sequence.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quillon::tradefilegen {

// One derivatives series (a sheet of the workstation): symbol, expiry and strike ladder.
struct Series {
  std::string symbol;      // "NIFTY"
  std::string expiryText;  // "29JAN2009", as the terminal writes it
  std::string expiryDate;  // "29/01/2009"
  std::string month;       // "JAN"
  bool index = false;      // index futures and options (FUTIDX/OPTIDX) rather than stock ones
  double level = 0;        // the underlying's price
  double strikeStep = 0;
  int strikes = 0;  // ladder of `strikes` strikes centred on the level

  std::string sheet() const { return symbol + month; }
  std::vector<double> ladder() const;
};

// `count` series: ten underlyings in January 2009, then February 2009, then March 2009.
std::vector<Series> sampleSeries(size_t count);

// A series written as "SYMBOL:LEVEL:STEP:STRIKES" (NIFTY:3600:50:9), expiring on the last
// Thursday of the month of `date` ("dd/mm/yyyy"), as the workstation's new sheets do. An index
// when the symbol contains NIFTY or CNXIT. False when the text or the date cannot be read.
bool seriesOfMonth(const std::string& spec, const std::string& date, Series& out);

struct Options {
  uint64_t seed = 1;
  size_t records = 1000;
  int64_t firstTradeNo = 1;
  std::string date = "05/01/2009";  // trade date, "dd/mm/yyyy"; times run through the session
  int priceDecimals = 2;
  double optionShare = 0.7;  // share of option records among derivatives records
  bool crlf = true;          // CR LF line ends, as the terminal writes them; LF otherwise
  bool finalLineEnd = true;
};

void writeDerivatives(std::ostream& out, const std::vector<Series>& series, const Options& opt);
// Cash-segment records of the series' underlyings (index series are left out).
void writeEquity(std::ostream& out, const std::vector<Series>& series, const Options& opt);

}  // namespace quillon::tradefilegen
