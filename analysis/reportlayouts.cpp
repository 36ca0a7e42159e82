/*
 * Turns the computed report tables into HTML and wraps the result in a paginated ReportDocument.
 * renderReport asks reportBodyHtml for the body, which reads the sheet list, adds the detail table
 * the report kind needs and hands both to that kind's layout function. Detail rows are matched to
 * their sheet by the text of the Sheet column. The layouts describe their columns as Column lists,
 * which table() prints and totals; where a report has a grand total, a vector parallel to that
 * list gathers the sums from block to block until grandTotal prints them.
 */
#include "reportlayouts.h"

#include <map>
#include <vector>

#include "numbers.h"

namespace quillon {

namespace {

// One printed column: its heading, the table column it shows, whether it is text, and whether the
// group and the report total it.
struct Column {
  // Put into the HTML unescaped, so a heading must already be valid markup.
  const char* heading;
  // Looked up by name with RowSet::column. A number column that is not found prints as 0 instead
  // of failing.
  const char* field;
  // Text cells are escaped and left-aligned; the others are read as numbers and right-aligned.
  bool text = false;
  // Leave this false for the first column of a list: its cell in the total row holds the label, so
  // a sum there would never be printed.
  bool total = false;
  int decimals = 2;        // quantities are whole
  bool blankZero = false;  // a 0 that means "none" (the strike of a future) prints nothing
};

// Sheet names and other table text go into markup, so they must pass through here: "A&B" becomes
// "A&amp;B", and a "<" cannot open a tag.
QString esc(const std::string& s) { return QString::fromStdString(s).toHtmlEscaped(); }

QString number(double x, int decimals = 2) {
  return QString::fromStdString(formatFixed(x, decimals));
}

const char* const kTableStart =
    "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\" "
    "style=\"border-color: #a0a0a0;\">";

// A table of `rows` (indexes into `set`) with the given columns, a heading row repeated on every
// page and, when any column is totalled, a "Total : " row. Adds the totals to `grand`.
QString table(const RowSet& set, const std::vector<std::size_t>& rows,
              const std::vector<Column>& columns, std::vector<double>* grand = nullptr,
              const char* totalLabel = "Total : ") {
  QString html = kTableStart;
  html += "<thead><tr style=\"background-color: #dde4ee;\">";
  for (const Column& c : columns) {
    html += QString("<th align=\"%1\">%2</th>").arg(c.text ? "left" : "right", c.heading);
  }
  html += "</tr></thead>";
  // Column positions are resolved once per table, not once per cell. index, sums and grand all run
  // parallel to columns.
  std::vector<int> index;
  for (const Column& c : columns) index.push_back(set.column(c.field));
  std::vector<double> sums(columns.size(), 0.0);
  bool anyTotal = false;
  // A list without totalled columns, such as the simulation's, gets no total row at all.
  for (const Column& c : columns) anyTotal = anyTotal || c.total;
  for (const std::size_t r : rows) {
    html += "<tr>";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const Column& c = columns[i];
      if (c.text) {
        html += "<td>" + esc(set.text(r, index[i])) + "</td>";
      } else {
        // A negative index marks a column the set does not have; it counts as 0 here so that the
        // row is not indexed with it.
        const double v = index[i] < 0 ? 0.0 : cellNumber(set.rows[r][index[i]]);
        // Summed from the raw value, not from the rounded text in the cell. Sums of untotalled
        // columns are gathered too but never used.
        sums[i] += v;
        // With blankZero, a value of exactly 0 leaves the cell empty; the cell itself is still
        // written, so the row keeps its column count.
        html += "<td align=\"right\">" +
                (c.blankZero && v == 0 ? QString() : number(v, c.decimals)) + "</td>";
      }
    }
    html += "</tr>";
  }
  if (anyTotal) {
    html += "<tr style=\"font-weight: bold; background-color: #f0f0f0;\">";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      html += "<td align=\"right\">";
      if (i == 0) {
        html += totalLabel;
      } else if (columns[i].total) {
        html += number(sums[i], columns[i].decimals);
      }
      html += "</td>";
      // grand must come in with one entry per column. It is added to, not overwritten, so the same
      // vector can be passed for block after block: group totals of 100 and 250 leave 350.
      if (grand && columns[i].total) (*grand)[i] += sums[i];
    }
    html += "</tr>";
  }
  html += "</table>";
  return html;
}

