/*
 * Collects cell texts, bold flags and merges in memory and turns them into a workbook through
 * libxlsxwriter only when save() is called. The setters may run in any order: each grows rows_ and
 * bold_ together, so the two have the same length, and text() and mergeCentred() keep columns_ one
 * past the widest column used. save() writes the unmerged cells, then the merges, closes the
 * library's workbook, has the result read back and only then commits it.
 */
#include "workbookwriter.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "outputfile.h"
#include "quillonerror.h"
#include "workbookcheck.h"

namespace quillon {

namespace {

constexpr const char* kSource = "WorkbookWriter";
// The widest column a worksheet takes, in characters.
constexpr double kMaxWidth = 255.0;
// Room beside the longest text of a column, in characters.
constexpr double kWidthMargin = 2.0;

// Counts the code points of UTF-8 text by skipping continuation bytes, those of the form 10xxxxxx.
// The letter é is the bytes C3 A9: C3 counts and A9 does not, so the result is 1 where size()
// gives 2.
std::size_t characters(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// A bare name lies in the current folder, and a file directly under the root keeps the slash:
// "a.xlsx" gives ".", "/a.xlsx" gives "/" and "/x/a.xlsx" gives "/x".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

[[noreturn]] void fail(int32_t number, const std::string& description) {
  throw QuillonError(number, kSource, description);
}

// A failure while the workbook is written, or of the file it came to.
[[noreturn]] void notWritten(const std::string& reason) {
  fail(errnum::PathNotFound, "Workbook Not Written : " + reason);
}

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) fail(errnum::InvalidCall, lxw_strerror(error));
}

// Frees a workbook that save() abandons before workbook_close, for example when a write fails or
// the progress callback throws. Its worksheet and formats go with it.
struct WorkbookFree {
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

}  // namespace

WorkbookWriter::WorkbookWriter(std::string sheetName) : sheetName_(std::move(sheetName)) {}

void WorkbookWriter::text(int row, int column, std::string value) {
  if (row < 0 || column < 0) fail(errnum::InvalidCall, "A cell outside the worksheet");
  const auto r = static_cast<std::size_t>(row);
  // Rows skipped over come into being empty and not bold: a first text at row 3 leaves four rows,
  // 0 to 3.
  if (rows_.size() <= r) {
    rows_.resize(r + 1);
    bold_.resize(r + 1, false);
  }
  auto& cells = rows_[r];
  if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(column + 1);
  cells[static_cast<std::size_t>(column)] = std::move(value);
  columns_ = std::max(columns_, column + 1);
}

void WorkbookWriter::boldRow(int row) {
  if (row < 0) fail(errnum::InvalidCall, "A row outside the worksheet");
  const auto r = static_cast<std::size_t>(row);
  if (rows_.size() <= r) {
    rows_.resize(r + 1);
    bold_.resize(r + 1, false);
  }
  bold_[r] = true;
}

void WorkbookWriter::mergeCentred(int row, int firstColumn, int lastColumn) {
  if (row < 0 || firstColumn < 0 || lastColumn < firstColumn) {
    fail(errnum::InvalidCall, "A merge outside the worksheet");
  }
  if (rows_.size() <= static_cast<std::size_t>(row)) {
    rows_.resize(static_cast<std::size_t>(row) + 1);
    bold_.resize(static_cast<std::size_t>(row) + 1, false);
  }
  // Only the range is kept; save() looks up the text, so it may be set before or after the merge.
  merges_.push_back({row, firstColumn, lastColumn});
  columns_ = std::max(columns_, lastColumn + 1);
}

bool WorkbookWriter::merged(int row, int column) const {
  return std::any_of(merges_.begin(), merges_.end(), [&](const Merge& m) {
    return m.row == row && column >= m.firstColumn && column <= m.lastColumn;
  });
}

std::vector<double> WorkbookWriter::columnWidths() const {
  std::vector<std::size_t> longest(static_cast<std::size_t>(columns_), 0);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const auto& cells = rows_[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // A merged title would otherwise stretch its first column to the length of the whole title.
      if (cells[c].empty() || merged(static_cast<int>(r), static_cast<int>(c))) continue;
      longest[c] = std::max(longest[c], characters(cells[c]));
    }
  }
  std::vector<double> widths;
  widths.reserve(longest.size());
  for (const std::size_t n : longest) {
    // A longest text of 10 characters gives 12; one of 300 gives 302, cut to 255. A column without
    // unmerged text keeps the library's default width.
    widths.push_back(n == 0 ? LXW_DEF_COL_WIDTH
                            : std::min(kMaxWidth, static_cast<double>(n) + kWidthMargin));
  }
  return widths;
}

