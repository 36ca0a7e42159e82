#pragma once

// The program's own layout for the window benchmarks: the real main window started over an
// installation in a temporary folder, with its sheet list and its MDI area, and the sheet windows
// its start opens inside it (one per saved sheet).
#include <QCoreApplication>
#include <QEvent>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "appstate.h"
#include "benchbook.h"
#include "clslog.h"
#include "database.h"
#include "frmmdi.h"
#include "frmsheetlist.h"
#include "installation.h"
#include "windowlaunchers.h"

namespace quillon::bench {

class MainWindowBench {
 public:
  MainWindowBench() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    folder_ = tmpl;
    inst_ = Installation::inFolder(folder_);
    seed_ = std::make_unique<Database>(inst_.databasePath, inst_.home);
  }
  ~MainWindowBench() {
    mdi_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    std::filesystem::remove_all(folder_, ec);
  }
  MainWindowBench(const MainWindowBench&) = delete;
  MainWindowBench& operator=(const MainWindowBench&) = delete;

  // The database before the start, to write the saved book into (SheetList, Sheets, Track).
  Database& seed() { return *seed_; }

  // Starts the main window as the program does; its message boxes and status texts go to
  // `port`, and the program reads the time from `clock` (the system's when none is given). The
  // log is watched from before the start, so that a sheet window that fails to open counts.
  void start(AppPort& port, clsLog::Clock clock = nullptr) {
    seed_.reset();
    watch_.emplace(inst_.logPath);
    mdi_ = std::make_unique<frmMDI>(inst_, launchers_, &port, std::move(clock));
    mdi_->setEndProgram([] {});
    if (!mdi_->Load()) throw std::runtime_error("the main window did not start");
    QCoreApplication::processEvents();
  }

  frmMDI& mdi() { return *mdi_; }
  AppState& state() { return mdi_->state(); }
  ShellContext& context() { return mdi_->context(); }
  const std::string& folder() const { return folder_; }

  // The sheet window the start opened for `key`.
  frmSheetList& window(const std::string& key) {
    const int slot = state().registry.FindSheetWindow(key);
    auto* w = slot > 0 ? dynamic_cast<frmSheetList*>(state().registry.window(slot)) : nullptr;
    if (!w) throw std::runtime_error("no window for " + key);
    return *w;
  }

  // The first line the program logged since before its start, as an error text; empty when it
  // logged nothing but its start.
  std::string logged() const { return watch_ ? watch_->firstError() : std::string(); }

 private:
  std::string folder_;
  Installation inst_;
  std::unique_ptr<Database> seed_;
  NoWindowLaunchers launchers_;
  std::optional<LogWatch> watch_;
  std::unique_ptr<frmMDI> mdi_;
};

// A saved strike row: both legs of `strike` with the units and traded price given for each.
inline void addSavedStrike(Database& db, const std::string& key, double strike, int callUnits,
                           double callTraded, int putUnits, double putTraded,
                           const std::string& table = "Sheets") {
  SQLite::Statement q(db.sql(), "INSERT INTO [" + table +
                                    "] VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                                    "0, 0, ?)");
  const struct {
    const char* type;
    int units;
    double traded;
  } legs[] = {{"CE", callUnits, callTraded}, {"PE", putUnits, putTraded}};
  for (const auto& l : legs) {
    q.bind(1, strike);
    q.bind(2, l.type);
    q.bind(3, l.units);
    q.bind(4, l.traded);
    q.bind(5, key);
    q.exec();
    q.reset();
  }
}

}  // namespace quillon::bench
