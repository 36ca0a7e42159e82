#include "spancalc.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace spancalc {
namespace {

// Returns views into the given text, which must outlive them. Empty lines are kept, so that a
// reader counting entries reports the right line number; a line end after the last line adds no
// extra entry.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.push_back(l);
    pos = end + 1;
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Gives at least one field, even for empty text, so readers may use the first without a check.
// Empty fields are kept: "FUT,X," gives three, the last one empty.
std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    out.emplace_back(
        trim(line.substr(start, comma == std::string_view::npos ? line.npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::optional<double> number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Works in one pass from left to right, so a character produced by decoding is not decoded again.
// An ampersand that starts none of the five entities is kept as it stands.
std::string decoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      const std::pair<const char*, char> entities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool done = false;
      for (const auto& [name, c] : entities) {
        const std::string_view n(name);
        if (s.substr(i, n.size()) == n) {
          out += c;
          i += n.size() - 1;
          done = true;
          break;
        }
      }
      if (done) continue;
    }
    out += s[i];
  }
  return out;
}

std::string escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

// The value of `<tag>value</tag>` when the trimmed line is exactly that element.
std::optional<std::string> element(std::string_view line, std::string_view tag) {
  line = trim(line);
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  if (line.size() < open.size() + close.size()) return std::nullopt;
  if (line.substr(0, open.size()) != open) return std::nullopt;
  if (line.substr(line.size() - close.size()) != close) return std::nullopt;
  return decoded(line.substr(open.size(), line.size() - open.size() - close.size()));
}

double normal(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Multiplied with a symbol's scan ranges in calculate. With a price scan range of 300, the row {2,
// 0, 0.35} moves the price by 600 and counts 210 per unit of a future, against 300 for the whole
// range.
struct Scenario {
  double move;   // fraction of the price scan range
  double vol;    // -1, 0 or +1 volatility scan ranges
  double cover;  // the share of the loss counted
};

// The 16 standard scenarios: the price unchanged, up and down by a third, two thirds and the whole
// scan range, each with the volatility up and down; then the two extreme moves.
constexpr Scenario kScenarios[16] = {
    {0, 1, 1},        {0, -1, 1},        {1.0 / 3, 1, 1}, {1.0 / 3, -1, 1},
    {-1.0 / 3, 1, 1}, {-1.0 / 3, -1, 1}, {2.0 / 3, 1, 1}, {2.0 / 3, -1, 1},
    {-2.0 / 3, 1, 1}, {-2.0 / 3, -1, 1}, {1, 1, 1},       {1, -1, 1},
    {-1, 1, 1},       {-1, -1, 1},       {2, 0, 0.35},    {-2, 0, 0.35},
};

}  // namespace

// Works directly on into, so lines before a faulty one stay applied. Line kinds match in upper or
// lower case, symbols exactly as written.
std::string readParameters(std::string_view text, RiskParameters& into) {
  int n = 0;
  for (std::string_view raw : lines(text)) {
    ++n;
    const std::string_view l = trim(raw);
    if (l.empty() || l.front() == '#') continue;
    const std::vector<std::string> f = fields(l);
    const std::string kind = upper(f[0]);
    const auto bad = [n](const std::string& why) {
      return "parameter line " + std::to_string(n) + ": " + why;
    };
    if (kind == "RATE") {
      const auto r = f.size() == 2 ? number(f[1]) : std::nullopt;
      if (!r) return bad("RATE,<percent per year> expected");
      into.rate = *r / 100;
    } else if (kind == "CC") {
      if (f.size() != 7 || f[1].empty()) return bad("CC needs a symbol and five numbers");
      double v[5];
      for (int i = 0; i < 5; ++i) {
        const auto x = number(f[static_cast<size_t>(i) + 2]);
        if (!x || *x < 0) return bad("CC values must be numbers of 0 or more");
        v[i] = *x;
      }
      // A second CC line for a symbol replaces these five values and keeps its futures prices and
      // option days. The volatilities come in percent: 20 is stored as 0.20.
      SymbolParameters& p = into.symbols[f[1]];
      p.price = v[0];
      p.priceScan = v[1];
      p.volatility = v[2] / 100;
      p.volatilityScan = v[3] / 100;
      p.shortOptionMinimum = v[4];
    } else if (kind == "FUT" || kind == "OPT") {
      const auto x = f.size() == 4 ? number(f[3]) : std::nullopt;
      if (!x || f[2].size() != 6 || *x < 0) return bad(kind + ",<symbol>,<yyyymm>,<number>");
      // Looked up with find, as operator[] would create a symbol with a price of 0, which
      // calculate would then take for a known one.
      auto it = into.symbols.find(f[1]);
      if (it == into.symbols.end()) return bad(kind + " before the CC line of " + f[1]);
      (kind == "FUT" ? it->second.futurePrice : it->second.optionDays)[f[2]] = *x;
    } else {
      return bad("unknown line kind " + f[0]);
    }
  }
  return {};
}

// Expects one element per line. A cc line sets the symbol for the np blocks that start after it,
// until the next cc; elements not named here are skipped.
std::string readPositions(std::string_view text, std::vector<Position>& into) {
  std::string symbol;
  std::optional<Position> current;
  int n = 0;
  for (std::string_view l : lines(text)) {
    ++n;
    const std::string_view t = trim(l);
    if (auto cc = element(t, "cc")) {
      symbol = *cc;
    } else if (t == "<np>") {
      current = Position{};
      current->symbol = symbol;
    } else if (t == "</np>") {
      if (!current) return "position line " + std::to_string(n) + ": </np> without <np>";
      if (current->type != "PHY" && current->type != "FUT" && current->type != "OOP") {
        return "position line " + std::to_string(n) + ": unknown pfType " + current->type;
      }
      into.push_back(*current);
      current.reset();
    } else if (current) {
      if (auto v = element(t, "pfType")) {
        current->type = *v;
      } else if (auto pe = element(t, "pe")) {
        current->month = *pe;
      } else if (auto o = element(t, "o")) {
        current->right = o->empty() ? '?' : (*o)[0];
      } else if (auto k = element(t, "k")) {
        const auto x = number(*k);
        if (!x) return "position line " + std::to_string(n) + ": strike is no number";
        current->strike = *x;
      } else if (auto net = element(t, "net")) {
        const auto x = number(*net);
        // The limit of 1e15 lies below 2 to the power 53, so whole numbers up to it are exact in a
        // double and fit a long long.
        if (!x || *x != std::floor(*x) || std::fabs(*x) > 1e15) {
          return "position line " + std::to_string(n) + ": net is no whole number";
        }
        current->net = static_cast<long long>(*x);
      }
    }
  }
  return {};
}

double optionValue(char right, double S, double K, double years, double rate, double vol) {
  // The sign lets one formula serve calls and puts; any letter but P or p counts as a call.
  const double cp = (right == 'P' || right == 'p') ? -1.0 : 1.0;
  const double discount = std::exp(-rate * std::max(years, 0.0));
  // Keeps the logarithm and the division by sd defined. The scan itself can lead here: a price of
  // 100 with a scan range of 60 gives -20 at the double move down.
  if (years <= 0 || vol <= 0 || S <= 0 || K <= 0) {
    return std::max(0.0, cp * (S - K * discount));
  }
  const double sd = vol * std::sqrt(years);
  const double d1 = (std::log(S / K) + (rate + vol * vol / 2) * years) / sd;
  const double d2 = d1 - sd;
  return cp * (S * normal(cp * d1) - K * discount * normal(cp * d2));
}

// Sums the losses of a symbol's positions per scenario before taking the worst, so a gain on one
// position offsets a loss on another; nothing offsets between symbols.
std::vector<Margin> calculate(const RiskParameters& parameters,
                              const std::vector<Position>& positions,
                              std::vector<std::string>& faults) {
  std::vector<std::string> order;
  for (const Position& p : positions) {
    if (std::find(order.begin(), order.end(), p.symbol) == order.end()) order.push_back(p.symbol);
  }
  std::vector<Margin> out;
  for (const std::string& symbol : order) {
    const auto it = parameters.symbols.find(symbol);
    if (it == parameters.symbols.end()) {
      faults.push_back(symbol + ": no risk parameters");
      continue;
    }
    const SymbolParameters& sp = it->second;
    Margin m;
    m.symbol = symbol;
    double loss[16] = {};
    double shortOptionUnits = 0;
    // One contract month missing leaves the whole symbol out, because a margin without that
    // position would ignore its risk or its offset.
    bool priced = true;
    for (const Position& p : positions) {
      // Positions with a net of 0 need no listed month; a known symbol holding nothing else still
      // gets a row of zeros.
      if (p.symbol != symbol || p.net == 0) continue;
      const double net = static_cast<double>(p.net);
      if (p.type == "PHY" || p.type == "FUT") {
        double base = sp.price;
        if (p.type == "FUT") {
          const auto f = sp.futurePrice.find(p.month);
          if (f == sp.futurePrice.end()) {
            faults.push_back(symbol + ": no futures price for " + p.month);
            priced = false;
            break;
          }
          base = f->second;
        }
        (net > 0 ? m.lfv : m.sfv) += net * base;
        // A positive loss is money lost. Futures move with the underlying's scan range whatever
        // their own price: long 50 at a range of 300 loses 15000 on the whole move down and 50 *
        // 600 * 0.35 = 10500 on the extreme one.
        for (int s = 0; s < 16; ++s) {
          loss[s] -= net * kScenarios[s].move * sp.priceScan * kScenarios[s].cover;
        }
      } else {
        const auto d = sp.optionDays.find(p.month);
        if (d == sp.optionDays.end()) {
          faults.push_back(symbol + ": no option expiry for " + p.month);
          priced = false;
          break;
        }
        const double years = d->second / 365;
        const double v0 =
            optionValue(p.right, sp.price, p.strike, years, parameters.rate, sp.volatility);
        (net > 0 ? m.lov : m.sov) += net * v0;
        m.anov += net * v0;
        if (net < 0) shortOptionUnits += -net;
        for (int s = 0; s < 16; ++s) {
          const Scenario& sc = kScenarios[s];
          const double vol = sp.volatility + sc.vol * sp.volatilityScan;
          const double v = optionValue(p.right, sp.price + sc.move * sp.priceScan, p.strike, years,
                                       parameters.rate, vol);
          // A short position has a negative net, so a rise in value adds to the loss: net -50,
          // from 100 to 180, gives 4000 at full cover.
          loss[s] -= net * (v - v0) * sc.cover;
        }
      }
    }
    if (!priced) continue;
    m.sr = std::max(0.0, *std::max_element(std::begin(loss), std::end(loss)));
    // The short option minimum is a floor, not an addition: 100 short units at 60 make 6000, which
    // replaces a scan risk of 4500. Long options do not reduce the units.
    m.som = shortOptionUnits * sp.shortOptionMinimum;
    m.spanReq = std::max(m.sr, m.som);
    out.push_back(m);
  }
  return out;
}

std::string resultText(const std::vector<Margin>& margins) {
  std::string s;
  const auto line = [&s](const std::string& t) { s += t + "\r\n"; };
  const auto value = [&line](const char* tag, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v == 0 ? 0.0 : v);
    line(std::string("<") + tag + ">" + buf + "</" + tag + ">");
  };
  line("<?xml version=\"1.0\"?>");
  line("<spanFile>");
  line("<fileFormat>4.00</fileFormat>");
  line("<pointInTime>");
  line("<portfolio>");
  line("<firm>NSCCL</firm>");
  line("<acctId>*** New Portfolio ***</acctId>");
  line("<currency>INR</currency>");
  for (const Margin& m : margins) {
    line("<ccPort>");
    line("<cc>" + escaped(m.symbol) + "</cc>");
    value("lfv", m.lfv);
    value("sfv", m.sfv);
    value("lov", m.lov);
    value("sov", m.sov);
    value("spanReq", m.spanReq);
    value("anov", m.anov);
    value("sr", m.sr);
    value("ia", 0);
    value("basis", 0);
    value("dr", 0);
    value("ie", 0);
    value("iex", 0);
    value("som", m.som);
    line("</ccPort>");
  }
  line("</portfolio>");
  line("</pointInTime>");
  line("</spanFile>");
  return s;
}

