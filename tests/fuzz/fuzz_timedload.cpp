// The same trade file, written by the terminal in pieces cut at any places and read by the timed
// load at every piece, books the same trades as the file read whole: line ends split between
// pieces (a CR, then its LF), a byte-order mark cut in two and a last line that grows are all read
// as the whole file reads them. The terminal may pause after a piece for longer than the timed
// load waits for a last line without a line end: then the cut line is booked, and its finished
// line is not booked again but reported; each report accounts for one trade that differs.
//
// Input: one byte n, then n bytes that place the cuts (each a fraction of the file's length; an
// odd byte also pauses there), then the file's bytes.
//
// The files live in memory (memfd) and the books are built once: each input starts them again
// from the template's rows, so that no input waits for a file system or a schema.
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "fakeports.h"
#include "timedloads.h"
#include "tradeloader.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// The folder of the run, with a database of two NIFTY sheets built once for the books to start
// from.
struct Setup {
  Setup() {
    // A memory file system where there is one: the books are written and synced many times a
    // second.
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "quillon-fuzz-XXXXXX").string();
    folder = ::mkdtemp(tmpl.data());
    templateDb = folder + "/template.db";
    {
      Database db(templateDb, folder);
      for (const auto& [key, expiry] :
           {std::pair<std::string, std::string>{"NIFTYJAN", "29/01/2009"},
            {"NIFTYFEB", "26/02/2009"}}) {
        SQLite::Statement q(db.sql(),
                            "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [ExpSort], "
                            "[Market], [Days], [Future], [Traded], [Equity], [ETraded], "
                            "[ExpFuture], [ExpEquity], [ExpOptions]) VALUES (?, 'NIFTY', ?, ?, "
                            "2900, 30, 0, 0, 0, 0, 0, 0, 0)");
        q.bind(1, key);
        q.bind(2, expiry);
        q.bind(3, expiry.substr(6, 4) + expiry.substr(3, 2) + expiry.substr(0, 2));
        q.exec();
      }
    }
  }
  ~Setup() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string folder;
  std::string templateDb;
};

Setup& setup() {
  static Setup s;
  return s;
}

// A trade file in memory, reached by a path as the loader reaches a file.
struct MemoryFile {
  explicit MemoryFile(const char* name)
      : fd(::memfd_create(name, MFD_CLOEXEC)), path("/proc/self/fd/" + std::to_string(fd)) {
    if (fd < 0) std::abort();
  }
  ~MemoryFile() { ::close(fd); }
  void clear() {
    if (::ftruncate(fd, 0) != 0) std::abort();
    size = 0;
  }
  void append(const std::string& bytes) {
    if (!bytes.empty() && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(size)) !=
                              static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    size += bytes.size();
  }
  int fd;
  std::string path;
  size_t size = 0;
};

