/*
 * Saves workbooks into temporary folders, reads them back, and checks that a failed save leaves
 * nothing behind and gives a reason. Most tests share one small workbook and count the entries of
 * the folder afterwards to find leftovers. The last test turns to the check of a finished file: it
 * feeds it hand-built zip containers with one fault each, then a saved workbook that is damaged or
 * cut.
 */
#include "workbookwriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "golden.h"
#include "quillonerror.h"
#include "testdb.h"
#include "workbookcheck.h"
#include "xlsxreader.h"

namespace quillon {
namespace {

using test::readWorkbook;
using test::TempFolder;

// Counts the direct entries, folders included, but not what lies inside those folders.
std::size_t filesIn(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// Rows and columns count from 0 here but from 1 in the file, so text(2, 1) is cell B3 and the last
// row, 3, is row 4. Row 1 stays empty. The title is longer than the other texts so that it would
// show if it widened column A.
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
  smallBook().save(path, "");

  const auto book = readWorkbook(path);
  ASSERT_TRUE(book.opened);
  EXPECT_EQ(book.text.at("A1"), "A long title over three columns");
  EXPECT_EQ(book.merges, (std::set<std::string>{"A1:C1"}));
  // A number's text stays text, with its trailing blank.
  EXPECT_EQ(book.text.at("B3"), "12.50 ");
  // "12.50 " looks like a number; stored as one it would lose its trailing blank and zero.
  EXPECT_TRUE(book.numbers.empty());
  EXPECT_TRUE(book.bold.count("A1"));
  EXPECT_TRUE(book.bold.count("A4"));
  EXPECT_FALSE(book.bold.count("A3"));
  // Widths: the longest unmerged text plus 2: "NIFTYJAN " is 9 characters, "12.50 " 6, "x" 1;
  // the merged title does not widen column A. The file stores a width with the format's padding
  // of 5 pixels (0.71 of a character) added.
  EXPECT_NEAR(book.widths.at("A"), 11.71, 0.01);
  // The same sum for the shorter texts: 6 + 2 + 0.71, then 1 + 2 + 0.71.
  EXPECT_NEAR(book.widths.at("B"), 8.71, 0.01);
  EXPECT_NEAR(book.widths.at("C"), 3.71, 0.01);
  EXPECT_EQ(filesIn(folder.path()), 1u);

  // The sheet as the file stores it: cells, styles, merge and column widths.
  TempFolder part;
  // An assertion, because the comparison below needs the extracted part.
  ASSERT_TRUE(test::copyWorkbookPart(path, "xl/worksheets/sheet1.xml", part.file("sheet1.xml")));
  EXPECT_TRUE(test::MatchesGolden(part.file("sheet1.xml"), "workbook/sheet1.xml"));
}

TEST(WorkbookWriter, ReplacesAnExistingFile) {
  TempFolder folder;
  const std::string path = folder.file("book.xlsx");
  {
    // The old content is no workbook, so a file that opens after the save proves that it was
    // replaced.
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("old", f);
    std::fclose(f);
  }
  smallBook().save(path, "");
  EXPECT_TRUE(readWorkbook(path).opened);
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

TEST(WorkbookWriter, FailuresLeaveNoFileAndSayWhy) {
  TempFolder folder;
  // Stopped half-way through the rows.
  const std::string path = folder.file("book.xlsx");
  // Row 2 lies between the texts of rows 0 and 3, so the save is broken off with rows still to
  // come. The exception must pass out of save() unchanged in type.
  const auto stopAtRow2 = [](int row) {
    if (row == 2) throw QuillonError(errnum::InvalidCall, "test", "stopped at row 2");
  };
  EXPECT_THROW(smallBook().save(path, "", stopAtRow2), QuillonError);
  EXPECT_EQ(filesIn(folder.path()), 0u);

  // The finished file cannot take the name: a folder of that name is in the way.
  const std::string taken = folder.file("taken.xlsx");
  // The inner folder serves as a witness: if it is still there after the failed save, the folder
  // in the way was not emptied or removed.
  std::filesystem::create_directories(taken + "/inside");
  try {
    smallBook().save(taken, "");
    // Without this a save that wrongly succeeds would pass the test, as the checks in the handler
    // would not run.
    ADD_FAILURE() << "saved over a folder";
  } catch (const QuillonError& e) {
    EXPECT_NE(e.description().find("taken.xlsx"), std::string::npos) << e.description();
  }
  EXPECT_TRUE(std::filesystem::is_directory(taken + "/inside"));
  // The one entry is the folder taken.xlsx itself, so no work file is left beside it.
  EXPECT_EQ(filesIn(folder.path()), 1u);

  // No folder at all.
  try {
    smallBook().save(folder.file("missing/book.xlsx"), "");
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const QuillonError& e) {
    EXPECT_NE(e.description().find("No such file or directory"), std::string::npos)
        << e.description();
  }
}

TEST(WorkbookWriter, ATooLongTextFailsWithTheLibrarysDescription) {
  TempFolder folder;
  WorkbookWriter book;
  // A worksheet cell holds at most 32767 characters. This call stands outside the try block: the
  // text is accepted here and refused only by save().
  book.text(0, 0, std::string(40000, 'x'));
  try {
    book.save(folder.file("book.xlsx"), "");
    ADD_FAILURE() << "saved a cell longer than a worksheet holds";
  } catch (const QuillonError& e) {
    EXPECT_FALSE(e.description().empty());
  }
  EXPECT_EQ(filesIn(folder.path()), 0u);
}

// A zip file of stored (uncompressed) parts, each with its CRC, as a well-formed container.
uint32_t crcOf(const std::string& data) {
  // The CRC-32 that zip files use, bit by bit. The subtraction gives all ones when the low bit is
  // set and zero otherwise, so the polynomial is applied only for a set bit. The bytes must be
  // unsigned, or those above 0x7F would be sign-extended into the upper bits.
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes each part's header and data to `out` while collecting its directory entry, then appends
// the directory and the end record. `crcChange` alters the stored CRC in both places alike, so
// header and directory agree with each other but not with the data.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& parts,
                  uint32_t crcChange = 0) {
  std::string out, directory;
  // Zip numbers are stored low byte first: the signature 0x04034b50 becomes the bytes 50 4B 03 04.
  auto put16 = [](std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
  };
  for (const auto& [name, data] : parts) {
    // Taken before the header is written, because the directory entry must point to the header's
    // first byte.
    const auto offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = crcOf(data) ^ crcChange;
    const auto size = static_cast<uint32_t>(data.size());
    put32(out, 0x04034b50);
    for (uint32_t v : {20u, 0u, 0u, 0u, 0u}) put16(out, v);
    put32(out, crc);
    // The size goes in twice, as compressed and as plain size, which are equal for a stored part.
    put32(out, size);
    put32(out, size);
    put16(out, static_cast<uint32_t>(name.size()));
    put16(out, 0);
    out += name + data;
    put32(directory, 0x02014b50);
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<uint32_t>(name.size()));
    for (uint32_t v : {0u, 0u, 0u, 0u}) put16(directory, v);
    put32(directory, 0);
    put32(directory, offset);
    directory += name;
  }
  // The directory's position must be noted before it is appended; the end record needs it.
  const auto start = static_cast<uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(parts.size()));
  put16(out, static_cast<uint32_t>(parts.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, start);
  put16(out, 0);
  return out;
}

std::string faultOfFile(const std::string& path, int lastRow) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A text that is not empty, so a file that fails to open cannot pass for a sound one.
  if (fd < 0) return "not opened";
  std::string fault = WorkbookFault(fd, lastRow);
  ::close(fd);
  return fault;
}

std::string faultOf(const test::TempFolder& folder, const std::string& bytes, int lastRow) {
  const std::string path = folder.file("check.xlsx");
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before it is opened again for reading.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return faultOfFile(path, lastRow);
}

// The read-back refuses a workbook whose parts do not hold what they should, also inside a
// container that is itself well formed.
TEST(WorkbookReadBack, RefusesACutOrDamagedWorkbook) {
  TempFolder folder;
  const std::string types = "<?xml version=\"1.0\"?><Types/>";
  // Left without its closing tags, this is the cut worksheet; its highest row is 46.
  const std::string rows =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"/></row>"
      "<row r=\"46\"><c r=\"A46\"/></row>";
  const std::string whole = rows + "</sheetData></worksheet>";
  const std::string sheet = "xl/worksheets/sheet1.xml";
  struct Case {
    const char* what;
    std::string bytes;
    int lastRow;
    const char* fault;  // a part of the reason; empty: sound
  };
  // In the last case 60 bytes hold the 30-byte header, the 24-character name and 6 bytes of data,
  // so the directory is gone.
  const std::vector<Case> cases = {
      {"whole", zipOf({{"[Content_Types].xml", types}, {sheet, whole}}), 46, ""},
      {"sheet cut inside a sound zip", zipOf({{"[Content_Types].xml", types}, {sheet, rows}}), 46,
       "the worksheet is cut"},
      {"last row missing", zipOf({{sheet, whole}}), 30000, "lacks its last row 30000"},
      {"a wrong CRC", zipOf({{"[Content_Types].xml", types}, {sheet, whole}}, 1), 46,
       "fails its CRC"},
      {"no worksheet", zipOf({{"[Content_Types].xml", types}}), 0, "has no xl/worksheets"},
      {"no central directory", zipOf({{sheet, whole}}).substr(0, 60), 46, "central directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fault = faultOf(folder, c.bytes, c.lastRow);
    // The empty reason needs its own comparison, since a search for an empty text succeeds in
    // every string.
    if (std::string(c.fault).empty()) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
  }

  // A workbook the library wrote (its parts deflated): sound, then damaged in its compressed
  // bytes or cut short.
  const std::string path = folder.file("book.xlsx");
  smallBook().save(path, "");
  // The last text is in row 4, so asking for row 4 succeeds and asking for row 5 must fail.
  EXPECT_EQ(faultOfFile(path, 4), "");
  EXPECT_NE(faultOfFile(path, 5), "");
  std::string bytes = test::readFile(path);
  const std::size_t at = bytes.find(sheet);
  ASSERT_NE(at, std::string::npos);
  std::string damaged = bytes;
  // XOR with a value other than zero is certain to change the byte.
  damaged[at + sheet.size() + 40] = static_cast<char>(damaged[at + sheet.size() + 40] ^ 0x55);
  EXPECT_NE(faultOf(folder, damaged, 4), "");
  // The first half lacks the directory, which stands at the end of a zip file.
  EXPECT_NE(faultOf(folder, bytes.substr(0, bytes.size() / 2), 4), "");
}

}  // namespace
}  // namespace quillon
