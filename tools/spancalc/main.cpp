// spancalc: the project's stand-in for the outside SPAN calculator. Started with the path of a
// command script, it carries out the script's commands (Delete, Load, Load, calc, save) and leaves
// the result file the script names. Started with --parameters it writes a parameter file for
// given symbols and prices on a day instead. See README.md.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "spancalc.h"

namespace {

// spancalc --parameters <file> <yyyymmdd> <SYMBOL=price>...
int writeParameters(int argc, char** argv) {
  const char* usage = "usage: spancalc --parameters <file> <yyyymmdd> <SYMBOL=price>...\n";
  if (argc < 5) {
    std::fputs(usage, stderr);
    return 2;
  }
  const std::string date = argv[3];
  int y = 0, m = 0, d = 0;
  if (date.size() != 8 || std::sscanf(date.c_str(), "%4d%2d%2d", &y, &m, &d) != 3 || m < 1 ||
      m > 12 || d < 1 || d > 31) {
    std::fprintf(stderr, "spancalc: not a date yyyymmdd: %s\n", date.c_str());
    return 2;
  }
  std::vector<std::pair<std::string, double>> symbols;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.rfind('=');
    char* end = nullptr;
    const double price = eq == std::string::npos ? 0 : std::strtod(arg.c_str() + eq + 1, &end);
    if (eq == 0 || eq == std::string::npos || end == nullptr || *end != '\0' || !(price > 0)) {
      std::fprintf(stderr, "spancalc: not SYMBOL=price: %s\n", arg.c_str());
      return 2;
    }
    symbols.emplace_back(arg.substr(0, eq), price);
  }
  const std::string text = spancalc::parameterFileText(symbols, y, m, d);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (text.empty() || !out) {
    std::fprintf(stderr, "spancalc: cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf(
        "usage: %s <command script>\n"
        "       %s --parameters <file> <yyyymmdd> <SYMBOL=price>...\n",
        argv[0], argv[0]);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--parameters") == 0) return writeParameters(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <command script>\n", argc > 0 ? argv[0] : "spancalc");
    return 2;
  }
  std::string log;
  const int code = spancalc::runScript(argv[1], log);
  if (!log.empty()) std::fputs(log.c_str(), stderr);
  return code;
}