void WorkbookWriter::save(const std::string& path, const std::string& ownDatabase,
                          const Progress& progress) const {
  std::unique_ptr<OutputFile> temporary;
  try {
    temporary = std::make_unique<OutputFile>(path, ownDatabase);
  } catch (const QuillonError& e) {
    notWritten(e.description());
  }
  // The library writes its parts through temporary files of its own before it gathers them: in
  // the target's folder too, never the system's temporary folder.
  std::vector<char> folder;
  const std::string folderName = folderOf(path);
  folder.assign(folderName.begin(), folderName.end());
  folder.push_back('\0');
  lxw_workbook_options options{};
  // The merges are written after all the rows and go back to earlier ones, which the library's
  // constant memory mode, with its strict row order, does not allow.
  options.constant_memory = LXW_FALSE;
  options.tmpdir = folder.data();
  options.use_zip64 = LXW_FALSE;
  std::unique_ptr<lxw_workbook, WorkbookFree> workbook(
      workbook_new_opt(temporary->temporaryPath().c_str(), &options));
  if (!workbook) fail(NotCreated, "The workbook cannot be created");
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), sheetName_.c_str());
  if (sheet == nullptr) fail(NotCreated, "The worksheet cannot be created");

  lxw_format* bold = workbook_add_format(workbook.get());
  format_set_bold(bold);
  lxw_format* centred = workbook_add_format(workbook.get());
  format_set_align(centred, LXW_ALIGN_CENTER);
  lxw_format* boldCentred = workbook_add_format(workbook.get());
  format_set_bold(boldCentred);
  format_set_align(boldCentred, LXW_ALIGN_CENTER);

  const std::vector<double> widths = columnWidths();
  for (std::size_t c = 0; c < widths.size(); ++c) {
    const auto col = static_cast<lxw_col_t>(c);
    check(worksheet_set_column(sheet, col, col, widths[c], nullptr));
  }

  // The number (from 1) of the last row the worksheet holds, for the read-back.
  int lastRow = 0;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (progress) progress(static_cast<int>(r));
    const auto row = static_cast<lxw_row_t>(r);
    lxw_format* format = bold_[r] ? bold : nullptr;
    const auto& cells = rows_[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (merged(static_cast<int>(r), static_cast<int>(c))) continue;
      // An empty cell without a format writes nothing, so it must not raise lastRow: with five
      // rows and text in row 2 alone, lastRow ends at 3.
      if (cells[c].empty() && format == nullptr) continue;
      check(
          worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), cells[c].c_str(), format));
      lastRow = static_cast<int>(r) + 1;
    }
    if (bold_[r]) {
      // Cells of a bold row that hold nothing are bold too, across the used columns.
      for (int c = static_cast<int>(cells.size()); c < columns_; ++c) {
        if (merged(static_cast<int>(r), c)) continue;
        check(worksheet_write_blank(sheet, row, static_cast<lxw_col_t>(c), bold));
        lastRow = static_cast<int>(r) + 1;
      }
    }
  }
  // The loop above left these ranges out, so they are written here alone. Only the first cell's
  // text is used; texts set in the other cells of a range are dropped. mergeCentred() made sure
  // that the row exists, but it may hold too few cells to reach firstColumn, which gives an empty
  // text.
  for (const Merge& m : merges_) {
    const auto& cells = rows_[static_cast<std::size_t>(m.row)];
    const std::string first =
        static_cast<std::size_t>(m.firstColumn) < cells.size() ? cells[m.firstColumn] : "";
    lxw_format* format = bold_[static_cast<std::size_t>(m.row)] ? boldCentred : centred;
    check(worksheet_merge_range(sheet, static_cast<lxw_row_t>(m.row),
                                static_cast<lxw_col_t>(m.firstColumn),
                                static_cast<lxw_row_t>(m.row), static_cast<lxw_col_t>(m.lastColumn),
                                first.c_str(), format));
    lastRow = std::max(lastRow, m.row + 1);
  }

  // workbook_close frees the workbook whether or not it succeeds, so the smart pointer must give
  // it up first or it would be freed twice.
  const lxw_error closed = workbook_close(workbook.release());
  if (closed != LXW_NO_ERROR) notWritten(lxw_strerror(closed));
  // The library reports success even where its temporary parts were cut: what it wrote is read
  // back before it replaces anything.
  if (const std::string fault = WorkbookFault(temporary->descriptor(), lastRow); !fault.empty()) {
    notWritten(path + " : " + fault);
  }
  try {
    temporary->commit();
  } catch (const QuillonError& e) {
    notWritten(e.description());
  }
}

}  // namespace quillon