// A book with the sheets' windows open, made once; start() makes it the template again.
struct Book {
  explicit Book(const std::string& name)
      : logPath(setup().folder + "/" + name + "-log.txt"),
        db(setup().folder + "/" + name + ".db", setup().folder),
        log(setup().folder),
        state(db, log, port, setup().folder) {
    log.FileName(logPath);
    for (const char* key : {"NIFTYJAN", "NIFTYFEB"}) {
      windows.push_back(std::make_unique<test::FakeSheetWindow>(key));
      state.registry.setWindow(state.registry.AllocateSheetWindowSlot(), windows.back().get());
      ++state.registry.OpenSheetCount;
    }
  }
  void start() {
    // The template's rows copied back table by table, without the triggers: the schema stays as
    // it is, so no statement has to read it again.
    if (tables.empty()) {
      db.exec("ATTACH DATABASE '" + setup().templateDb + "' AS [template]");
      SQLite::Statement q(db.sql(),
                          "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT "
                          "LIKE 'sqlite_%'");
      while (q.executeStep()) tables.push_back(q.getColumn(0).getString());
    }
    sqlite3* h = db.sql().getHandle();
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    db.exec("BEGIN");
    for (const auto& t : tables) {
      db.exec("DELETE FROM main." + bracket(t) + "; INSERT INTO main." + bracket(t) +
              " SELECT * FROM [template]." + bracket(t));
    }
    db.exec("COMMIT");
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
    state.timedLoads = TimedLoads();
    state.timedLoads.setClock([this] { return now; });
    state.sheetsWithoutExpiryDate.clear();
    port.boxes.clear();
    port.statusHistory.clear();
    port.status.clear();
    // The log of the previous input is of no use.
    if (::truncate(logPath.c_str(), 0) != 0 && errno != ENOENT) std::abort();
  }
  // A timed load `seconds` after the previous one.
  void tick(const std::string& file, int seconds) {
    now += std::chrono::seconds(seconds);
    LoadTradeRecords(state, file, LoadKind::Timed);
  }
  // Every trade-book row, sorted: the cuts may change the order of retried postings.
  std::vector<std::string> track() {
    SQLite::Statement q(db.sql(),
                        "SELECT [TradeNo], [Sheet], [F_O], [Strike], [Units], [Traded], "
                        "[TradeNum], [Timed] FROM [TempTrack]");
    std::vector<std::string> rows;
    while (q.executeStep()) {
      std::string row;
      for (int c = 0; c < 8; ++c) row += q.getColumn(c).getString() + "|";
      rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // How many finished last lines the load reported as booked before, cut.
  size_t reportedCuts() const {
    return static_cast<size_t>(
        std::count_if(port.statusHistory.begin(), port.statusHistory.end(), [](const auto& s) {
          return s.second.find("changed after it was booked") != std::string::npos;
        }));
  }

  std::string logPath;
  std::vector<std::string> tables;
  Database db;
  clsLog log;
  test::RecordingAppPort port;
  AppState state;
  std::vector<std::unique_ptr<test::FakeSheetWindow>> windows;
  std::chrono::steady_clock::time_point now{};
};

// Ticks until a last line without a line end has stayed for longer than the hold-back, so that it
// is booked too and refused postings have been tried again.
void settle(Book& b, const std::string& file) {
  b.tick(file, 5);
  b.tick(file, 31);
  b.tick(file, 31);
}

// The rows of `a` that `b` lacks, counted with their repeats.
size_t missingFrom(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> d;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
  return d.size();
}

struct Run {
  MemoryFile piecesFile{"pieces"};
  MemoryFile wholeFile{"whole"};
  Book pieces{"pieces"};
  Book whole{"whole"};
  Book once{"once"};
};

Run& run() {
  static Run r;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cuts = std::min<size_t>(data[0] % 8, size - 1);
  const std::string content(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);
  struct Cut {
    size_t at;
    bool pause;
  };
  std::vector<Cut> at;
  for (size_t i = 0; i < cuts; ++i) {
    at.push_back({data[1 + i] * content.size() / 256, (data[1 + i] & 1) != 0});
  }
  std::sort(at.begin(), at.end(), [](const Cut& a, const Cut& b) { return a.at < b.at; });
  at.push_back({content.size(), false});

  Run& r = run();
  r.piecesFile.clear();
  r.wholeFile.clear();
  r.wholeFile.append(content);

  r.pieces.start();
  size_t done = 0;
  for (const Cut& c : at) {
    if (c.at <= done) continue;
    r.piecesFile.append(content.substr(done, c.at - done));
    done = c.at;
    r.pieces.tick(r.piecesFile.path, 5);
    // The terminal stops here for longer than the hold-back.
    if (c.pause) {
      r.pieces.tick(r.piecesFile.path, 5);
      r.pieces.tick(r.piecesFile.path, 31);
    }
  }
  settle(r.pieces, r.piecesFile.path);
  r.whole.start();
  settle(r.whole, r.wholeFile.path);
  // Nothing is booked twice: each line reported as finished after its cut part was booked
  // accounts for one trade on each side, and there is no other difference.
  const auto p = r.pieces.track();
  const auto w = r.whole.track();
  const size_t reported = r.pieces.reportedCuts();
  if (missingFrom(p, w) > reported || missingFrom(w, p) > reported) {
    std::abort();
  }
  // A load the user starts reads the complete file the same way.
  r.once.start();
  LoadTradeRecords(r.once.state, r.wholeFile.path);
  LoadTradeRecords(r.once.state, r.wholeFile.path);
  if (r.once.track() != w) std::abort();
  return 0;
}