// A one-row table of the report's totals over all sheets.
QString grandTotal(const std::vector<Column>& columns, const std::vector<double>& grand) {
  QString html = "<p></p>";
  html += kTableStart;
  html += "<tr style=\"font-weight: bold; background-color: #dde4ee;\">";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i == 0) {
      html += "<td>Grand Total : </td>";
    } else if (columns[i].total) {
      html +=
          QString("<td align=\"right\">%1<br>%2</td>").arg(columns[i].heading, number(grand[i]));
    } else {
      html += "<td></td>";
    }
  }
  html += "</tr></table>";
  return html;
}

// The rows of `set` whose Sheet is `key`, in their order.
std::vector<std::size_t> rowsOf(const RowSet& set, const std::string& key) {
  std::vector<std::size_t> out;
  const int sheet = set.column("Sheet");
  for (std::size_t r = 0; r < set.rows.size(); ++r) {
    if (set.text(r, sheet) == key) out.push_back(r);
  }
  return out;
}

// Lets a whole set go through table(), which works on a list of row indexes.
std::vector<std::size_t> allRows(const RowSet& set) {
  std::vector<std::size_t> out(set.rows.size());
  for (std::size_t r = 0; r < out.size(); ++r) out[r] = r;
  return out;
}

// The heading of one sheet's block: key, expiry and the sheet's levels.
QString sheetHeading(const RowSet& sheets, std::size_t r) {
  auto v = [&](const char* field) {
    return number(cellNumber(sheets.rows[r][sheets.column(field)]));
  };
  // The values go in through a single arg() call, which fills the places in one pass. Chained
  // calls would take a "%2" inside a sheet name for a place still to be filled.
  return QString(
             "<h3 style=\"margin-top: 10px;\">Sheet : %1</h3>"
             "<p>Expiry : %2 &nbsp;&nbsp; Market : %3 &nbsp;&nbsp; Days : %4 &nbsp;&nbsp; Call IV "
             ": "
             "%5 &nbsp;&nbsp; Put IV : %6 &nbsp;&nbsp; Interest : %7</p>")
      .arg(esc(sheets.text(r, sheets.column("Sheet"))),
           esc(sheets.text(r, sheets.column("Expiry"))), v("Market"),
           esc(sheets.text(r, sheets.column("Days"))), v("CallIV"), v("PutIV"), v("IntRate"));
}

QString noRows() { return "<p><i>No records.</i></p>"; }

// Shared by both summary reports, so a change here shows in each. Market and the two averages are
// left untotalled, since adding prices of different sheets gives no meaningful figure. The list is
// built on the first call and reused afterwards.
const std::vector<Column>& summaryColumns() {
  static const std::vector<Column> columns = {
      {"Sheet", "Sheet", true},
      {"Expiry", "Expiry", true},
      {"Market", "Market"},
      {"Future", "Future", false, true, 0},
      {"Fut. Avg", "Traded"},
      {"Equity", "Equity", false, true, 0},
      {"Eq. Avg", "ETraded"},
      {"Delta", "Delta", false, true},
      {"Gamma", "Gamma", false, true},
      {"Vega", "Vega", false, true},
      {"Theta", "Theta", false, true},
      {"Balance", "Balance", false, true},
      {"Expense", "Expense", false, true},
      {"Net Balance", "NetBalance", false, true},
      {"SPAN Margin", "SPAN Margin", false, true},
      {"Exp. Margin", "Exposure Margin", false, true},
  };
  return columns;
}

QString sheetSummaryOnePage(const RowSet& sheets) {
  if (sheets.rows.empty()) return noRows();
  return table(sheets, allRows(sheets), summaryColumns());
}

