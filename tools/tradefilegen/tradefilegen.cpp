/*
 * Turns a list of contract series into synthetic trade records, written straight to the caller's
 * stream. The series come from built-in tables or from parsing a text spec, and both writers then
 * loop over the record count, picking a series at random for each line. Each writer call seeds its
 * own generator from the options, so no state carries over between calls. Output for a seed
 * depends on the order and number of random draws, so adding, removing or reordering a draw
 * changes the records that follow.
 */
#include "tradefilegen.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace quillon::tradefilegen {
namespace {

struct Underlying {
  const char* symbol;
  bool index;
  double level;
  double step;
  int lot;
};

constexpr std::array<Underlying, 10> kUnderlyings = {{
    {"NIFTY", true, 2850, 50, 50},
    {"BANKNIFTY", true, 4100, 100, 25},
    {"INFY", false, 1210, 30, 100},
    {"TCS", false, 530, 10, 250},
    {"RELIANCE", false, 1290, 30, 75},
    {"SBIN", false, 1150, 30, 132},
    {"ACC", false, 510, 10, 188},
    {"ITC", false, 175, 5, 1125},
    {"LT", false, 780, 20, 200},
    {"ONGC", false, 690, 10, 225},
}};

struct Expiry {
  const char* text;
  const char* date;
  const char* month;
};
constexpr std::array<Expiry, 3> kExpiries = {{{"29JAN2009", "29/01/2009", "JAN"},
                                              {"26FEB2009", "26/02/2009", "FEB"},
                                              {"26MAR2009", "26/03/2009", "MAR"}}};

// Linear search by symbol; one that is not in the table, as a parsed spec may name, gets a lot of
// 100.
int lotOf(const std::string& symbol) {
  for (const auto& u : kUnderlyings) {
    if (symbol == u.symbol) return u.lot;
  }
  return 100;
}

std::string fixed(double x, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
  return buf;
}

// "hh:mm:ss" of the i-th of n records, spread over the session from 09:15:00 to 15:30:00.
std::string sessionTime(size_t i, size_t n) {
  // With n = 1000, i = 500 gives 33300 + 11250 = 44550 seconds, or 12:22:30. As i stays below n,
  // the last record falls just short of the close: i = 999 gives 15:29:37.
  const long seconds =
      9 * 3600 + 15 * 60 +
      static_cast<long>((22500.0 * static_cast<double>(i)) / static_cast<double>(n ? n : 1));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return buf;
}

// "05/01/2009" becomes "20090105". Text shorter than six characters makes substr throw
// std::out_of_range.
std::string compactDate(const std::string& ddmmyyyy) {
  return ddmmyyyy.substr(6, 4) + ddmmyyyy.substr(3, 2) + ddmmyyyy.substr(0, 2);
}

void endLine(std::ostream& out, const Options& opt, size_t i) {
  if (i + 1 == opt.records && !opt.finalLineEnd) return;
  out << (opt.crlf ? "\r\n" : "\n");
}

}  // namespace

std::vector<double> Series::ladder() const {
  std::vector<double> out;
  // The centre is the multiple of the step nearest the level: 1210 with step 30 gives 1200. The
  // step must not be zero.
  const double centre = std::round(level / strikeStep) * strikeStep;
  // Integer halving puts the centre at index strikes / 2, so 21 strikes run from -10 to +10 steps,
  // while 4 run from -2 to +1.
  for (int k = 0; k < strikes; ++k) out.push_back(centre + (k - strikes / 2) * strikeStep);
  return out;
}

std::vector<Series> sampleSeries(size_t count) {
  std::vector<Series> out;
  // Stops at 30 series, the number of underlying and expiry pairs, however many are asked for.
  for (size_t i = 0; i < count && i < kUnderlyings.size() * kExpiries.size(); ++i) {
    const Underlying& u = kUnderlyings[i % kUnderlyings.size()];
    const Expiry& e = kExpiries[i / kUnderlyings.size()];
    out.push_back(Series{u.symbol, e.text, e.date, e.month, u.index, u.level, u.step, 21});
  }
  return out;
}

