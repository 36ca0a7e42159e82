// A copied query result: every kind of value the database returns, the texts a grid shows for
// them, and the column lookup the windows use.
#include "rowset.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "testdb.h"

namespace quillon {
namespace {

TEST(RowSet, CopiesEveryKindOfValueWithItsGridText) {
  test::TestInstallation inst;
  SQLite::Statement q(inst.db.sql(),
                      "SELECT 42 AS [Units], 1305.5 AS Market, 0.1 + 0.2 AS Sum, 'RELIANCEJAN' AS "
                      "Sheet, NULL AS [Nothing], '12.75' AS Typed UNION ALL "
                      "SELECT -7, 2.0, 1e20, '', NULL, 'abc'");
  const RowSet r = readRowSet(q);
  ASSERT_EQ(r.columns,
            (std::vector<std::string>{"Units", "Market", "Sum", "Sheet", "Nothing", "Typed"}));
  ASSERT_EQ(r.rows.size(), 2u);
  // Whole numbers as they are; 0.1 + 0.2 in 15 significant digits is 0.3; no exponent for 1e20.
  const std::vector<std::string> first = {"42", "1305.5", "0.3", "RELIANCEJAN", "", "12.75"};
  const std::vector<std::string> second = {"-7", "2", "100000000000000000000", "", "", "abc"};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(r.text(0, c), first[static_cast<size_t>(c)]) << c;
    EXPECT_EQ(r.text(1, c), second[static_cast<size_t>(c)]) << c;
  }
  EXPECT_EQ(cellNumber(r.rows[0][5]), 12.75);  // text that reads as a number
  EXPECT_EQ(cellNumber(r.rows[1][5]), 0);      // text that does not
  EXPECT_EQ(cellNumber(r.rows[0][4]), 0);      // nothing
  EXPECT_EQ(r.text(2, 0), "");                 // past the last row
  EXPECT_EQ(r.text(0, 6), "");                 // past the last column
}

TEST(RowSet, FindsColumnsWithoutRegardToCase) {
  RowSet r;
  r.columns = {"Sheet", "C_P", "Strike"};
  EXPECT_EQ(r.column("sheet"), 0);
  EXPECT_EQ(r.column("STRIKE"), 2);
  EXPECT_EQ(r.column("Units"), -1);
}

}  // namespace
}  // namespace quillon