QString sheetSummaryGroupWise(const RowSet& sheets) {
  if (sheets.rows.empty()) return noRows();
  // Groups by symbol, in the order the sheets come (expiry first).
  std::vector<std::string> symbols;
  // The map finds a group's rows but sorts its keys, so symbols keeps the order of first
  // appearance. Sheets with symbols B, A, B give group B with rows 0 and 2, then group A with row
  // 1.
  std::map<std::string, std::vector<std::size_t>> groups;
  const int symbol = sheets.column("Symbol");
  for (std::size_t r = 0; r < sheets.rows.size(); ++r) {
    const std::string s = sheets.text(r, symbol);
    if (!groups.count(s)) symbols.push_back(s);
    groups[s].push_back(r);
  }
  const auto& columns = summaryColumns();
  std::vector<double> grand(columns.size(), 0.0);
  QString html;
  for (const std::string& s : symbols) {
    html += "<h3 style=\"margin-top: 10px;\">Symbol : " + esc(s) + "</h3>";
    html += table(sheets, groups[s], columns, &grand, "Group Total : ");
  }
  // With a single symbol the grand total would only repeat the group total. table() has filled
  // grand by this point.
  if (symbols.size() > 1) html += grandTotal(columns, grand);
  return html;
}

// A strike row of TempSheet that only stands for a sheet without open strikes.
bool filler(const RowSet& strikes, std::size_t r) {
  return cellNumber(strikes.rows[r][strikes.column("Units")]) == 0 &&
         cellNumber(strikes.rows[r][strikes.column("Strike")]) == 0;
}

QString sheetReport(const RowSet& sheets, const RowSet& strikes) {
  if (sheets.rows.empty()) return noRows();
  // Units and the four Val columns are totalled; the strike, prices, IV and plain Greeks are shown
  // row by row only.
  static const std::vector<Column> columns = {
      {"Strike", "Strike"},
      {"C/P", "C_P", true},
      {"Units", "Units", false, true, 0},
      {"Traded", "Traded"},
      {"Price", "Price"},
      {"IV", "IV"},
      {"Delta", "Delta"},
      {"Gamma", "Gamma"},
      {"Theta", "Theta"},
      {"Vega", "Vega"},
      {"Delta Val", "DVal", false, true},
      {"Gamma Val", "GVal", false, true},
      {"Theta Val", "TVal", false, true},
      {"Vega Val", "VVal", false, true},
  };
  QString html;
  for (std::size_t r = 0; r < sheets.rows.size(); ++r) {
    const std::string key = sheets.text(r, sheets.column("Sheet"));
    html += sheetHeading(sheets, r);
    auto num = [&](const char* f) { return number(cellNumber(sheets.rows[r][sheets.column(f)])); };
    html += QString(
                "<p>Future : %1 @ %2 &nbsp;&nbsp; Equity : %3 @ %4 &nbsp;&nbsp; Balance : %5 "
                "&nbsp;&nbsp; Expense : %6 &nbsp;&nbsp; Net Balance : %7</p>")
                .arg(num("Future"), num("Traded"), num("Equity"), num("ETraded"), num("Balance"),
                     num("Expense"), num("NetBalance"));
    // Filler rows are dropped first, so a sheet that has nothing else gets the "No open strikes"
    // line and not a table of zeros.
    std::vector<std::size_t> open;
    for (const std::size_t s : rowsOf(strikes, key)) {
      if (!filler(strikes, s)) open.push_back(s);
    }
    html +=
        open.empty() ? QString("<p><i>No open strikes.</i></p>") : table(strikes, open, columns);
  }
  return html;
}

