#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "fakeports.h"

namespace quillon::test {

// A fresh temporary folder, removed again at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A new installation in a temporary folder: the database built from the schema, the log, a
// recording application port, and the shared state over them, at a fixed clock. A message box or
// an event pump while a unit of work is open on the database fails the test.
struct TestInstallation {
  explicit TestInstallation(DateTime now = fixedNow())
      : db(folder.file("Masters/QUILLON2007.db"), folder.path()),
        log(folder.path(), [this] { return clockNow; }),
        state(db, log, app, folder.path(), [this] { return clockNow; }),
        clockNow(now) {
    log.FileName(folder.file("LogQUILLON2007.txt"));
    app.checkUnits([this] { return db.inUnitOfWork(); }, failInsideAUnit);
  }

  // The units-of-work rule broken: `shown` was shown while a transaction or savepoint was open.
  static void failInsideAUnit(const std::string& shown) {
    ADD_FAILURE() << "shown inside an open unit of work: " << shown;
  }

  static DateTime fixedNow() {
    DateTime t;
    t.date = Date{std::chrono::year{2007}, std::chrono::month{1}, std::chrono::day{15}};
    t.hour = 10;
    t.minute = 30;
    t.second = 0;
    return t;
  }

  std::string logText() const;

  TempFolder folder;
  Database db;
  clsLog log;
  RecordingAppPort app;
  AppState state;
  DateTime clockNow;
};

inline std::string readFile(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

inline std::string TestInstallation::logText() const { return readFile(log.FileName()); }

}  // namespace quillon::test
