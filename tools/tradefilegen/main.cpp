// tradefilegen: writes a trading terminal's daily trade file for tests and benchmarks.
//
//   tradefilegen [--segment derivatives|equity] [--records N] [--sheets N] [--date dd/mm/yyyy]
//                [--seed N] [--first-trade N] [--decimals N] [--lf] [--no-final-line-end]
//                [--series SYMBOL:LEVEL:STEP:STRIKES]... [--list-sheets] [-o FILE]
//
// --series (repeatable) writes records for these series in place of the sample ones, expiring on
// the last Thursday of the month of --date, as the workstation's new sheets of that month do.
// --list-sheets prints the sheets the records belong to (key, symbol, expiry, strikes) instead.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tradefilegen.h"

namespace {

using namespace quillon::tradefilegen;

constexpr const char* kUsage =
    "usage: tradefilegen [--segment derivatives|equity] [--records N] [--sheets N] "
    "[--date dd/mm/yyyy] [--seed N] [--first-trade N] [--decimals N] [--lf] "
    "[--no-final-line-end] [--series SYMBOL:LEVEL:STEP:STRIKES]... [--list-sheets] [-o FILE]\n";

int usage(const char* why) {
  std::cerr << "tradefilegen: " << why << "\n" << kUsage;
  return 2;
}

bool number(const char* text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::string segment = "derivatives";
  std::string output;
  long long sheets = 20;
  bool list = false;
  std::vector<std::string> seriesSpecs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](long long& out) { return i + 1 < argc && number(argv[++i], out); };
    long long n = 0;
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--segment" && i + 1 < argc) {
      segment = argv[++i];
    } else if (a == "--records" && value(n) && n >= 0) {
      opt.records = static_cast<size_t>(n);
    } else if (a == "--sheets" && value(n) && n >= 1 && n <= 30) {
      sheets = n;
    } else if (a == "--date" && i + 1 < argc) {
      opt.date = argv[++i];
      if (opt.date.size() != 10 || opt.date[2] != '/' || opt.date[5] != '/') {
        return usage("the date is written dd/mm/yyyy");
      }
    } else if (a == "--seed" && value(n)) {
      opt.seed = static_cast<uint64_t>(n);
    } else if (a == "--first-trade" && value(n) && n >= 0) {
      opt.firstTradeNo = n;
    } else if (a == "--decimals" && value(n) && n >= 0 && n <= 8) {
      opt.priceDecimals = static_cast<int>(n);
    } else if (a == "--lf") {
      opt.crlf = false;
    } else if (a == "--no-final-line-end") {
      opt.finalLineEnd = false;
    } else if (a == "--series" && i + 1 < argc) {
      seriesSpecs.push_back(argv[++i]);
    } else if (a == "--list-sheets") {
      list = true;
    } else if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else {
      return usage(("cannot read the argument " + a).c_str());
    }
  }
  if (segment != "derivatives" && segment != "equity") return usage("unknown segment");

  std::ofstream file;
  if (!output.empty()) {
    file.open(output, std::ios::binary);
    if (!file) return usage(("cannot write " + output).c_str());
  }
  std::ostream& out = output.empty() ? std::cout : file;
  std::vector<Series> series;
  if (seriesSpecs.empty()) {
    series = sampleSeries(static_cast<size_t>(sheets));
  } else {
    for (const std::string& spec : seriesSpecs) {
      Series s;
      if (!seriesOfMonth(spec, opt.date, s)) {
        return usage(("cannot read the series " + spec).c_str());
      }
      series.push_back(s);
    }
  }
  if (list) {
    for (const auto& s : series) {
      out << s.sheet() << ' ' << s.symbol << ' ' << s.expiryDate;
      for (double x : s.ladder()) out << ' ' << x;
      out << '\n';
    }
  } else if (segment == "derivatives") {
    writeDerivatives(out, series, opt);
  } else {
    writeEquity(out, series, opt);
  }
  out.flush();
  return out ? 0 : 1;
}
