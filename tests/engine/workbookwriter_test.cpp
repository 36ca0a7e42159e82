#include "workbookwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "golden.h"
#include "quillonerror.h"
#include "testdb.h"
#include "xlsxreader.h"

namespace quillon {
namespace {

using test::readWorkbook;
using test::TempFolder;

std::size_t filesIn(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

WorkbookWriter smallBook() {
  WorkbookWriter book;
  book.text(0, 0, "A long title over three columns");
  book.mergeCentred(0, 0, 2);
  book.boldRow(0);
  book.text(2, 0, "Sym ");
  book.text(2, 1, "12.50 ");
  book.text(2, 2, "x");
  book.text(3, 0, "NIFTYJAN ");
  book.boldRow(3);
  return book;
}

TEST(WorkbookWriter, ReaderFindsTextsMergesBoldRowsAndFittedWidths) {
  TempFolder folder;
  const std::string path = folder.file("book.xlsx");
  smallBook().save(path);

  const auto book = readWorkbook(path);
  ASSERT_TRUE(book.opened);
  EXPECT_EQ(book.text.at("A1"), "A long title over three columns");
  EXPECT_EQ(book.merges, (std::set<std::string>{"A1:C1"}));
  // A number's text stays text, with its trailing blank.
  EXPECT_EQ(book.text.at("B3"), "12.50 ");
  EXPECT_TRUE(book.numbers.empty());
  EXPECT_TRUE(book.bold.count("A1"));
  EXPECT_TRUE(book.bold.count("A4"));
  EXPECT_FALSE(book.bold.count("A3"));
  // Widths: the longest unmerged text plus 2: "NIFTYJAN " is 9 characters, "12.50 " 6, "x" 1;
  // the merged title does not widen column A. The file stores a width with the format's padding
  // of 5 pixels (0.71 of a character) added.
  EXPECT_NEAR(book.widths.at("A"), 11.71, 0.01);
  EXPECT_NEAR(book.widths.at("B"), 8.71, 0.01);
  EXPECT_NEAR(book.widths.at("C"), 3.71, 0.01);
  EXPECT_EQ(filesIn(folder.path()), 1u);

  // The sheet as the file stores it: cells, styles, merge and column widths.
  TempFolder part;
  ASSERT_TRUE(test::copyWorkbookPart(path, "xl/worksheets/sheet1.xml", part.file("sheet1.xml")));
  EXPECT_TRUE(test::MatchesGolden(part.file("sheet1.xml"), "workbook/sheet1.xml"));
}

TEST(WorkbookWriter, ReplacesAnExistingFile) {
  TempFolder folder;
  const std::string path = folder.file("book.xlsx");
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("old", f);
    std::fclose(f);
  }
  smallBook().save(path);
  EXPECT_TRUE(readWorkbook(path).opened);
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

TEST(WorkbookWriter, FailuresLeaveNoFileAndSayWhy) {
  TempFolder folder;
  // Stopped half-way through the rows.
  const std::string path = folder.file("book.xlsx");
  const auto stopAtRow2 = [](int row) {
    if (row == 2) throw QuillonError(errnum::InvalidCall, "test", "stopped at row 2");
  };
  EXPECT_THROW(smallBook().save(path, stopAtRow2), QuillonError);
  EXPECT_EQ(filesIn(folder.path()), 0u);

  // The finished file cannot take the name: a folder of that name is in the way.
  const std::string taken = folder.file("taken.xlsx");
  std::filesystem::create_directories(taken + "/inside");
  try {
    smallBook().save(taken);
    ADD_FAILURE() << "saved over a folder";
  } catch (const QuillonError& e) {
    EXPECT_NE(e.description().find("taken.xlsx"), std::string::npos) << e.description();
  }
  EXPECT_TRUE(std::filesystem::is_directory(taken + "/inside"));
  EXPECT_EQ(filesIn(folder.path()), 1u);

  // No folder at all.
  try {
    smallBook().save(folder.file("missing/book.xlsx"));
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const QuillonError& e) {
    EXPECT_NE(e.description().find("No such file or directory"), std::string::npos)
        << e.description();
  }
}

TEST(WorkbookWriter, ATooLongTextFailsWithTheLibrarysDescription) {
  TempFolder folder;
  WorkbookWriter book;
  book.text(0, 0, std::string(40000, 'x'));
  try {
    book.save(folder.file("book.xlsx"));
    ADD_FAILURE() << "saved a cell longer than a worksheet holds";
  } catch (const QuillonError& e) {
    EXPECT_FALSE(e.description().empty());
  }
  EXPECT_EQ(filesIn(folder.path()), 0u);
}

}  // namespace
}  // namespace quillon
