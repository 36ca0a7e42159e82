// The trade-file loader on generated derivatives files, 20 sheets with their windows open:
// - a first load of 100,000 records (every record booked); the windows are stand-ins whose
//   refresh does nothing, so the figures say "no_refresh" in their names;
// - a re-load of the same file (every record a duplicate);
// - 1,000 new records on top of a trade book of 1,000,000 trades;
// - a floor that only inserts the rows the first load books into TempTrack, with one prepared
//   statement in one transaction and the triggers off, as the load runs.
#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "appstate.h"
#include "benchbook.h"
#include "clslog.h"
#include "database.h"
#include "dates.h"
#include "metrics.h"
#include "numbers.h"
#include "ports.h"
#include "tradefilegen.h"
#include "tradeloader.h"
#include "traderecord.h"

namespace {

using namespace quillon;
namespace gen = quillon::tradefilegen;

constexpr size_t kFirstRecords = 100000;
constexpr size_t kSheets = 20;
// The book is filled in whole days of kBookTrades / kBookDays = 20,000 records. The count check in
// BM_Load1000On1M expects exactly kBookTrades plus the new ones, so the division must leave no
// remainder.
constexpr size_t kBookTrades = 1000000;
constexpr size_t kBookDays = 50;
constexpr size_t kNewRecords = 1000;

// Answers each message box with OK so that a load never waits for a user, and counts it. The
// benchmarks treat any count other than 0 as a failed load.
class CountingPort : public AppPort {
 public:
  MsgAnswer MsgBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
    ++boxes;
    return MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  void DoEvents() override {}
  int boxes = 0;
};

// Stands in for an open sheet window. It knows its own key and answers every box but txtSymbol
// with an empty text.
class BenchWindow : public SheetWindow {
 public:
  explicit BenchWindow(std::string key) : key_(std::move(key)) {}
  std::string caption() const override { return key_; }
  std::string boxText(const std::string& box) const override {
    return box == "txtSymbol" ? key_ : std::string();
  }
  void setBoxText(const std::string&, const std::string&) override {}
  void setAggregateBox(AggregateBox, const std::string&) override {}
  void setTradeFolders(const std::string&, const std::string&) override {}
  // Clearing both flags marks the refresh as done, at no cost to the timed load.
  void RefreshFlexGrids() override {
    boolRefreshTempSheet = false;
    boolRefreshMainForm = false;
  }

 private:
  std::string key_;
};

std::string makeFolder() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
  // mkdtemp writes the unique name over the X's in the string's own buffer, so after this call the
  // template is the path of the new folder.
  if (!::mkdtemp(tmpl.data())) std::abort();
  return tmpl;
}