// Use `out` only when the result is true, since its fields are filled in while parsing is still
// under way.
bool seriesOfMonth(const std::string& spec, const std::string& date, Series& out) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = spec.find(':'); at != std::string::npos; at = spec.find(':', from)) {
    parts.push_back(spec.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(spec.substr(from));
  if (parts.size() != 4 || parts[0].empty() || date.size() != 10) return false;
  // std::stod and std::stoi throw on text that is not a number or is out of range; the catch turns
  // that into false.
  try {
    out.symbol = parts[0];
    out.level = std::stod(parts[1]);
    out.strikeStep = std::stod(parts[2]);
    out.strikes = std::stoi(parts[3]);
    const int month = std::stoi(date.substr(3, 2));
    const int year = std::stoi(date.substr(6, 4));
    if (out.level <= 0 || out.strikeStep <= 0 || out.strikes < 1 || month < 1 || month > 12) {
      return false;
    }
    // The month's last day, then back to its Thursday.
    using namespace std::chrono;
    const sys_days last{year_month_day_last{std::chrono::year{year} /
                                            std::chrono::month{static_cast<unsigned>(month)} /
                                            std::chrono::last}};
    const weekday wd{last};
    // January 2009 ends on a Saturday, so (6 + 7 - 4) % 7 = 2 days back gives the 29th. Adding 7
    // keeps the unsigned subtraction from wrapping when the month ends before Thursday in the
    // week.
    const sys_days thursday = last - days{(wd.c_encoding() + 7 - Thursday.c_encoding()) % 7};
    const year_month_day ymd{thursday};
    char dd[16];
    std::snprintf(dd, sizeof dd, "%02u", static_cast<unsigned>(ymd.day()));
    out.month = kMonths[month - 1];
    out.expiryText = std::string(dd) + out.month + std::to_string(year);
    out.expiryDate = std::string(dd) + date.substr(2, 8);
  } catch (const std::exception&) {
    return false;
  }
  out.index = out.symbol.find("NIFTY") != std::string::npos ||
              out.symbol.find("CNXIT") != std::string::npos;
  return true;
}

void writeDerivatives(std::ostream& out, const std::vector<Series>& series, const Options& opt) {
  // An empty list would make size() - 1 below wrap to a huge upper bound.
  if (series.empty()) return;
  std::mt19937_64 rng(opt.seed);
  std::uniform_int_distribution<size_t> pick(0, series.size() - 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::vector<double>> ladders;
  // Ladders share the index of `series`, so pick k selects both.
  for (const auto& s : series) ladders.push_back(s.ladder());
  const std::string day = compactDate(opt.date);
  for (size_t i = 0; i < opt.records; ++i) {
    const size_t k = pick(rng);
    const Series& s = series[k];
    const bool option = unit(rng) < opt.optionShare;
    const std::string kind = s.index ? "IDX" : "STK";
    std::string strike = "0";
    std::string type = "XX";
    // Within 1% of the level, e.g. 2821.50 to 2878.50 for 2850. Options replace this price, but
    // the draw still takes its place in the sequence.
    double price = s.level * (1.0 + (unit(rng) - 0.5) * 0.02);
    if (option) {
      const auto& ladder = ladders[k];
      // The modulo keeps the index in range even if the product rounds up to the ladder's size.
      // The ladder must hold at least one strike.
      const double x = ladder[static_cast<size_t>(unit(rng) * static_cast<double>(ladder.size())) %
                              ladder.size()];
      const bool call = unit(rng) < 0.5;
      strike = fixed(x, 2);
      type = call ? "CE" : "PE";
      const double intrinsic = call ? std::max(0.0, s.level - x) : std::max(0.0, x - s.level);
      // Intrinsic value plus 0.5% to 1.5% of the level: a 2800 call at level 2850 costs 50 plus
      // 14.25 to 42.75.
      price = intrinsic + s.level * 0.01 * (0.5 + unit(rng));
    }
    const int lots = 1 + static_cast<int>(unit(rng) * 10);
    const int64_t tradeNo = opt.firstTradeNo + static_cast<int64_t>(i);
    // Characters 7 and 8 of the expiry text are the two-digit year, giving names such as
    // NIFTY09JAN2850CE or NIFTY09JANFUT.
    const std::string contract = s.symbol + s.expiryText.substr(7, 2) + s.month +
                                 (option ? fixed(std::stod(strike), 0) + type : std::string("FUT"));
    out << tradeNo << ",11," << (option ? "OPT" : "FUT") << kind << ',' << s.symbol << ','
        << s.expiryText << ',' << strike << ',' << type << ',' << contract << ",1,N,CLI01,0,0,"
        << (unit(rng) < 0.5 ? 1 : 2) << ',' << lots * lotOf(s.symbol) << ','
        << fixed(price, opt.priceDecimals) << ",0,0,T" << (i % 7) << ",,," << opt.date << ' '
        << sessionTime(i, opt.records) << ",0," << day << tradeNo;
    endLine(out, opt, i);
  }
}

void writeEquity(std::ostream& out, const std::vector<Series>& series, const Options& opt) {
  std::vector<const Series*> stocks;
  for (const auto& s : series) {
    // Points into the caller's vector. A stock listed under several expiries is added once for
    // each, which raises its chance of being picked.
    if (!s.index) stocks.push_back(&s);
  }
  if (stocks.empty()) return;
  std::mt19937_64 rng(opt.seed);
  std::uniform_int_distribution<size_t> pick(0, stocks.size() - 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const std::string day = compactDate(opt.date);
  for (size_t i = 0; i < opt.records; ++i) {
    const Series& s = *stocks[pick(rng)];
    const int64_t tradeNo = opt.firstTradeNo + static_cast<int64_t>(i);
    // Three draws happen in this chain, for side, quantity and price in that order. Quantity is 1
    // to 500 shares, without lot sizes.
    out << tradeNo << ",11," << s.symbol << ",EQ,N,CLI01,0,,,," << (unit(rng) < 0.5 ? 1 : 2) << ','
        << 1 + static_cast<int>(unit(rng) * 500) << ','
        << fixed(s.level * (1.0 + (unit(rng) - 0.5) * 0.02), opt.priceDecimals) << ",0,0,0,,,,"
        << opt.date << ' ' << sessionTime(i, opt.records) << ",0,E" << day << tradeNo;
    endLine(out, opt, i);
  }
}

}  // namespace quillon::tradefilegen
