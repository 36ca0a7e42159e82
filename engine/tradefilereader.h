#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "traderecord.h"

namespace quillon {

// Reads a trade file one line at a time through a fixed buffer, so a file of any size costs only
// the buffer and its longest line. A line ends at LF; a CR in front of it is dropped. A last line
// without a line end is a line too. Both trade-file loaders read their files through it.
class TradeFileReader {
 public:
  // A file that cannot be opened is a file-not-found failure.
  explicit TradeFileReader(const std::string& path);

  // The next line, valid until the next call; false at the end of the file.
  bool next(std::string_view& line);
  // The next line that is a trade record (lines that are none are passed over without a word);
  // false at the end of the file.
  bool nextRecord(TradeRecord& record);

 private:
  // No trade record comes near this length; a longer line is read as an empty one, and only its
  // first bytes are held, so a file without line ends cannot fill the memory.
  static constexpr size_t kMaxLine = 64 * 1024;

  void keep(const char* start, size_t n);
  static void dropCr(std::string_view& line);

  std::string path_;
  std::unique_ptr<FILE, int (*)(FILE*)> file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t length_ = 0;
  bool atEnd_ = false;
  std::string carry_;
  bool overlong_ = false;
};

}  // namespace quillon
