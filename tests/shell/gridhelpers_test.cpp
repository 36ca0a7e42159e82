// The grid helpers over a real grid: binding a copy of a query result, the number formats and the
// total row, copying to the clipboard, twips.
#include "gridhelpers.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>

#include "database.h"
#include "rowset.h"
#include "testdb.h"

namespace quillon::test {
namespace {

// A grid filled from rows of text, row 0 the header.
void fill(FlexGrid& g, QStringList header, std::vector<QStringList> rows) {
  g.gridModel().reset(std::move(header), std::move(rows));
}

RowSet rowsOf(Database& db, const char* sql) {
  SQLite::Statement q(db.sql(), sql);
  return readRowSet(q);
}

std::vector<QString> row(FlexGrid& g, int r) {
  std::vector<QString> out;
  for (int c = 0; c < g.Cols(); ++c) out.push_back(g.TextMatrix(r, c));
  return out;
}

TEST(FormatFlexGrid, FormatsNumbersAndAddsTheTotalRow) {
  FlexGrid g;
  fill(g, {"DATED", "Sheet", "BROK", "ST", "UNITS"},
       {{"10/01/2007", "NIFTYJAN", "10", "1.225", "50"},
        {"11/01/2007", "INFYFEB", "2.5", "0.3", "-25"}});
  FormatFlexGrid(g, "BROK,ST,SD,TC,TOC,IPF,STT,TOT", "DATED,Sheet", false);
  ASSERT_EQ(g.Rows(), 5);
  EXPECT_EQ(row(g, 1), (std::vector<QString>{"10/01/2007", "NIFTYJAN", "10.00", "1.23", "50.00"}));
  EXPECT_EQ(row(g, 2), (std::vector<QString>{"11/01/2007", "INFYFEB", "2.50", "0.30", "-25.00"}));
  EXPECT_EQ(row(g, 3), (std::vector<QString>{"", "", "", "", ""}));
  // The totals are of the cells as shown (1.23 + 0.30); UNITS is no sum column.
  EXPECT_EQ(row(g, 4), (std::vector<QString>{"Total : ", "", "12.50", "1.53", ""}));
}

TEST(FormatFlexGrid, ColumnMembershipIsASubstringTestWithoutCase) {
  FlexGrid g;
  // "sheet" belongs to "DATED,Sheet"; "Exp" is part of "Expiry"; "MTM" of "MTMG_L".
  fill(g, {"sheet", "Exp", "MTM", "Other"}, {{"12", "3", "4.5", "7"}});
  FormatFlexGrid(g, "MTMG_L", "Symbol,Sheet,Expiry,C_P", false);
  EXPECT_EQ(row(g, 1), (std::vector<QString>{"12", "3", "4.50", "7.00"}));
  EXPECT_EQ(row(g, 3), (std::vector<QString>{"Total : ", "", "4.50", ""}));
}

TEST(FormatFlexGrid, TextCellsInNumberColumnsKeepTheirText) {
  FlexGrid g;
  fill(g, {"Symbol", "BuyQty"}, {{"NIFTY", ""}, {"INFY", "n/a"}, {"TCS", "5"}});
  FormatFlexGrid(g, "BuyQty", "Symbol", false);
  EXPECT_EQ(g.TextMatrix(1, 1), "");
  EXPECT_EQ(g.TextMatrix(2, 1), "n/a");
  EXPECT_EQ(g.TextMatrix(3, 1), "5.00");
  EXPECT_EQ(g.TextMatrix(5, 1), "5.00");
}

TEST(FormatFlexGrid, AGridWithOnlyItsHeaderIsLeftAlone) {
  FlexGrid g;
  fill(g, {"DATED", "BROK"}, {});
  g.setColWidth(1, 500);
  FormatFlexGrid(g, "BROK", "DATED", true);
  EXPECT_EQ(g.Rows(), 1);
  EXPECT_EQ(g.ColWidth(1), 500);
}

TEST(FormatFlexGrid, AutoSizeFitsEveryColumnToItsWidestText) {
  FlexGrid g;
  fill(g, {"Symbol", "NetValue", "Empty"}, {{"NIFTY", "1234567.5", ""}, {"A", "2", ""}});
  g.setColWidth(2, 3000);
  FormatFlexGrid(g, "NetValue", "Symbol", true);
  const QFontMetrics m(g.font());
  const int widest = std::max(m.horizontalAdvance("NetValue"), m.horizontalAdvance("1234569.50"));
  // The widest text and 6 pixels fit inside the cell's text margins (3 pixels each side in the
  // styles Qt ships: the focus frame's margin of 2 and 1).
  const int margins = cellTextMargins(g);
  EXPECT_GE(margins, 2);
  EXPECT_NEAR(g.columnWidth(1), widest + 6 + margins, 1);
  EXPECT_NEAR(
      g.columnWidth(0),
      std::max(m.horizontalAdvance("Symbol"), m.horizontalAdvance("Total : ")) + 6 + margins, 1);
  EXPECT_GT(g.columnWidth(2), 0);  // its header still has a width
}

TEST(CopyGridToClipboard, CopiesHeaderFirstWithTabsAndCarriageReturns) {
  FlexGrid g;
  fill(g, {"Strike", "C_P"}, {{"3500.00", "CE"}, {"3500.00", "PE"}});
  g.setCurrentCell(2, 1);
  CopyGridToClipboard(g);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Strike\tC_P\r3500.00\tCE\r3500.00\tPE");
  EXPECT_EQ(g.Row(), 0);
  EXPECT_EQ(g.Col(), 0);
}

TEST(CopyGridToClipboard, CopiesTheFormattedTotals) {
  FlexGrid g;
  fill(g, {"DATED", "TOT"}, {{"10/01/2007", "3"}});
  FormatFlexGrid(g, "TOT", "DATED", false);
  EXPECT_EQ(gridText(g), "DATED\tTOT\r10/01/2007\t3.00\r\t\rTotal : \t3.00");
}

TEST(FlexGrid, BindsACopyOfTheQueryResult) {
  TestInstallation t;
  t.db.exec(
      "INSERT INTO [TempTrack] ([Dated], [F_O], [Strike], [Units], [Traded], [Sheet]) VALUES "
      "('10/01/2007', 'CE', 3500, 50, 12.35, 'NIFTYJAN'), ('11/01/2007', 'PE', 3400, -50, 0.1, "
      "NULL)");
  FlexGrid g;
  SQLite::Statement q(t.db.sql(),
                      "SELECT [Dated], [F_O], [Strike], [Units], [Traded], [Sheet] FROM "
                      "[TempTrack] WHERE [Units] <> ? ORDER BY [Dated]");
  q.bind(1, 0);
  g.bind(readRowSet(q));
  ASSERT_EQ(g.Rows(), 3);
  EXPECT_EQ(row(g, 0),
            (std::vector<QString>{"Dated", "F_O", "Strike", "Units", "Traded", "Sheet"}));
  EXPECT_EQ(row(g, 1),
            (std::vector<QString>{"10/01/2007", "CE", "3500", "50", "12.35", "NIFTYJAN"}));
  EXPECT_EQ(row(g, 2), (std::vector<QString>{"11/01/2007", "PE", "3400", "-50", "0.1", ""}));
  // The first binding puts the current cell on the first data row.
  EXPECT_EQ(g.Row(), 1);
  EXPECT_EQ(g.Text(), "10/01/2007");

  // Not live: the grid keeps its rows until it is bound again.
  t.db.exec("DELETE FROM [TempTrack]");
  EXPECT_EQ(g.Rows(), 3);
  g.setCurrentCell(2, 4);
  g.bind(rowsOf(t.db, "SELECT * FROM [TempTrack]"));
  EXPECT_EQ(g.Rows(), 1);
  EXPECT_EQ(g.Cols(), 11);
  // Without data rows the current cell is the first header cell.
  EXPECT_EQ(g.Row(), 0);
  EXPECT_EQ(g.Text(), "Dated");
}

TEST(FlexGrid, WidthsSurviveARebindAndZeroHides) {
  TestInstallation t;
  FlexGrid g;
  g.setColWidth(0, 1440);
  g.setColWidth(2, 0);
  g.bind(rowsOf(t.db, "SELECT * FROM [TempSheets]"));
  g.bind(rowsOf(t.db, "SELECT * FROM [TempSheets]"));
  EXPECT_EQ(g.columnWidth(0), g.logicalDpiX());
  EXPECT_TRUE(g.isColumnHidden(2));
  EXPECT_FALSE(g.isColumnHidden(1));
  EXPECT_EQ(g.ColWidth(0), 1440);
}

// A width given in twips is the least a column gets: one that would cut its heading or the text of
// a row in view is as wide as that text needs; 0 hides the column whatever it holds. A row far
// below the view is not measured.
TEST(FlexGrid, AColumnIsWidenedWhereItsWidthWouldCutItsHeadingOrARowInView) {
  FlexGrid g;
  g.resize(600, 200);
  std::vector<QStringList> rows = {{"04/01/2027", "1", "x", "CE", "wide text in view"}};
  for (int r = 0; r < 500; ++r) rows.push_back({"1", "1", "x", "CE", "y"});
  const QString below = "a far longer text that lies well below the view";
  rows.push_back({"1", "1", "x", "CE", below});
  fill(g, {"Dated", "A long heading", "Hidden", "C_P", "Far"}, std::move(rows));
  const QFontMetrics m(g.font());
  // A cell's text area is the column less the style's margins and the grid line.
  const auto room = [&](const QString& text) {
    return m.horizontalAdvance(text) + cellTextMargins(g) + 1;
  };
  const struct {
    int column, twips;
    QString widest;  // what the column must show whole; empty: the specified width holds
  } cases[] = {
      {0, 200, "04/01/2027"},
      {1, 200, "A long heading"},
      {3, 1440, ""},
      {4, 300, "wide text in view"},
  };
  for (const auto& c : cases) g.setColWidth(c.column, c.twips);
  g.setColWidth(2, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    const int specified = twipsToPixelsX(c.twips, &g);
    if (c.widest.isEmpty()) {
      EXPECT_EQ(g.columnWidth(c.column), specified);
    } else {
      EXPECT_GT(room(c.widest), specified);
      EXPECT_GE(g.columnWidth(c.column), room(c.widest));
      // Not much wider: a heading takes its section's own margins as well.
      EXPECT_LE(g.columnWidth(c.column), room(c.widest) + 16);
    }
    EXPECT_EQ(g.ColWidth(c.column), c.twips);
  }
  EXPECT_LT(g.columnWidth(4), room(below));
  EXPECT_TRUE(g.isColumnHidden(2));
}

TEST(Twips, ConvertAt1440PerInch) {
  QWidget w;
  EXPECT_EQ(twipsToPixelsX(1440, &w), w.logicalDpiX());
  EXPECT_EQ(twipsToPixelsY(720, &w), qRound(w.logicalDpiY() / 2.0));
  EXPECT_EQ(pixelsToTwipsX(w.logicalDpiX(), &w), 1440);
  EXPECT_EQ(pixelsToTwipsY(0, &w), 0);
}

}  // namespace
}  // namespace quillon::test