namespace {

// An empty optional means the file could not be opened, as distinct from an empty file.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Stops at the first command that fails and returns 2, so no save runs after a failed load.
int runScript(const std::string& scriptPath, std::string& log) {
  const auto script = readFile(scriptPath);
  if (!script) {
    log += "cannot read the script " + scriptPath + "\n";
    return 2;
  }
  RiskParameters parameters;
  std::vector<Position> positions;
  std::vector<Margin> margins;
  bool calculated = false;
  for (std::string_view raw : lines(*script)) {
    const std::string_view l = trim(raw);
    if (l.empty()) continue;
    const size_t blank = l.find(' ');
    const std::string command = upper(l.substr(0, blank));
    const std::string argument =
        blank == std::string_view::npos ? std::string() : std::string(trim(l.substr(blank + 1)));
    if (command == "DELETE") {
      // Clears what has been loaded and calculated; the argument is ignored and no file is
      // touched.
      parameters = RiskParameters{};
      positions.clear();
      margins.clear();
      calculated = false;
    } else if (command == "LOAD") {
      const auto text = readFile(argument);
      if (!text) {
        log += "cannot read " + argument + "\n";
        return 2;
      }
      const bool isPositions = text->find("<posFile>") != std::string::npos;
      const std::string fault =
          isPositions ? readPositions(*text, positions) : readParameters(*text, parameters);
      if (!fault.empty()) {
        log += argument + ": " + fault + "\n";
        return 2;
      }
    } else if (command == "CALC") {
      std::vector<std::string> faults;
      margins = calculate(parameters, positions, faults);
      // A symbol left out is no failure: the script goes on and can still return 0, so the log is
      // the place to learn of it.
      for (const std::string& f : faults) log += "not margined: " + f + "\n";
      calculated = true;
    } else if (command == "SAVE") {
      // A flag, since an empty list of margins is a valid result of calc. Save writes the figures
      // of the last calc, so anything loaded after that counts only after another calc.
      if (!calculated) {
        log += "save before calc\n";
        return 2;
      }
      // Written beside the target and then renamed, so that a program waiting for the result does
      // not find a half-written file under its name.
      const std::string temporary = argument + ".part";
      {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string text = resultText(margins);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
          std::remove(temporary.c_str());
          log += "cannot write " + argument + "\n";
          return 2;
        }
      }
      if (std::rename(temporary.c_str(), argument.c_str()) != 0) {
        std::remove(temporary.c_str());
        log += "cannot write " + argument + "\n";
        return 2;
      }
    } else {
      log += "unknown command " + std::string(l) + "\n";
      return 2;
    }
  }
  return 0;
}

