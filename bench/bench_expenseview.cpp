// Opening the expense view on the year of 1,000,000 trades with every sheet in scope (no active
// sheet window, so "---ALL---"): the charges of every trade rebuilt into TempExp and summed into
// the months, the block filled and the grid of TempExp's rows bound and formatted. The window opens
// over the program's own main window, as the program opens it.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "appstate.h"
#include "database.h"
#include "frmexpense.h"
#include "gridhelpers.h"
#include "mainwindowbench.h"
#include "metrics.h"
#include "shellcontext.h"
#include "silentport.h"
#include "windowbenchmain.h"
#include "yearbook.h"

namespace {

using namespace quillon;

constexpr int kTrades = 1000000;

void BM_ExpenseView(benchmark::State& st) {
  bench::SilentPort port;
  bench::MainWindowBench main;
  main.start(port);  // the installation's rates, no sheet window open
  {
    Savepoint sp(main.state().db);
    bench::writeYearOfTrades(main.state().db, kTrades);
    sp.release();
  }
  ShellContext& ctx = main.context();
  std::vector<double> ms;
  int gridRows = 0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    auto* w = new frmExpense(ctx, ctx.main.mainWidget());
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    gridRows = w->grid()->Rows();
    delete w;
    if (gridRows < 2) {
      st.SkipWithError("no expense rows");
      return;
    }
  }
  if (const std::string e = main.logged(); !e.empty()) {
    st.SkipWithError(e.c_str());
    return;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) bench::Metrics::of().set("expense_view_1m_trades_ms", ms[ms.size() / 2], "ms");
  st.counters["grid_rows"] = gridRows;
  st.SetItemsProcessed(st.iterations() * kTrades);
}

BENCHMARK(BM_ExpenseView)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

QUILLON_WINDOW_BENCHMARK_MAIN()