// An installation with the generated sheets, their strike ladders and their windows.
struct Installation {
  // The members are built in the order of their declaration, not of this list: folder first, then
  // what lives in it, and the port before the state that is handed it. Moving a declaration can
  // hand the state something not yet constructed.
  Installation()
      : folder(makeFolder()),
        db(folder + "/Masters/QUILLON2007.db", folder),
        log(folder),
        state(db, log, port, folder),
        series(gen::sampleSeries(kSheets)) {
    // This must be the path that logWatch reads, or logged() would miss what a load writes.
    log.FileName(folder + "/LogQUILLON2007.txt");
    state.rates.varChgBROK_F = 0.0002;
    state.rates.varChgST_F = 0.1224;
    state.rates.varChgTC_F = 0.00002;
    state.rates.varChgSTT_F = 0.00017;
    state.rates.varChgBROK_O_P = 0.0002;
    state.rates.varChgTC_O_P = 0.0005;
    state.rates.varChgSTT_O_P = 0.00017;
    // All sheets and strikes go in under one transaction, which spares a commit per row. Leaving
    // the scope without the commit below would roll them all back.
    SQLite::Transaction tx(db.sql());
    for (const auto& s : series) {
      SQLite::Statement q(db.sql(),
                          "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [ExpSort], "
                          "[Market], [Days], [Future], [Traded], [Equity], [ETraded], "
                          "[ExpFuture], [ExpEquity], [ExpOptions]) "
                          "VALUES (?, ?, ?, ?, ?, 30, 0, 0, 0, 0, 0, 0, 0)");
      q.bind(1, s.sheet());
      q.bind(2, s.symbol);
      q.bind(3, s.expiryDate);
      // Turns dd/mm/yyyy into yyyymmdd, so that sorting the text sorts by date: "29/01/2009" gives
      // "2009" + "01" + "29" = "20090129".
      q.bind(4, s.expiryDate.substr(6, 4) + s.expiryDate.substr(3, 2) + s.expiryDate.substr(0, 2));
      q.bind(5, s.level);
      q.exec();
      // Every strike gets a call row and a put row with no units, so the positions start from
      // zero, the state to which clearBook() returns them.
      for (double strike : s.ladder()) {
        for (const char* type : {"CE", "PE"}) {
          SQLite::Statement k(db.sql(),
                              "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], "
                              "[Sheet]) VALUES (?, ?, 0, 0, ?)");
          k.bind(1, strike);
          k.bind(2, type);
          k.bind(3, s.sheet());
          k.exec();
        }
      }
      windows.push_back(std::make_unique<BenchWindow>(s.sheet()));
      const int slot = state.registry.AllocateSheetWindowSlot();
      // The registry gets a bare pointer while `windows` keeps the ownership. Growth of the vector
      // moves only the unique_ptrs, so the registered addresses stay valid. The count of open
      // sheets is not raised by the code here unless it is done by hand, as on the next line.
      state.registry.setWindow(slot, windows.back().get());
      ++state.registry.OpenSheetCount;
    }
    tx.commit();
  }
  ~Installation() {
    // With the error_code a folder that can't be removed is ignored, where the other overload
    // would throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Each booked record is one row of TempTrack, so the benchmarks compare this count with the
  // number of records they expect.
  int64_t trades() {
    SQLite::Statement q(db.sql(), "SELECT COUNT(*) FROM [TempTrack]");
    q.executeStep();
    return q.getColumn(0).getInt64();
  }

  // The positions and the trade book back to empty, the log file of the database folded in.
  void clearBook() {
    // Without this delete the next load of the same file would find its records already booked and
    // measure duplicates instead of a first load.
    db.exec("DELETE FROM [TempTrack]");
    db.exec(
        "UPDATE [TempSheetList] SET [Future] = 0, [Traded] = 0, [ExpFuture] = 0, "
        "[ExpOptions] = 0");
    db.exec("UPDATE [TempSheets] SET [Units] = 0, [Traded] = 0");
    // Moves the write-ahead log into the database file and cuts it to zero length, so that no
    // timed run starts with the log left by the one before.
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }

  std::string writeFile(const std::string& name, const gen::Options& opt) {
    const std::string path = folder + "/" + name;
    // Binary mode keeps the line ends as the generator writes them. The stream is closed on
    // return, so the caller can load the file at once; a file of the same name is overwritten.
    std::ofstream out(path, std::ios::binary);
    gen::writeDerivatives(out, series, opt);
    return path;
  }

  std::string folder;
  Database db;
  clsLog log;
  CountingPort port;
  AppState state;
  std::vector<gen::Series> series;
  std::vector<std::unique_ptr<BenchWindow>> windows;
  // What the program logged since the installation was made: a load that logs has failed.
  bench::LogWatch logWatch{folder + "/LogQUILLON2007.txt"};
  bool logged() const { return !logWatch.errors().empty(); }
};

// BM_LoadFirst and BM_FloorInsert both take their records from these options. They must stay the
// same for both, or the ratio of load to floor would compare different work.
gen::Options firstFileOptions() {
  gen::Options opt;
  opt.seed = 7;
  opt.records = kFirstRecords;
  opt.firstTradeNo = 1000001;
  opt.date = "05/01/2009";
  return opt;
}

// The installation of the first-load, re-load and floor benchmarks, with its day file.
Installation& dayInstallation() {
  // Built on the first call and kept until the program ends, so the book one benchmark leaves is
  // what the next one finds. Each user therefore clears or checks it first.
  static Installation inst;
  return inst;
}
const std::string& dayFile() {
  static const std::string path = dayInstallation().writeFile("0105TRD.TXT", firstFileOptions());
  return path;
}

void BM_LoadFirst(benchmark::State& st) {
  Installation& inst = dayInstallation();
  const std::string& file = dayFile();
  for (auto _ : st) {
    // Emptying the book and counting its rows afterwards happen with the clock stopped; only the
    // load itself is timed.
    st.PauseTiming();
    inst.clearBook();
    inst.port.boxes = 0;
    st.ResumeTiming();
    LoadTradeRecordsAndRefresh(inst.state, file);
    st.PauseTiming();
    if (inst.trades() != static_cast<int64_t>(kFirstRecords) || inst.port.boxes != 0 ||
        inst.logged()) {
      st.SkipWithError("the load did not book every record");
    }
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(kFirstRecords));
}
// The fixed iteration count becomes part of the reported name,
// "BM_LoadFirst/iterations:5/real_time", and summarise() finds the result by that part. Without
// Iterations() its metrics would silently be left out.
BENCHMARK(BM_LoadFirst)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The first load at a tenth, a hundredth and a thousandth of the size, into the same sheets.
void BM_LoadFirstOfSize(benchmark::State& st) {
  Installation& inst = dayInstallation();
  const auto records = static_cast<size_t>(st.range(0));
  gen::Options opt = firstFileOptions();
  opt.records = records;
  opt.seed = 11;
  const std::string file = inst.writeFile("0105TRD" + std::to_string(records) + ".TXT", opt);
  for (auto _ : st) {
    st.PauseTiming();
    inst.clearBook();
    inst.port.boxes = 0;
    st.ResumeTiming();
    LoadTradeRecordsAndRefresh(inst.state, file);
    st.PauseTiming();
    if (inst.trades() != static_cast<int64_t>(records) || inst.port.boxes != 0 || inst.logged()) {
      st.SkipWithError("the load did not book every record");
    }
    st.ResumeTiming();
  }
  // Leaves the shared book empty. BM_LoadDuplicates then counts 0 rows instead of 100,000 and
  // books the day file itself.
  inst.clearBook();
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(records));
}
// No fixed iteration count here: summarise() looks up the exact name, such as
// "BM_LoadFirstOfSize/100/real_time".
BENCHMARK(BM_LoadFirstOfSize)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadDuplicates(benchmark::State& st) {
  Installation& inst = dayInstallation();
  const std::string& file = dayFile();
  // The day file must be fully booked before the timing starts. The book left by BM_LoadFirst is
  // used if it still holds all 100,000 rows; otherwise, as when this benchmark runs alone, it is
  // loaded here, untimed.
  if (inst.trades() != static_cast<int64_t>(kFirstRecords)) {
    inst.clearBook();
    LoadTradeRecordsAndRefresh(inst.state, file);
  }
  inst.port.boxes = 0;
  // Nothing needs resetting between passes, because a re-load that books nothing leaves the book
  // as it was. One count after the loop therefore covers every pass.
  for (auto _ : st) LoadTradeRecordsAndRefresh(inst.state, file);
  if (inst.trades() != static_cast<int64_t>(kFirstRecords) || inst.port.boxes != 0 ||
      inst.logged()) {
    st.SkipWithError("the re-load booked records again");
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(kFirstRecords));
}
BENCHMARK(BM_LoadDuplicates)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// rowsOf() fills this by position, so the order of the fields matters.
struct TrackRow {
  std::string Dated, F_O;
  double Strike;
  int32_t Units;
  double Traded;
  int32_t TradeNo;
  std::string TradeNum, Timed;
  int32_t DatedSort;
  std::string Sheet;
};

