// The same trade file, written by the terminal in pieces cut at any places and read by the timed
// load at every piece, books the same trades as the file read whole: line ends split between
// pieces (a CR, then its LF), a byte-order mark cut in two and a last line that grows are all read
// as the whole file reads them.
//
// Input: one byte n, then n bytes that place the cuts (each a fraction of the file's length), then
// the file's bytes.
#include <SQLiteCpp/Statement.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "fakeports.h"
#include "tradeloader.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

// The folder of the run, with a database of two NIFTY sheets built once.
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
    Database db(templateDb, folder);
    for (const auto& [key, expiry] : {std::pair<std::string, std::string>{"NIFTYJAN", "29/01/2009"},
                                      {"NIFTYFEB", "26/02/2009"}}) {
      SQLite::Statement q(db.sql(),
                          "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [ExpSort], "
                          "[Market], [Days], [Future], [Traded], [Equity], [ETraded], [ExpFuture], "
                          "[ExpEquity], [ExpOptions]) VALUES (?, 'NIFTY', ?, ?, 2900, 30, 0, 0, 0, "
                          "0, 0, 0, 0)");
      q.bind(1, key);
      q.bind(2, expiry);
      q.bind(3, expiry.substr(6, 4) + expiry.substr(3, 2) + expiry.substr(0, 2));
      q.exec();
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

// A book opened from the template, with the sheets' windows open.
struct Book {
  explicit Book(const std::string& name)
      : path(setup().folder + "/" + name + ".db"),
        db((copy(path), path), setup().folder),
        log(setup().folder),
        state(db, log, port, setup().folder) {
    log.FileName(setup().folder + "/log.txt");
    for (const char* key : {"NIFTYJAN", "NIFTYFEB"}) {
      windows.push_back(std::make_unique<test::FakeSheetWindow>(key));
      state.registry.setWindow(state.registry.AllocateSheetWindowSlot(), windows.back().get());
      ++state.registry.OpenSheetCount;
    }
  }
  static void copy(const std::string& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(to + suffix);
    fs::copy_file(setup().templateDb, to);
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

  std::string path;
  Database db;
  clsLog log;
  test::RecordingAppPort port;
  AppState state;
  std::vector<std::unique_ptr<test::FakeSheetWindow>> windows;
};

void write(const std::string& path, const std::string& bytes, std::ios::openmode mode) {
  std::ofstream(path, std::ios::binary | mode) << bytes;
}

// Ticks until the file has been unchanged for two ticks, so that a last line without a line end
// is booked too and refused postings have been tried again.
void settle(Book& b, const std::string& file) {
  for (int i = 0; i < 3; ++i) LoadTradeRecords(b.state, file, LoadKind::Timed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cuts = std::min<size_t>(data[0] % 8, size - 1);
  const std::string content(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);
  std::vector<size_t> at;
  for (size_t i = 0; i < cuts; ++i) at.push_back(data[1 + i] * content.size() / 256);
  std::sort(at.begin(), at.end());
  at.push_back(content.size());

  const std::string piecesFile = setup().folder + "/pieces.txt";
  const std::string wholeFile = setup().folder + "/whole.txt";
  fs::remove(piecesFile);
  write(piecesFile, "", std::ios::trunc);
  write(wholeFile, content, std::ios::trunc);

  Book pieces("pieces");
  size_t done = 0;
  for (size_t end : at) {
    if (end <= done) continue;
    write(piecesFile, content.substr(done, end - done), std::ios::app);
    done = end;
    LoadTradeRecords(pieces.state, piecesFile, LoadKind::Timed);
  }
  settle(pieces, piecesFile);
  Book whole("whole");
  settle(whole, wholeFile);
  if (pieces.track() != whole.track()) std::abort();
  // A load the user starts reads the complete file the same way.
  Book once("once");
  LoadTradeRecords(once.state, wholeFile);
  LoadTradeRecords(once.state, wholeFile);
  if (once.track() != whole.track()) std::abort();
  return 0;
}
