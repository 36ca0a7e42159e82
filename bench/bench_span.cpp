// The SPAN margin run's files and the square-off's settlement lookup:
// - the position file of 50 symbols, 150 sheets and 6,000 open strikes, written to disk;
// - the stand-in calculator on that file with parameters for every symbol and month;
// - one settlement-price lookup in a 4,000-line settlement file (the contract on its last line).
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "metrics.h"
#include "silentport.h"
#include "spancalc.h"
#include "spanfiles.h"
#include "squareoff.h"

namespace {

using namespace quillon;

// Three benchmarks share one Book, a temporary database that book() fills on its first call,
// before the caller's timing loop starts. The position-file benchmark writes from that state. The
// calculator benchmark prepares its own inputs and times the script alone, and the lookup
// benchmark writes its price file into the same folder. summarise then reads the captured results
// by benchmark name and records them as metrics.
constexpr int kSymbols = 50;
constexpr int kSheetsPerSymbol = 3;
constexpr int kOpenStrikesPerSheet = 40;  // 150 sheets x 40 = 6,000
// The header counts as a line, so the rows run from i = 1 to 3,999.
constexpr int kSettlementLines = 4000;

// Read in step by one index m. kExpSorts holds the kExpiries dates as yyyymmdd, and symbol plus
// month makes a sheet key such as SYM0JAN.
const char* const kMonths[kSheetsPerSymbol] = {"JAN", "FEB", "MAR"};
const char* const kExpiries[kSheetsPerSymbol] = {"25/01/2007", "22/02/2007", "29/03/2007"};
const char* const kExpSorts[kSheetsPerSymbol] = {"20070125", "20070222", "20070329"};

struct Book {
  Book() {
    folder = std::filesystem::temp_directory_path() /
             ("quillon-bench-span-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    db = std::make_unique<Database>((folder / "Masters/QUILLON2007.db").string(), folder.string());
    log = std::make_unique<clsLog>(folder.string());
    state = std::make_unique<AppState>(*db, *log, port, folder.string());
    // One transaction covers the 150 sheet rows and 12,000 strike rows, so SQLite commits once and
    // not per insert.
    SQLite::Transaction t(db->sql());
    SQLite::Statement sheet(db->sql(),
                            "INSERT INTO [TempSheetList] ([Sheet], [Symbol], [Expiry], [ExpSort], "
                            "[Future], [Equity]) VALUES (?, ?, ?, ?, ?, ?)");
    SQLite::Statement strike(
        db->sql(),
        "INSERT INTO [TempSheets] ([Strike], [C_P], [Units], [Traded], [Sheet]) VALUES "
        "(?, ?, ?, 0, ?)");
    for (int s = 0; s < kSymbols; ++s) {
      const std::string symbol = "SYM" + std::to_string(s);
      for (int m = 0; m < kSheetsPerSymbol; ++m) {
        const std::string key = symbol + kMonths[m];
        sheet.bind(1, key);
        sheet.bind(2, symbol);
        sheet.bind(3, kExpiries[m]);
        sheet.bind(4, kExpSorts[m]);
        // The three months of a symbol get 50, -100 and 150.
        sheet.bind(5, (m % 2 ? -1 : 1) * 50 * (m + 1));
        sheet.bind(6, m == 0 ? 100 : 0);
        sheet.exec();
        sheet.reset();
        for (int k = 0; k < kOpenStrikesPerSheet; ++k) {
          // k / 2 puts a call and a put on one strike: k = 0 and 1 give 1000, k = 38 and 39 give
          // 1237.5. Units are never zero here: -25, 50, 75, -100 for k = 0 to 3.
          strike.bind(1, 1000.0 + 12.5 * (k / 2));
          strike.bind(2, k % 2 ? "PE" : "CE");
          strike.bind(3, (k % 3 ? 1 : -1) * 25 * (k + 1));
          strike.bind(4, key);
          strike.exec();
          strike.reset();
          // A flat row beside each open one, as a ladder has.
          strike.bind(1, 5000.0 + k);
          strike.bind(2, "CE");
          strike.bind(3, 0);
          strike.bind(4, key);
          strike.exec();
          strike.reset();
        }
      }
    }
    t.commit();
  }
  ~Book() {
    // state was built on *log and *db, so it goes first, and db goes before its folder is removed.
    // The error_code overload reports a failed removal without throwing from the destructor.
    state.reset();
    log.reset();
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::filesystem::path folder;
  bench::SilentPort port;
  std::unique_ptr<Database> db;
  std::unique_ptr<clsLog> log;
  std::unique_ptr<AppState> state;
};

Book& book() {
  static Book b;
  return b;
}

void BM_SpanPositionFile(benchmark::State& st) {
  Book& b = book();
  for (auto _ : st) {
    if (!WriteSpanPositionFile(*b.state)) st.SkipWithError("not written");
  }
}
BENCHMARK(BM_SpanPositionFile)->Unit(benchmark::kMillisecond);

void BM_SpanCalc(benchmark::State& st) {
  Book& b = book();
  const SpanWorkFiles files = SpanWorkFilesOf(b.folder.string(), b.state->today());
  // Written here too, so that this benchmark also runs when a filter leaves the position-file one
  // out.
  WriteSpanPositionFile(*b.state);
  const std::string spn = (b.folder / "bench.spn").string();
  {
    // The inner block closes the stream, so the parameters are on disk before the script runs.
    std::ofstream out(spn);
    out << "RATE,6\n";
    for (int s = 0; s < kSymbols; ++s) {
      const std::string symbol = "SYM" + std::to_string(s);
      out << "CC," << symbol << ",1250,125,30,5,10\n";
      const char* months[] = {"200701", "200702", "200703"};
      for (int m = 0; m < kSheetsPerSymbol; ++m) {
        out << "FUT," << symbol << "," << months[m] << ",1255\n";
        out << "OPT," << symbol << "," << months[m] << "," << 10 + 28 * m << "\n";
      }
    }
  }
  {
    std::ofstream out(files.script);
    out << SpanScriptText(spn, files.position, files.result);
  }
  for (auto _ : st) {
    std::string log;
    if (spancalc::runScript(files.script, log) != 0) st.SkipWithError(log.c_str());
  }
}
BENCHMARK(BM_SpanCalc)->Unit(benchmark::kMillisecond);

void BM_SettlementLookup(benchmark::State& st) {
  Book& b = book();
  const std::string path = (b.folder / "fo25JAN2007bhav.csv").string();
  {
    std::ofstream out(path);
    out << "INSTRUMENT,SYMBOL,EXPIRY_DT,STRIKE_PR,OPTION_TYP,OPEN,HIGH,LOW,CLOSE,SETTLE_PR,"
           "CONTRACTS,VAL_INLAKH,OPEN_INT,CHG_IN_OI,TIMESTAMP\n";
    for (int i = 1; i < kSettlementLines; ++i) {
      out << "OPTSTK,SYM" << i % kSymbols << ",22-Feb-2007," << 1000 + 10 * i << ","
          << (i % 2 ? "CA" : "PA") << ",12.5,14,11,13.1,13.05,120,1520.4,30000,-500,25-JAN-2007\n";
    }
  }
  for (auto _ : st) {
    // Only the last row matches: i = 3999 gives 3999 % 50 = 49, strike 1000 + 39990 = 40990 and,
    // being odd, CA. Changing kSettlementLines or kSymbols means changing these arguments.
    const double p =
        GetSettlementPrice(*b.state, path, "OPTSTK", "SYM49", "22-Feb-2007", "40990", "CA");
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_SettlementLookup)->Unit(benchmark::kMicrosecond);

void summarise(const std::map<std::string, bench::CapturingReporter::Result>& results) {
  // A benchmark that was filtered out or ended in an error has no entry and yields 0. The names
  // must match exactly: UseRealTime or Iterations on a registration adds a suffix to its name, and
  // the lookup would miss it.
  const auto at = [&results](const char* name) {
    const auto it = results.find(name);
    return it == results.end() ? 0.0 : it->second.secondsPerIteration;
  };
  bench::Metrics::of().set("span_position_file_50_symbols_ms", at("BM_SpanPositionFile") * 1e3,
                           "ms");
  bench::Metrics::of().set("spancalc_50_symbols_ms", at("BM_SpanCalc") * 1e3, "ms");
  bench::Metrics::of().set("settlement_lookup_4000_lines_us", at("BM_SettlementLookup") * 1e6,
                           "us");
}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