// The TempTrack rows that booking these records writes.
std::vector<TrackRow> rowsOf(const std::string& text, const std::vector<gen::Series>& series) {
  std::map<std::string, std::string> sheetOf;
  // Symbol and expiry together name a sheet. The expiry must be spelt as in the records; a pair
  // not in the map would yield an empty sheet name.
  for (const auto& s : series) sheetOf[s.symbol + "|" + s.expiryDate] = s.sheet();
  std::vector<TrackRow> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline removes only the line feed, so the carriage return of a CRLF ending is cut here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const TradeLine t = ReadTradeRecord(line);
    const TradeRecord& r = t.record;
    // Lines the reader skips or finds defective give no row, so the result can be shorter than the
    // text. BM_FloorInsert counts its items from the rows for that reason.
    if (t.skip != LineSkip::None || r.defect != RecordDefect::None) continue;
    rows.push_back({r.Dated, r.kind == TradeKind::Option ? r.OptionType : "FUT", r.Strike, r.QTY,
                    r.Price, r.TradeNo, r.TradeNo2, r.Timed, sortKey(r.tradeDate),
                    sheetOf[r.symbol + "|" + r.expiry]});
  }
  return rows;
}

// With `asTheLoad`, the triggers are off, as they are while a load books; the connection's own
// record of the rows written is left out too, so that the floor holds the inserts alone.
void insertRows(Database& db, const std::vector<TrackRow>& rows, bool asTheLoad = false) {
  // The optional lets the switch outlive the if block and last through the commit. When the book
  // is merely being filled, it stays empty and the triggers are left alone.
  std::optional<TriggerSwitch> triggers;
  if (asTheLoad) {
    triggers.emplace(db, false);
    db.changes().setPaused(true);
  }
  SQLite::Transaction tx(db.sql());
  SQLite::Statement q(db.sql(),
                      "INSERT INTO [TempTrack] ([Dated], [F_O], [Strike], [Units], [Traded], "
                      "[TradeNo], [TradeNum], [Timed], [DatedSort], [Units_CF], [Sheet]) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)");
  for (const auto& r : rows) {
    q.bind(1, r.Dated);
    q.bind(2, r.F_O);
    q.bind(3, r.Strike);
    q.bind(4, r.Units);
    q.bind(5, r.Traded);
    q.bind(6, r.TradeNo);
    q.bind(7, r.TradeNum);
    q.bind(8, r.Timed);
    q.bind(9, r.DatedSort);
    q.bind(10, r.Sheet);
    q.exec();
    // A statement that has run must be reset before new values can be bound. The old bindings
    // survive the reset, but all ten are replaced in each pass.
    q.reset();
  }
  tx.commit();
  if (asTheLoad) db.changes().setPaused(false);
}