QString openPosition(const RowSet& sheets, const RowSet& strikes) {
  if (sheets.rows.empty()) return noRows();
  // One table per sheet: the futures and equity holdings, then the open strikes, each with its
  // mark and its result at the mark.
  RowSet lines;
  // The rows pushed below must give their values in exactly this order. Sheet is not printed; it
  // is there so that rowsOf can pick out each sheet's lines again.
  lines.columns = {"Instrument", "Strike", "Units", "Traded", "Mark", "Value", "MTM", "Sheet"};
  for (std::size_t r = 0; r < sheets.rows.size(); ++r) {
    const std::string key = sheets.text(r, sheets.column("Sheet"));
    const double market = cellNumber(sheets.rows[r][sheets.column("Market")]);
    // Adds one line for a futures or equity holding, or none when its units are 0. The mark is the
    // sheet's market level. For example, 50 units traded at 100 with the market at 104 give a
    // value of 5200 and an MTM of (104 - 100) * 50 = 200; with -50 units both turn negative.
    auto holding = [&](const char* name, const char* units, const char* traded) {
      const double u = cellNumber(sheets.rows[r][sheets.column(units)]);
      if (u == 0) return;
      const double t = cellNumber(sheets.rows[r][sheets.column(traded)]);
      // The strike is stored as 0, which the Strike column's blankZero prints as an empty cell.
      lines.rows.push_back(
          {std::string(name), 0.0, u, t, market, u * market, (market - t) * u, key});
    };
    holding("FUT", "Future", "Traded");
    holding("EQ", "Equity", "ETraded");
    for (const std::size_t s : rowsOf(strikes, key)) {
      if (filler(strikes, s)) continue;
      const auto& row = strikes.rows[s];
      const double u = cellNumber(row[strikes.column("Units")]);
      const double t = cellNumber(row[strikes.column("Traded")]);
      const double p = cellNumber(row[strikes.column("Price")]);
      // Same arithmetic as for a holding, but marked at the strike's own Price and not at the
      // sheet's market level.
      lines.rows.push_back({strikes.text(s, strikes.column("C_P")),
                            cellNumber(row[strikes.column("Strike")]), u, t, p, u * p, (p - t) * u,
                            key});
    }
  }
  static const std::vector<Column> columns = {
      {"Instrument", "Instrument", true},
      {"Strike", "Strike", false, false, 2, true},
      {"Units", "Units", false, false, 0},
      {"Traded", "Traded"},
      {"Mark", "Mark"},
      {"Value", "Value", false, true},
      {"MTM", "MTM", false, true},
  };
  std::vector<double> grand(columns.size(), 0.0);
  QString html;
  // Second pass: the lines of all sheets have been collected, and each sheet now gets its heading
  // and its own table. Value and MTM add up in grand across the sheets.
  for (std::size_t r = 0; r < sheets.rows.size(); ++r) {
    const std::string key = sheets.text(r, sheets.column("Sheet"));
    html += sheetHeading(sheets, r);
    const auto rows = rowsOf(lines, key);
    html += rows.empty() ? QString("<p><i>No open position.</i></p>")
                         : table(lines, rows, columns, &grand, "Sheet Total : ");
  }
  if (sheets.rows.size() > 1) html += grandTotal(columns, grand);
  return html;
}

QString simulation(const RowSet& sheets, const RowSet& sim) {
  if (sheets.rows.empty()) return noRows();
  static const std::vector<Column> columns = {
      {"Market", "Market"},       {"Today", "Today"},       {"DN Today", "DN_Today"},
      {"D Today", "D_Today"},     {"G Today", "G_Today"},   {"T Today", "T_Today"},
      {"V Today", "V_Today"},     {"R Today", "R_Today"},   {"Expiry", "Expiry"},
      {"DN Expiry", "DN_Expiry"}, {"D Expiry", "D_Expiry"}, {"G Expiry", "G_Expiry"},
      {"T Expiry", "T_Expiry"},   {"V Expiry", "V_Expiry"}, {"R Expiry", "R_Expiry"},
  };
  QString html;
  for (std::size_t r = 0; r < sheets.rows.size(); ++r) {
    const std::string key = sheets.text(r, sheets.column("Sheet"));
    html += sheetHeading(sheets, r);
    // No column here is totalled, as the rows are alternative market levels for the same sheet and
    // not amounts to be added.
    const auto rows = rowsOf(sim, key);
    html += rows.empty() ? QString("<p><i>No simulation rows.</i></p>") : table(sim, rows, columns);
  }
  return html;
}

