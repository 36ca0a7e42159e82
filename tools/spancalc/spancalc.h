#pragma once

// The stand-in SPAN calculator: risk parameters per symbol, the positions of a position file, and
// the margins SPAN computes from them by scanning risk over the 16 standard scenarios.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace spancalc {

// One symbol's risk parameters (see README.md for the file's lines).
struct SymbolParameters {
  double price = 0;                           // price of the underlying
  double priceScan = 0;                       // price scan range, in price units
  double volatility = 0;                      // volatility per year, as a fraction (20 % is 0.20)
  double volatilityScan = 0;                  // volatility scan range, as a fraction
  double shortOptionMinimum = 0;              // per unit of a short option position
  std::map<std::string, double> futurePrice;  // futures price by contract month "yyyymm"
  std::map<std::string, double> optionDays;   // days to expiry of the options by month "yyyymm"
};

struct RiskParameters {
  double rate = 0;  // interest rate per year, as a fraction
  std::map<std::string, SymbolParameters> symbols;
};

struct Position {
  std::string symbol;
  std::string type;   // "PHY", "FUT" or "OOP"
  std::string month;  // "yyyymm" ("000000" for the underlying itself)
  char right = 'C';   // 'C' or 'P' for options
  double strike = 0;
  long long net = 0;
};

// One symbol's figures, as the result file carries them.
struct Margin {
  std::string symbol;
  double lfv = 0, sfv = 0, lov = 0, sov = 0, spanReq = 0, anov = 0, sr = 0, som = 0;
};

// Reads a parameter file's text; adds to `into`. Returns an empty text, or the fault of the first
// line that could not be read.
std::string readParameters(std::string_view text, RiskParameters& into);
// Reads a position file's text; adds to `into`. Returns an empty text or the fault.
std::string readPositions(std::string_view text, std::vector<Position>& into);

// The value of a European option (Black-Scholes, no dividends); at expiry, or without volatility,
// its discounted intrinsic value.
double optionValue(char right, double S, double K, double years, double rate, double vol);

// The margins of every symbol that holds positions, in the order the symbols first appear. A
// symbol without parameters, or a contract month the parameters do not list, is left out and
// named in `faults`.
std::vector<Margin> calculate(const RiskParameters& parameters,
                              const std::vector<Position>& positions,
                              std::vector<std::string>& faults);

// The result file: one ccPort per margin inside a portfolio, CR LF line ends, symbols
// XML-escaped.
std::string resultText(const std::vector<Margin>& margins);

// A parameter file for the given symbols and prices on the day y-m-d: for each symbol a CC line
// (a price scan range of 10 % of the price, a volatility of 20 % with a scan range of 4 points, a
// short-option minimum of 0.5 % of the price) and FUT and OPT lines for the three contract months
// from that day on. A month's contracts expire on its last Thursday; the first month is the one
// whose expiry is on or after the day. Futures are priced at the price carried at the file's rate
// of 6 % to their expiry; the options' days are the days to it. An empty text when a price is no
// positive number.
std::string parameterFileText(const std::vector<std::pair<std::string, double>>& symbols, int year,
                              int month, int day);

// The contract months ("yyyymm") and days to expiry of the three months from the day y-m-d on.
std::vector<std::pair<std::string, int>> contractMonths(int year, int month, int day);

// Carries out a command script (Delete, Load, Load, calc, save). Returns the exit code: 0 when the
// result was saved; messages go to `log`.
int runScript(const std::string& scriptPath, std::string& log);

}  // namespace spancalc