void BM_FloorInsert(benchmark::State& st) {
  Installation& inst = dayInstallation();
  std::ostringstream text;
  gen::writeDerivatives(text, inst.series, firstFileOptions());
  // The text is generated and parsed before the loop, so the floor holds no reading of records.
  const std::vector<TrackRow> rows = rowsOf(text.str(), inst.series);
  for (auto _ : st) {
    st.PauseTiming();
    inst.clearBook();
    st.ResumeTiming();
    insertRows(inst.db, rows, true);
  }
  inst.clearBook();
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(rows.size()));
}
BENCHMARK(BM_FloorInsert)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// 1,000 records of 15/01/2009 on top of 50 earlier days of 20,000 trades each.
void BM_Load1000On1M(benchmark::State& st) {
  Installation inst;
  // The 50 days run from 20/10/2008 to 08/12/2008, all before the new file's 15/01/2009. Deleting
  // by that one date thus never touches the older book.
  const Date start{std::chrono::year{2008}, std::chrono::month{10}, std::chrono::day{20}};
  for (size_t day = 0; day < kBookDays; ++day) {
    gen::Options opt;
    opt.seed = 100 + day;
    opt.records = kBookTrades / kBookDays;
    // The numbers start again at 1000001 for each day and for the new file too. The final count is
    // reached only if the loader doesn't take an equal number of another day for a duplicate.
    opt.firstTradeNo = 1000001;
    opt.date = formatDate(addDays(start, static_cast<int>(day)));
    std::ostringstream text;
    gen::writeDerivatives(text, inst.series, opt);
    insertRows(inst.db, rowsOf(text.str(), inst.series));
  }
  inst.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  gen::Options opt;
  opt.seed = 99;
  opt.records = kNewRecords;
  opt.firstTradeNo = 1000001;
  opt.date = "15/01/2009";
  const std::string file = inst.writeFile("0115TRD.TXT", opt);
  for (auto _ : st) {
    st.PauseTiming();
    inst.db.exec("DELETE FROM [TempTrack] WHERE [DatedSort] = 20090115");
    inst.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    inst.port.boxes = 0;
    st.ResumeTiming();
    LoadTradeRecordsAndRefresh(inst.state, file);
    st.PauseTiming();
    if (inst.trades() != static_cast<int64_t>(kBookTrades + kNewRecords) || inst.port.boxes != 0 ||
        inst.logged()) {
      st.SkipWithError("the load did not book every new record");
    }
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(kNewRecords));
}
BENCHMARK(BM_Load1000On1M)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// 1,000 new records on trade books of a thousandth, a hundredth and a tenth of 1,000,000 trades.
void BM_Load1000OnBook(benchmark::State& st) {
  Installation inst;
  const auto book = static_cast<size_t>(st.range(0));
  // At least one day, at most 50: a book of 1,000 is 1 day of 1,000 trades, 10,000 is 10 days of
  // 1,000, and 100,000 would be 100 days but is held to 50 of 2,000.
  const size_t days = std::min<size_t>(kBookDays, std::max<size_t>(1, book / 1000));
  const Date start{std::chrono::year{2008}, std::chrono::month{10}, std::chrono::day{20}};
  for (size_t day = 0; day < days; ++day) {
    gen::Options opt;
    opt.seed = 100 + day;
    opt.records = book / days;
    opt.firstTradeNo = 1000001;
    opt.date = formatDate(addDays(start, static_cast<int>(day)));
    std::ostringstream text;
    gen::writeDerivatives(text, inst.series, opt);
    insertRows(inst.db, rowsOf(text.str(), inst.series));
  }
  inst.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const int64_t before = inst.trades();
  gen::Options opt;
  opt.seed = 99;
  opt.records = kNewRecords;
  opt.firstTradeNo = 1000001;
  opt.date = "15/01/2009";
  const std::string file = inst.writeFile("0115TRD.TXT", opt);
  for (auto _ : st) {
    st.PauseTiming();
    inst.db.exec("DELETE FROM [TempTrack] WHERE [DatedSort] = 20090115");
    inst.db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    inst.port.boxes = 0;
    st.ResumeTiming();
    LoadTradeRecordsAndRefresh(inst.state, file);
    st.PauseTiming();
    if (inst.trades() != before + static_cast<int64_t>(kNewRecords) || inst.port.boxes != 0 ||
        inst.logged()) {
      st.SkipWithError("the load did not book every new record");
    }
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(kNewRecords));
}
BENCHMARK(BM_Load1000OnBook)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();