QString expenses(const RowSet& sheets, const RowSet& exp) {
  if (sheets.rows.empty()) return noRows();
  static const std::vector<Column> columns = {
      {"Date", "DATED", true},
      {"Brokerage", "BROK", false, true},
      {"Service Tax", "ST", false, true},
      {"Stamp Duty", "SD", false, true},
      {"Transaction", "TC", false, true},
      {"Turnover", "TOC", false, true},
      {"Inv. Protection", "IPF", false, true},
      {"STT", "STT", false, true},
      {"Total", "TOT", false, true},
  };
  // Filled by table() sheet by sheet; a sheet without expense rows adds nothing.
  std::vector<double> grand(columns.size(), 0.0);
  QString html;
  for (std::size_t r = 0; r < sheets.rows.size(); ++r) {
    const std::string key = sheets.text(r, sheets.column("Sheet"));
    html += "<h3 style=\"margin-top: 10px;\">Sheet : " + esc(key) + "</h3>";
    const auto rows = rowsOf(exp, key);
    html += rows.empty() ? QString("<p><i>No expenses.</i></p>")
                         : table(exp, rows, columns, &grand, "Sheet Total : ");
  }
  if (sheets.rows.size() > 1) html += grandTotal(columns, grand);
  return html;
}

}  // namespace

// Both summary kinds share one caption; renderReport tells them apart in the subtitle. A kind
// without a layout here gives an empty string.
QString reportCaption(ReportKind kind) {
  switch (kind) {
    case ReportKind::SheetSummaryOnePage:
    case ReportKind::SheetSummary:
      return "Tarnwell : Sheet Summury Report";
    case ReportKind::SheetReport:
      return "Tarnwell : Sheet Report";
    case ReportKind::OpenPosition:
      return "Tarnwell : Open Position Report";
    case ReportKind::Simulation:
      return "Tarnwell : Simulation Report";
    case ReportKind::Expenses:
      return "Tarnwell : Expense Report";
    default:
      return {};
  }
}

// Unlike the caption, the name differs between the two summary kinds. The strings are identifiers,
// so keep their spelling as it is.
QString reportWindowName(ReportKind kind) {
  switch (kind) {
    case ReportKind::SheetSummaryOnePage:
      return "frmReportSheetSummuryOnePage";
    case ReportKind::SheetSummary:
      return "frmReportSheetSummury";
    case ReportKind::SheetReport:
      return "frmReportSheetReport";
    case ReportKind::OpenPosition:
      return "frmReportOpenPosition";
    case ReportKind::Simulation:
      return "frmReportSimulation";
    case ReportKind::Expenses:
      return "frmReportExpenses";
    default:
      return {};
  }
}

QString reportBodyHtml(AppState& state, ReportKind kind, const ReportScope& scope) {
  // The sheet list is read for every kind and decides which sheets appear, and in what order. The
  // detail table is read with the same scope, so its Sheet keys can match; detail rows whose key
  // is not in this list are not printed.
  const RowSet sheets = ReadReportTable(state, ReportTable::TempSheetList, scope);
  switch (kind) {
    case ReportKind::SheetSummaryOnePage:
      return sheetSummaryOnePage(sheets);
    case ReportKind::SheetSummary:
      return sheetSummaryGroupWise(sheets);
    case ReportKind::SheetReport:
      return sheetReport(sheets, ReadReportTable(state, ReportTable::TempSheet, scope));
    case ReportKind::OpenPosition:
      return openPosition(sheets, ReadReportTable(state, ReportTable::TempSheet, scope));
    case ReportKind::Simulation:
      return simulation(sheets, ReadReportTable(state, ReportTable::TempSim, scope));
    case ReportKind::Expenses:
      return expenses(sheets, ReadReportTable(state, ReportTable::TempExp, scope));
    // A kind without a layout gives an empty body, which ReportDocument still counts as one page.
    default:
      return {};
  }
}

std::unique_ptr<ReportDocument> renderReport(AppState& state, ReportKind kind,
                                             const ReportScope& scope) {
  // The sheet name stays unescaped here because ReportDocument draws the subtitle as plain text,
  // not as HTML.
  const QString scopeText =
      scope.allSheets ? QString("All Sheets") : "Sheet : " + QString::fromStdString(scope.sheet);
  QString subtitle = scopeText;
  if (kind == ReportKind::SheetSummaryOnePage) subtitle += " (One Page)";
  if (kind == ReportKind::SheetSummary) subtitle += " (Group Wise)";
  return std::make_unique<ReportDocument>(reportCaption(kind), subtitle,
                                          QString::fromStdString(state.nowText()),
                                          reportBodyHtml(state, kind, scope));
}

}  // namespace quillon
