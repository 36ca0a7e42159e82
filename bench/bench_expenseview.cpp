// Opening the expense view on the year of 1,000,000 trades with every sheet in scope (no active
// sheet window, so "---ALL---"): the charges of every trade rebuilt into TempExp and summed into
// the months, the block filled and the grid of TempExp's rows bound and formatted.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appstate.h"
#include "benchmain.h"
#include "clslog.h"
#include "database.h"
#include "frmexpense.h"
#include "gridhelpers.h"
#include "metrics.h"
#include "settings.h"
#include "shellcontext.h"
#include "silentport.h"
#include "windowbenchmain.h"
#include "windowlaunchers.h"
#include "yearbook.h"

namespace {

using namespace quillon;

using bench::BenchMain;

constexpr int kTrades = 1000000;

void BM_ExpenseView(benchmark::State& st) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string();
  const std::string folder = ::mkdtemp(tmpl.data());
  {
    bench::SilentPort port;
    BenchMain main;
    NoWindowLaunchers launchers;
    Database db(folder + "/Masters/QUILLON2007.db", folder);
    clsLog log(folder);
    log.FileName(folder + "/LogQUILLON2007.txt");
    AppState state(db, log, port, folder);
    ChangeCharges(state);  // the installation's rates
    db.exec("BEGIN");
    bench::writeYearOfTrades(db, kTrades);
    db.exec("COMMIT");
    ShellContext ctx{state, launchers, main};

    std::vector<double> ms;
    int gridRows = 0;
    for (auto _ : st) {
      const auto t0 = std::chrono::steady_clock::now();
      auto* w = new frmExpense(ctx);
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      gridRows = w->grid()->Rows();
      delete w;
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) bench::Metrics::of().set("expense_view_1m_trades_ms", ms[ms.size() / 2], "ms");
    if (gridRows < 2) st.SkipWithError("no expense rows");
    st.counters["grid_rows"] = gridRows;
    st.SetItemsProcessed(st.iterations() * kTrades);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_ExpenseView)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
