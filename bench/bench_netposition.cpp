// The net position over the year's book (all of it, and one day of it), its workbook export of
// 10,000 rows through the real window, and the sheet report of a 200-strike sheet rendered to PDF.
// Every book is opened by the program's own main window, whose log each benchmark watches.
#include <SQLiteCpp/Statement.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appstate.h"
#include "database.h"
#include "frmnetposition.h"
#include "gridhelpers.h"
#include "mainwindowbench.h"
#include "metrics.h"
#include "netposition.h"
#include "reportlayouts.h"
#include "reports.h"
#include "shellcontext.h"
#include "silentport.h"
#include "windowbenchmain.h"
#include "yearbook.h"

namespace {

using namespace quillon;
using bench::SilentPort;

// The clock of the benchmarks: 10/05/2006, a day of the generated year.
DateTime benchNow() {
  DateTime t;
  t.date = Date{std::chrono::year{2006}, std::chrono::month{5}, std::chrono::day{10}};
  // Must stay the date of the trades that tenThousandRows writes: frmNetPosition opens on today's
  // position, and on another day it would not find those 10,000 rows.
  t.hour = 12;
  return t;
}

// The program's main window started over an installation in a temporary folder, its working copy
// then filled by `fill` in one transaction.
class Book {
 public:
  template <typename Fill>
  explicit Book(Fill fill) {
    main_.start(port_, benchNow);
    Savepoint sp(main_.state().db);
    fill(main_.state().db);
    sp.release();
  }
  AppState& state() { return main_.state(); }
  ShellContext& ctx() { return main_.context(); }
  QWidget* owner() { return main_.context().main.mainWidget(); }
  std::string file(const std::string& name) const { return main_.folder() + "/" + name; }
  // The first error the program logged since before its start; empty when it logged none.
  std::string logged() const { return main_.logged(); }

 private:
  SilentPort port_;
  bench::MainWindowBench main_;
};

// Times each run of `run` and records the median under `metric`; a run that failed (`run` skipped
// the benchmark with its error) or an error the program logged records no figure.
template <typename Run>
void measure(benchmark::State& st, const Book& book, const char* metric, Run run) {
  std::vector<double> ms;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (st.error_occurred()) return;
  }
  if (const std::string e = book.logged(); !e.empty()) {
    st.SkipWithError(e.c_str());
    return;
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) bench::Metrics::of().set(metric, ms[ms.size() / 2], "ms");
}

// The year's book, kept from run to run; let go before the application ends.
std::unique_ptr<Book>& yearBookSlot() {
  static std::unique_ptr<Book> book;
  return book;
}

Book& yearBook() {
  auto& book = yearBookSlot();
  if (!book)
    book = std::make_unique<Book>([](Database& db) { bench::writeYearOfTrades(db, 1000000); });
  return *book;
}

void BM_NetPositionYear(benchmark::State& st) {
  Book& book = yearBook();
  measure(st, book, "net_position_1m_trades_ms", [&] {
    if (!BuildNetPosition(book.state(), "01/01/2006", "31/12/2006")) st.SkipWithError("failed");
  });
}

void BM_NetPositionOneDay(benchmark::State& st) {
  Book& book = yearBook();
  measure(st, book, "net_position_one_day_ms", [&] {
    if (!BuildNetPosition(book.state(), "10/05/2006", "10/05/2006")) st.SkipWithError("failed");
  });
}

// One day over the whole book, both timed in this run (the medians of 5 builds of each, in turns),
// which holds from machine to machine where the times do not. A failed build or an error the
// program logged gives no figure.
void BM_NetPositionOneDayRatio(benchmark::State& st) {
  Book& book = yearBook();
  std::vector<double> day, whole;
  bool built = true;
  auto time = [&](const char* from, const char* to, std::vector<double>& into) {
    const auto t0 = std::chrono::steady_clock::now();
    built = BuildNetPosition(book.state(), from, to) && built;
    into.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  };
  for (auto _ : st) {
    for (int i = 0; i < 5; ++i) {
      time("01/01/2006", "31/12/2006", whole);
      time("10/05/2006", "10/05/2006", day);
    }
  }
  if (!built) {
    st.SkipWithError("failed");
    return;
  }
  if (const std::string e = book.logged(); !e.empty()) {
    st.SkipWithError(e.c_str());
    return;
  }
  std::sort(day.begin(), day.end());
  std::sort(whole.begin(), whole.end());
  bench::Metrics::of().set("net_position_one_day_ratio_to_whole",
                           day[day.size() / 2] / whole[whole.size() / 2], "x");
}

