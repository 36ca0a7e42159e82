#pragma once

#include <string>

namespace quillon {

// Where this installation keeps its files: the installation folder ($QUILLON_HOME, by default
// ~/.local/share/Tarnwell/QUILLON), the database file (Masters/QUILLON2007.db, or
// $QUILLON_DATABASE) and the log file (LogQUILLON2007.txt, or $QUILLON_LOGFILE).
struct Installation {
  std::string home;
  std::string databasePath;
  std::string logPath;
  std::string outputsFolder;

  static Installation fromEnvironment();
  static Installation inFolder(const std::string& home);
};

}  // namespace quillon
