// QUILLON2007: builds the program's objects and starts it.
#include <filesystem>
#include <iostream>

#include "clslog.h"
#include "database.h"
#include "installation.h"

int main() {
  using namespace quillon;
  const Installation inst = Installation::fromEnvironment();
  std::error_code ec;
  std::filesystem::create_directories(inst.home, ec);
  std::filesystem::create_directories(inst.outputsFolder, ec);
  clsLog poLog(inst.home);
  poLog.FileName(inst.logPath);
  try {
    Database db(inst.databasePath, inst.home);
    poLog.LogStamped(" : Tarnwell Application Started");
    std::cout << "QUILLON2007: database " << inst.databasePath << (db.created() ? " (new)" : "")
              << ", log " << poLog.FileName() << "\n";
  } catch (const std::exception& e) {
    poLog.LogError(e, "MDILOAD");
    std::cerr << "QUILLON2007: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
