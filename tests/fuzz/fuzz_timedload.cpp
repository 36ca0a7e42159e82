// The same trade file, written by the terminal in pieces cut at any places and read by the timed
// load at every piece, books the same trades as the file read whole: line ends split between
// pieces (a CR, then its LF), a byte-order mark cut in two and a last line that grows are all read
// as the whole file reads them. The terminal may pause after a piece for longer than the timed
// load waits for a last line without a line end: then the cut line is booked, and its finished
// line is not booked again but reported; each report accounts for one trade that differs.
//
// Then, when the terminal paused (only then can a cut line have been booked), it makes the file
// again: it replaces it (another file under the name, the same bytes), rewrites it in place with
// its lines in another order, or both. After each step every
// distinct record written is booked exactly once; only a line that completes a booked cut line in
// the same file, at its place and with the same bytes before it, may be missing, and only as often
// as the rewritten file holds such lines (none in a replaced file).
//
// Input: one byte b; n = b % 5 (0 to 4: more pieces add loads but no way of cutting a line that
// fewer cuts lack) and (b / 5) % 3 the steps (replace, rewrite, rewrite then replace); then
// n bytes that place the cuts (each a fraction of the file's length; an odd byte also pauses
// there), then the file's bytes.
//
// The trade files (memfd) and the books (SQLite's memory files) live in memory, and the books are
// built once: each input starts them again from the template's rows, through a connection of
// their own whose triggers are off, so that no input waits for a file system or a schema and no
// statement of a book compiles again.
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
#include <optional>
#include <string>
#include <vector>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "fakeports.h"
#include "timedloads.h"
#include "tradefilereader.h"
#include "tradeloader.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// The folder of the run, with a database of two NIFTY sheets built once for the books to start
// from.
struct Setup {
  Setup() {
    // Every database file of the run is a memory file: SQLite's memory file system is made the
    // one it opens files by name with, and connections that open the same name share the file.
    sqlite3_initialize();
    sqlite3_vfs* memory = sqlite3_vfs_find("memdb");
    if (!memory || sqlite3_vfs_register(memory, 1) != SQLITE_OK) std::abort();
    // The folder holds the log and the empty files the database opens create.
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "quillon-fuzz-XXXXXX").string();
    folder = ::mkdtemp(tmpl.data());
    Database db(folder + "/template.db", folder);
    for (const auto& [key, expiry] : {std::pair<std::string, std::string>{"NIFTYJAN", "29/01/2009"},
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
    // The template's image the books start from, taken while its file is open.
    sqlite3_int64 n = 0;
    unsigned char* bytes = sqlite3_serialize(db.sql().getHandle(), "main", &n, 0);
    if (!bytes || n < 100) std::abort();
    image.assign(bytes, bytes + n);
    sqlite3_free(bytes);
  }
  // Makes `schema` of the connection a memory database holding the template's image.
  void load(sqlite3* h, const char* schema, unsigned flags) const {
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
    if (!copy) std::abort();
    std::copy(image.begin(), image.end(), copy);
    const auto n = static_cast<sqlite3_int64>(image.size());
    if (sqlite3_deserialize(h, schema, copy, n, n, SQLITE_DESERIALIZE_FREEONCLOSE | flags) !=
        SQLITE_OK) {
      std::abort();
    }
  }
  ~Setup() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  std::string folder;
  std::vector<unsigned char> image;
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
  // Another file under the same path, holding `bytes`: as a write and rename does.
  void replace(const std::string& bytes) {
    const int next = ::memfd_create("next", MFD_CLOEXEC);
    if (next < 0 || ::dup2(next, fd) != fd) std::abort();
    ::close(next);
    size = 0;
    append(bytes);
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
    // The book is started again through a second connection to its file that has its triggers
    // off for good: the template's rows are copied back without running them, and no statement
    // of the book's own connection has to compile again, as a switch of its triggers would make
    // every one of them do. Both connections hold the one memory file ("memdb(<its bytes>,
    // <its size>)").
    std::vector<std::string> files;
    for (sqlite3* c : {db.sql().getHandle(), writer.getHandle()}) {
      char* vfs = nullptr;
      sqlite3_file_control(c, "main", SQLITE_FCNTL_VFSNAME, &vfs);
      files.emplace_back(vfs ? vfs : "");
      sqlite3_free(vfs);
    }
    if (files[0].rfind("memdb(", 0) != 0 || files[0] != files[1]) std::abort();
    // A memory file keeps no write-ahead log; the journals stay in memory too.
    db.exec("PRAGMA journal_mode = MEMORY");
    writer.exec("PRAGMA journal_mode = MEMORY");
    // The template is an image in memory of the writer's own.
    sqlite3* w = writer.getHandle();
    sqlite3_db_config(w, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    writer.exec("ATTACH DATABASE ':memory:' AS [template]");
    setup().load(w, "template", SQLITE_DESERIALIZE_READONLY);
    SQLite::Statement q(writer,
                        "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT "
                        "LIKE 'sqlite_%'");
    while (q.executeStep()) {
      const std::string t = bracket(q.getColumn(0).getString());
      restore.push_back(std::make_unique<SQLite::Statement>(writer, "DELETE FROM main." + t));
      restore.push_back(std::make_unique<SQLite::Statement>(
          writer, "INSERT INTO main." + t + " SELECT * FROM [template]." + t));
    }
  }
  void start() {
    // A statement of the book left under way would keep reading the book as it was.
    sqlite3* h = db.sql().getHandle();
    for (sqlite3_stmt* s = sqlite3_next_stmt(h, nullptr); s; s = sqlite3_next_stmt(h, s)) {
      if (sqlite3_stmt_busy(s)) std::abort();
    }
    if (!sqlite3_get_autocommit(h)) std::abort();
    writer.exec("BEGIN");
    for (auto& r : restore) {
      r->exec();
      r->reset();
    }
    writer.exec("COMMIT");
    // The book's connection reads the file the writer wrote.
    booked.reset();
    if (!booked.executeStep() || booked.getColumn(0).getInt64() != 0) std::abort();
    booked.reset();
    state.timedLoads.setClock([this] { return now; });
  }
  // Gives back what an input left in memory, so that the next input starts as this one did and
  // an input that frees less than it takes is one that leaks.
  void finish() {
    state.timedLoads = TimedLoads();
    state.sheetsWithoutExpiryDate = {};
    port.boxes = {};
    port.statusHistory = {};
    port.status = {};
    // The log of the input is of no use.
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
  // The trade-book rows by what the duplicate test compares, sorted.
  std::vector<std::string> keys() {
    SQLite::Statement q(db.sql(),
                        "SELECT [Sheet], [TradeNo], [TradeNum], [Timed], [Dated], [Traded], "
                        "[Units] FROM [TempTrack]");
    std::vector<std::string> rows;
    while (q.executeStep()) {
      std::string row;
      for (int c = 0; c < 7; ++c) row += q.getColumn(c).getString() + "|";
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
  Database db;
  SQLite::Database writer{db.path(), SQLite::OPEN_READWRITE | SQLITE_OPEN_NOMUTEX};
  clsLog log;
  test::RecordingAppPort port;
  AppState state;
  std::vector<std::unique_ptr<test::FakeSheetWindow>> windows;
  SQLite::Statement booked{db.sql(), "SELECT count(*) FROM [TempTrack]"};
  // On the writer: empties a table, then copies the template's rows into it; for every table.
  std::vector<std::unique_ptr<SQLite::Statement>> restore;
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

// A line of a trade file as the loader reads it.
struct FileLine {
  uint64_t offset;
  std::string text;
};

// The lines of the file at `path` with their text, and its last line when it has no line end.
std::vector<FileLine> linesOf(const std::string& path, std::optional<FileLine>* cut = nullptr) {
  std::vector<FileLine> lines;
  TradeFileReader reader(path);
  TradeFileReader::Line line;
  while (reader.next(line)) {
    if (line.overlong) continue;
    lines.push_back({line.offset, std::string(line.text)});
    if (cut && !line.ended) *cut = lines.back();
  }
  return lines;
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
  const size_t cuts = std::min<size_t>(data[0] % 5, size - 1);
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

  const bool paused = std::any_of(at.begin(), at.end(), [](const Cut& c) { return c.pause; });
  const unsigned steps = paused ? 1 + (data[0] / 5) % 3 : 0;
  // The last lines without a line end that ticks found: what a booked cut line can have been.
  std::vector<FileLine> cutLines;
  auto noteCut = [&] {
    if (steps == 0) return;
    std::optional<FileLine> cut;
    linesOf(r.piecesFile.path, &cut);
    if (cut) cutLines.push_back(*cut);
  };

  r.pieces.start();
  size_t done = 0;
  for (const Cut& c : at) {
    if (c.at <= done) continue;
    r.piecesFile.append(content.substr(done, c.at - done));
    done = c.at;
    noteCut();
    r.pieces.tick(r.piecesFile.path, 5);
    // The terminal stops here for longer than the hold-back: the next tick is the second that
    // sees the cut line unchanged, and the first at which the hold-back has passed.
    if (c.pause) r.pieces.tick(r.piecesFile.path, 31);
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

  // The file made again, by the steps of the input.
  const auto wholeKeys = r.whole.keys();
  auto check = [&](size_t mayMiss) {
    settle(r.pieces, r.piecesFile.path);
    const auto k = r.pieces.keys();
    // No record twice, and none missing but completions of booked cut lines kept out.
    if (std::adjacent_find(k.begin(), k.end()) != k.end()) std::abort();
    if (missingFrom(wholeKeys, k) > mayMiss) std::abort();
    // Nothing new but the file's records.
    if (missingFrom(k, wholeKeys) > r.pieces.reportedCuts()) std::abort();
  };
  if (steps == 2 || steps == 3) {
    // The complete lines in reverse order, each with its line end, written over the file.
    const auto lines = linesOf(r.piecesFile.path);
    std::string bytes;
    std::vector<FileLine> written;
    for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
      written.push_back({bytes.size(), l->text});
      bytes += l->text + "\n";
    }
    r.piecesFile.clear();
    r.piecesFile.append(bytes);
    // Lines that complete a cut line found before at their place, after the same bytes.
    size_t completions = 0;
    for (const FileLine& l : written) {
      completions += std::any_of(cutLines.begin(), cutLines.end(), [&](const FileLine& c) {
        return c.offset == l.offset && l.text.size() > c.text.size() &&
               l.text.compare(0, c.text.size(), c.text) == 0 &&
               bytes.compare(0, l.offset, content, 0, l.offset) == 0;
      });
    }
    check(completions);
  }
  if (steps == 1 || steps == 3) {
    std::string bytes(r.piecesFile.size, '\0');
    if (::pread(r.piecesFile.fd, bytes.data(), bytes.size(), 0) !=
        static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
    r.piecesFile.replace(bytes);
    check(0);
  }
  r.pieces.finish();
  r.whole.finish();
  r.once.finish();
  return 0;
}
