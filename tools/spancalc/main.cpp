// spancalc: the project's stand-in for the outside SPAN calculator. Started with the path of a
// command script, it carries out the script's commands (Delete, Load, Load, calc, save) and leaves
// the result file the script names. See README.md.
#include <cstdio>
#include <string>

#include "spancalc.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: %s <command script>\n", argv[0]);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <command script>\n", argc > 0 ? argv[0] : "spancalc");
    return 2;
  }
  std::string log;
  const int code = spancalc::runScript(argv[1], log);
  if (!log.empty()) std::fputs(log.c_str(), stderr);
  return code;
}