// One tick of the timed load on today's file of 100,000 records, booked at earlier ticks, to which
// the terminal has appended 10: the 20 sheets' windows are fakes, so this is the engine's part.
void BM_TimedTick(benchmark::State& st) {
  // Has its own installation because the file grows with every tick; appending to the shared day
  // file would change what the other benchmarks load.
  static Installation inst;
  const std::string file = inst.writeFile("0105TRD.TXT", firstFileOptions());
  // Books the whole file untimed, so that each tick finds only the appended records new.
  LoadTradeRecordsAndRefresh(inst.state, file, LoadKind::Timed);
  int64_t nextTradeNo = 3000001;
  std::vector<double> ms;
  for (auto _ : st) {
    st.PauseTiming();
    gen::Options opt = firstFileOptions();
    opt.records = 10;
    // Seed and first number move on together, 3000001, 3000011 and so on, so no tick repeats the
    // records of an earlier one.
    opt.seed = static_cast<uint64_t>(nextTradeNo);
    opt.firstTradeNo = nextTradeNo;
    nextTradeNo += 10;
    {
      // The inner block closes the file before the load reads it; otherwise the new lines could
      // still sit in the stream's buffer.
      std::ofstream out(file, std::ios::binary | std::ios::app);
      gen::writeDerivatives(out, inst.series, opt);
    }
    const int64_t before = inst.trades();
    st.ResumeTiming();
    // Each tick is also timed by hand because the metric is a median: of 20 sorted times, ms[10],
    // the eleventh smallest. One slow tick hardly moves it.
    const auto t0 = std::chrono::steady_clock::now();
    LoadTradeRecordsAndRefresh(inst.state, file, LoadKind::Timed);
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    st.PauseTiming();
    if (inst.trades() != before + 10 || inst.port.boxes != 0 || inst.logged()) {
      st.SkipWithError("the tick did not book the 10 new records");
      return;
    }
    st.ResumeTiming();
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    bench::Metrics::of().set("timed_tick_100k_file_10_new_engine_ms", ms[ms.size() / 2], "ms");
  }
}
BENCHMARK(BM_TimedTick)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void summarise(const std::map<std::string, bench::CapturingReporter::Result>& r) {
  // The suffix keeps "BM_LoadFirst" from matching "BM_LoadFirstOfSize/100/real_time". A benchmark
  // that did not run gives r.end(), and its metrics are left out.
  const auto name = [](const char* n) { return std::string(n) + "/iterations:"; };
  auto find = [&](const char* n) {
    for (auto it = r.begin(); it != r.end(); ++it) {
      if (it->first.rfind(name(n), 0) == 0) return it;
    }
    return r.end();
  };
  const auto first = find("BM_LoadFirst");
  const auto dups = find("BM_LoadDuplicates");
  const auto onBook = find("BM_Load1000On1M");
  const auto floor = find("BM_FloorInsert");
  if (first != r.end()) {
    bench::Metrics::of().set("load_first_no_refresh_records_per_s", first->second.itemsPerSecond,
                             "1/s");
  }
  if (dups != r.end()) {
    bench::Metrics::of().set("load_duplicates_records_per_s", dups->second.itemsPerSecond, "1/s");
  }
  if (onBook != r.end()) {
    bench::Metrics::of().set("load_1000_on_1m_ms", onBook->second.secondsPerIteration * 1000.0,
                             "ms");
  }
  // How the cost grows: the first load by the size of the file, the new records by the size of
  // the book.
  for (const auto& [size, label] : {std::pair{"100", "100"}, {"1000", "1k"}, {"10000", "10k"}}) {
    const auto it = r.find(std::string("BM_LoadFirstOfSize/") + size + "/real_time");
    if (it != r.end()) {
      bench::Metrics::of().set(std::string("load_first_no_refresh_records_per_s_") + label,
                               it->second.itemsPerSecond, "1/s");
    }
  }
  if (first != r.end()) {
    bench::Metrics::of().set("load_first_no_refresh_records_per_s_100k",
                             first->second.itemsPerSecond, "1/s");
  }
  for (const auto& [size, label] :
       {std::pair{"1000", "1k"}, {"10000", "10k"}, {"100000", "100k"}}) {
    // This name has an iteration count after the size, so it is matched by its start. The closing
    // slash keeps size 1000 from also matching 10000 and 100000.
    const std::string prefix = std::string("BM_Load1000OnBook/") + size + "/";
    for (const auto& [name, result] : r) {
      if (name.rfind(prefix, 0) == 0) {
        bench::Metrics::of().set(std::string("load_1000_on_") + label + "_ms",
                                 result.secondsPerIteration * 1000.0, "ms");
      }
    }
  }
  if (floor != r.end()) {
    bench::Metrics::of().set("load_floor_records_per_s", floor->second.itemsPerSecond, "1/s");
  }
  if (first != r.end() && floor != r.end() && first->second.itemsPerSecond > 0) {
    // How many times longer the load takes than the bare inserts: a floor of 500,000 records per
    // second against a load of 100,000 gives 5. The test above avoids a division by zero.
    bench::Metrics::of().set("load_first_ratio_to_floor",
                             floor->second.itemsPerSecond / first->second.itemsPerSecond, "x");
  }
}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