std::vector<std::pair<std::string, int>> contractMonths(int year, int month, int day) {
  using namespace std::chrono;
  const sys_days today{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                       std::chrono::day{static_cast<unsigned>(day)}};
  year_month ym{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)}};
  std::vector<std::pair<std::string, int>> months;
  while (months.size() < 3) {
    const sys_days expiry{ym.year() / ym.month() / Thursday[last]};
    if (expiry >= today) {
      char yyyymm[16];
      std::snprintf(yyyymm, sizeof yyyymm, "%04d%02u", static_cast<int>(ym.year()),
                    static_cast<unsigned>(ym.month()));
      months.emplace_back(yyyymm, static_cast<int>((expiry - today).count()));
    }
    ym += std::chrono::months{1};
  }
  return months;
}

std::string parameterFileText(const std::vector<std::pair<std::string, double>>& symbols, int year,
                              int month, int day) {
  constexpr double kRate = 0.06;
  const auto months = contractMonths(year, month, day);
  const auto num = [](double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", x);
    return std::string(text);
  };
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
  std::string out = std::string(
                        "# Risk parameters for the stand-in SPAN calculator, written by "
                        "spancalc --parameters for ") +
                    date + ".\n";
  out += "RATE,6\n";
  for (const auto& [symbol, price] : symbols) {
    if (!(price > 0) || !std::isfinite(price)) return {};
    out += "CC," + symbol + "," + num(price) + "," + num(price * 0.10) + ",20,4," +
           num(price * 0.005) + "\n";
    for (const auto& [yyyymm, days] : months) {
      out += "FUT," + symbol + "," + yyyymm + "," + num(price * (1 + kRate * days / 365.0)) + "\n";
    }
    for (const auto& [yyyymm, days] : months) {
      out += "OPT," + symbol + "," + yyyymm + "," + std::to_string(days) + "\n";
    }
  }
  return out;
}

}  // namespace spancalc
