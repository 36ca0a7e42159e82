#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillon {

// A one-sheet spreadsheet workbook (.xlsx) gathered in memory and written in one go. Cells hold
// text; whole rows can be bold; cells of a row can be merged into one centred cell. Column widths
// are worked out from the texts when the workbook is saved (the format itself has no automatic
// fitting), ignoring merged cells as spreadsheet programs do.
class WorkbookWriter {
 public:
  // The error number of a workbook that cannot be created at all (as opposed to one that fails
  // while it is being written).
  static constexpr int32_t NotCreated = 429;

  explicit WorkbookWriter(std::string sheetName = "Sheet1");

  // Puts `value` into the cell at `row`, `column` (both counted from 0).
  void text(int row, int column, std::string value);
  // Makes every written cell of the row bold.
  void boldRow(int row);
  // Merges the row's cells from `firstColumn` to `lastColumn` into one; its text is that of the
  // first cell, centred.
  void mergeCentred(int row, int firstColumn, int lastColumn);

  int rowCount() const { return static_cast<int>(rows_.size()); }
  int columnCount() const { return columns_; }
  // The width of each used column in characters: its longest unmerged text plus a margin.
  std::vector<double> columnWidths() const;

  // Called before each row is written with the row's index; it may throw to stop the save.
  using Progress = std::function<void(int row)>;

  // Writes the workbook to `path` through an OutputFile (`ownDatabase` as there): into a
  // temporary file in the same folder first, read back whole, and renamed to `path` (replacing
  // whatever has that name) only when it is complete, so a failure leaves neither a half-written
  // file nor the temporary one, and the earlier file as it was. Failures throw QuillonError, the
  // description "Workbook Not Written : " and the reason; NotCreated when the workbook cannot be
  // started at all.
  void save(const std::string& path, const std::string& ownDatabase,
            const Progress& progress = {}) const;

 private:
  struct Merge {
    int row;
    int firstColumn;
    int lastColumn;
  };
  bool merged(int row, int column) const;

  std::string sheetName_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<bool> bold_;
  std::vector<Merge> merges_;
  int columns_ = 0;
};

}  // namespace quillon
