#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace quillon {

// Rows of numbers handed to one statement as a single bound value, read there as a table:
// `packed_rows(?, width)` has an integer column `id` and number columns `v1` to `v12`, of which
// the first `width` hold values. The value bound is the rows' bytes (PackedRows::bytes), so one
// statement with one parameter takes any number of rows, each number exactly as it was.
class PackedRows {
 public:
  explicit PackedRows(int width) : width_(width) {}

  void add(int64_t id, std::initializer_list<double> values);
  size_t size() const { return rows_; }
  bool empty() const { return rows_ == 0; }
  int width() const { return width_; }
  // What is bound to the statement's first argument of packed_rows.
  const std::string& bytes() const { return bytes_; }

 private:
  int width_;
  size_t rows_ = 0;
  std::string bytes_;
};

// Makes packed_rows known to a connection.
void RegisterPackedRows(sqlite3* db);

}  // namespace quillon
