// The handlers' work on input from misbehaving peers, to show that none of it comes near a
// second:
// - one price-feed arrival of 8 MB of random bytes, and one of an 8 MB line without CR LF;
// - one arrival of 1 MB of well-formed lines of different contracts (a flood);
// - the trade-file record split of hostile lines (binary bytes, 200 KB of digits, commas only);
// - the trade-file load of a 16 MB file of records no sheet takes, per MB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "appstate.h"
#include "clslog.h"
#include "database.h"
#include "metrics.h"
#include "ports.h"
#include "pricefeedbuffer.h"
#include "sheetcreation.h"
#include "tradeloader.h"
#include "traderecord.h"

namespace {

using namespace quillon;

// Gives lines of 0 to 599 random bytes, about one in twelve a tab, each closed by CR LF. The fixed
// seed repeats the same bytes in every run, so timings can be compared. The last line is finished
// even past the limit: garbage(4096) may return up to 4696 bytes.
std::string garbage(size_t bytes) {
  std::mt19937 rng(3);
  std::string s;
  s.reserve(bytes);
  while (s.size() < bytes) {
    const size_t len = rng() % 600;
    for (size_t i = 0; i < len; ++i) s.push_back(rng() % 12 == 0 ? '\t' : static_cast<char>(rng()));
    s += "\r\n";
  }
  return s;
}

void priceArrival(benchmark::State& st, const std::string& bytes) {
  for (auto _ : st) {
    // A new buffer for each pass, so that no unfinished line of the pass before is carried into
    // this one.
    PriceFeedBuffer buffer;
    const auto arrival = buffer.append(bytes);
    const PriceBoard board(arrival.lines);
    benchmark::DoNotOptimize(board.empty());
  }
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_PriceGarbage(benchmark::State& st) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the 8,388,608 bytes are then made once, outside the timed loop.
  static const std::string bytes = garbage(8 << 20);
  priceArrival(st, bytes);
}
BENCHMARK(BM_PriceGarbage)->Unit(benchmark::kMillisecond);

void BM_PriceLongLine(benchmark::State& st) {
  // One character repeated with no line end anywhere, so the buffer gets 8 MB that it cannot cut
  // into a line.
  static const std::string bytes(8 << 20, '7');
  priceArrival(st, bytes);
}
BENCHMARK(BM_PriceLongLine)->Unit(benchmark::kMillisecond);

void BM_PriceFlood(benchmark::State& st) {
  static const std::string bytes = [] {
    std::string s;
    for (int i = 0; s.size() < (1 << 20); ++i) {
      s += "17\tFUTSTK  X" + std::to_string(i) + "  25JAN2007";
      for (int f = 3; f <= 12; ++f) s += "\t" + std::to_string(1000 + i % 97);
      s += "\r\n";
    }
    return s;
  }();
  priceArrival(st, bytes);
}
BENCHMARK(BM_PriceFlood)->Unit(benchmark::kMillisecond);

void BM_TradeLineHostile(benchmark::State& st) {
  // The garbage goes in as one record although it holds CR LF pairs. One iteration reads all four
  // strings, so the reported time is for the set, not for a single line.
  static const std::vector<std::string> lines = {garbage(4096), std::string(200000, '7'),
                                                 std::string(200000, ','),
                                                 std::string(100000, ',') + "EQ"};
  for (auto _ : st) {
    for (const auto& l : lines) benchmark::DoNotOptimize(ReadTradeRecord(l).skip);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_TradeLineHostile)->Unit(benchmark::kMicrosecond);

// Answers every box at once and shows nothing, so that no dialog can hold up the timed load.
class QuietPort : public AppPort {
 public:
  MsgAnswer MsgBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
    return MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  void DoEvents() override {}
};

class Window : public SheetWindow {
 public:
  std::string caption() const override { return "NIFTYJAN"; }
  std::string boxText(const std::string& b) const override {
    return b == "txtSymbol" ? "NIFTYJAN" : "";
  }
  void setBoxText(const std::string&, const std::string&) override {}
  void setAggregateBox(AggregateBox, const std::string&) override {}
  void setTradeFolders(const std::string&, const std::string&) override {}
  void RefreshFlexGrids() override {}
};

constexpr long kLoadMegabytes = 16;

void BM_LoadUnbookable(benchmark::State& st) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
  const std::string folder = ::mkdtemp(tmpl.data());
  {
    // The inner block destroys the state, the log and the database before the folder beneath them
    // is removed.
    Database db(folder + "/Masters/QUILLON2007.db", folder);
    clsLog log(folder);
    QuietPort port;
    AppState state(db, log, port, folder);
    NewSheetInput in;
    in.key = in.name = "NIFTYJAN";
    in.symbol = "NIFTY";
    in.middle = "2900";
    in.below = in.above = "10";
    in.priceDiff = "50";
    in.intRate = "0";
    in.expiry = Date{std::chrono::year{2009}, std::chrono::month{1}, std::chrono::day{29}};
    CreateNewSheet(db, in, state.today());
    Window window;
    // The stand-alone window has no loading step of its own, so it is entered in the registry and
    // counted as open by hand.
    state.registry.setWindow(state.registry.AllocateSheetWindowSlot(), &window);
    ++state.registry.OpenSheetCount;
    const std::string file = folder + "/unbookable.txt";
    FILE* f = std::fopen(file.c_str(), "wb");
    long long written = 0;
    // The records name the contract ZZTOP while the only sheet is for NIFTY. The running number
    // stands in the first and last fields, so no two records are alike. Writing ends with the
    // first record that brings the file to 16 MiB or more, and the exact size is kept for the
    // throughput.
    for (int i = 0; written < kLoadMegabytes * (1LL << 20); ++i) {
      const std::string l = std::to_string(i) +
                            ",11,FUTSTK,ZZTOP,29JAN2009,0,XX,ZZTOP09JANFUT,1,N,CLI01,0,0,1,50,"
                            "2850.50,0,0,T1,,,05/01/2009 10:15:32,0,D" +
                            std::to_string(i) + "\r\n";
      std::fwrite(l.data(), 1, l.size(), f);
      written += static_cast<long long>(l.size());
    }
    std::fclose(f);
    for (auto _ : st) LoadTradeRecords(state, file);
    st.SetBytesProcessed(st.iterations() * written);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
// The fixed iteration count and the wall-clock setting become part of the reported name, which
// summarise looks up in full; changing either here means changing the name there.
BENCHMARK(BM_LoadUnbookable)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Turns seconds per iteration into milliseconds by benchmark name. A benchmark that did not run,
// for instance because it was filtered out, gives -1, which the conversions below scale too: -1000
// for the trade lines and -0.0625 for the load. A load of 800 ms is reported as 50 ms per MB.
void summarise(const std::map<std::string, bench::CapturingReporter::Result>& r) {
  auto ms = [&](const char* name) {
    const auto it = r.find(name);
    return it == r.end() ? -1.0 : it->second.secondsPerIteration * 1000.0;
  };
  bench::Metrics::of().set("hostile_price_garbage_8mb_ms", ms("BM_PriceGarbage"), "ms");
  bench::Metrics::of().set("hostile_price_long_line_8mb_ms", ms("BM_PriceLongLine"), "ms");
  bench::Metrics::of().set("hostile_price_flood_1mb_ms", ms("BM_PriceFlood"), "ms");
  bench::Metrics::of().set("hostile_trade_lines_us", ms("BM_TradeLineHostile") * 1000.0, "us");
  bench::Metrics::of().set("hostile_load_ms_per_mb",
                           ms("BM_LoadUnbookable/iterations:3/real_time") / kLoadMegabytes, "ms");
}

}  // namespace

QUILLON_BENCHMARK_MAIN(summarise)
