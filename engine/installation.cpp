#include "installation.h"

#include <cstdlib>

namespace quillon {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

Installation Installation::inFolder(const std::string& home) {
  Installation i;
  i.home = home;
  while (i.home.size() > 1 && i.home.back() == '/') i.home.pop_back();
  i.databasePath = i.home + "/Masters/QUILLON2007.db";
  i.logPath = i.home + "/LogQUILLON2007.txt";
  i.outputsFolder = i.home + "/Outputs";
  return i;
}

Installation Installation::fromEnvironment() {
  std::string home = env("QUILLON_HOME");
  if (home.empty()) {
    std::string user = env("HOME");
    if (user.empty()) user = "/tmp";
    home = user + "/.local/share/Tarnwell/QUILLON";
  }
  Installation i = inFolder(home);
  if (auto db = env("QUILLON_DATABASE"); !db.empty()) i.databasePath = db;
  if (auto log = env("QUILLON_LOGFILE"); !log.empty()) i.logPath = log;
  return i;
}

}  // namespace quillon