// 50 sheets of 100 strikes, one trade today in each call and put: 10,000 net position rows.
void tenThousandRows(Database& db) {
  for (int s = 0; s < 50; ++s) {
    const std::string sheet = "SYM" + std::to_string(s) + "MAY";
    SQLite::Statement list(db.sql(),
                           "INSERT INTO [TempSheetList] ([Sheet], [Market], [Expiry], [Symbol], "
                           "[ExpSort]) VALUES (?, 5000, '25/05/2006', ?, '20060525')");
    list.bind(1, sheet);
    list.bind(2, "SYM" + std::to_string(s));
    list.exec();
    // Counts i from 0 to 99 and pairs each with CE and PE, giving 200 trades at strikes 4000 to
    // 4990, calls with 50 units and puts with -50. The INSERT names no columns, so the SELECT must
    // follow the column order of TempTrack.
    SQLite::Statement rows(db.sql(),
                           "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE "
                           "i + 1 < 100), c(cp) AS (SELECT 'CE' UNION ALL SELECT 'PE') "
                           "INSERT INTO [TempTrack] SELECT '10/05/2006', cp, 4000 + 10 * i, "
                           "CASE cp WHEN 'CE' THEN 50 ELSE -50 END, 10 + i * 0.05, 1, i, "
                           "'10/05/2006 10:00:00', 20060510, 0, ? FROM k, c");
    rows.bind(1, sheet);
    rows.exec();
  }
}

void BM_Export10k(benchmark::State& st) {
  Book book(tenThousandRows);
  frmNetPosition window(book.ctx(), book.owner());  // builds today's net position as it opens
  if (window.grid().Rows() != 10003) {
    st.SkipWithError("not 10,000 rows");
    return;
  }
  const std::string path = book.file("np.xlsx");
  measure(st, book, "export_10k_rows_ms", [&] { window.ExportNetPositionToExcel(path); });
}

// One sheet of 200 strikes, every call and put open.
void twoHundredStrikes(Database& db) {
  db.exec(
      "INSERT INTO [TempSheetList] ([Sheet], [Market], [Future], [Traded], [Expiry], [Symbol], "
      "[ExpSort], [Days], [CallIV], [PutIV]) VALUES ('NIFTYMAY', 5000, 50, 4990, '25/05/2006', "
      "'NIFTY', '20060525', 15, 20, 22)");
  // i runs from 0 to 199, so the strikes are 4000 to 5990 and the sheet gets 400 rows. Here too
  // the values go in by column position.
  db.exec(
      "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < 200) "
      "INSERT INTO [TempSheets] SELECT 4000 + 10 * i, cp, 50, 12.5, 13.75, 20, 0.5, 0.001, -1.5, "
      "4.5, 2.2, 25, 0.05, -75, 225, 110, 0, 0, 'NIFTYMAY' FROM k, (SELECT 'CE' AS cp UNION ALL "
      "SELECT 'PE')");
}

void BM_SheetReport200(benchmark::State& st) {
  Book book(twoHundredStrikes);
  const ReportScope scope{false, "NIFTYMAY"};
  PrepareReport(book.state(), ReportKind::SheetReport, scope);
  const std::string path = book.file("report.pdf");
  int pages = 0;
  measure(st, book, "report_sheet_200_strikes_ms", [&] {
    const auto document = renderReport(book.state(), ReportKind::SheetReport, scope);
    pages = document->pageCount();
    try {
      document->writePdf(path, "");
    } catch (const std::exception&) {
      st.SkipWithError("no PDF");
    }
  });
  st.counters["pages"] = pages;
}

BENCHMARK(BM_NetPositionYear)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_NetPositionOneDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetPositionOneDayRatio)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Export10k)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SheetReport200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return quillon::bench::RunWindowBenchmarks(argc, argv, [] { yearBookSlot().reset(); });
}
