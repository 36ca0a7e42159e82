#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "traderecord.h"

namespace quillon {

// Reads a trading terminal's trade file one line at a time through a fixed buffer, so that a file
// of any size costs only the buffer and its longest line.
//
// A line ends at LF, at CR LF or at a lone CR. A last line without a line end is a line too; the
// caller tells by `ended` whether it may still be growing. A UTF-8 byte-order mark at the start of
// the file is not part of the first line. A line is at most 65,536 bytes without its line end; a
// longer one comes as `overlong`, without its text.
//
// The file is opened without blocking and read only when it is a plain file (a FIFO would block
// in open, a device such as /dev/zero would never end); anything else, or a file that cannot be
// opened, is a failure that says why.
class TradeFileReader {
 public:
  struct Line {
    std::string_view text;  // valid until the next call
    uint64_t offset = 0;    // where the line starts in the file
    uint64_t end = 0;       // where the next line starts
    bool ended = false;     // a line end was read
    bool overlong = false;
  };

  static constexpr size_t kMaxLine = 64 * 1024;
  static constexpr size_t kBufferSize = 1 << 20;

  // Reads from `startAt` on (the start of a line read before).
  explicit TradeFileReader(const std::string& path, uint64_t startAt = 0);
  TradeFileReader(const TradeFileReader&) = delete;
  TradeFileReader& operator=(const TradeFileReader&) = delete;
  ~TradeFileReader();

  // The next line; false at the end of the file.
  bool next(Line& line);
  // The next line that is a trade record (lines that are none are passed over without a word);
  // false at the end of the file. Both trade-file loaders read their files through the reader.
  bool nextRecord(TradeRecord& record);
  // The file as it was when opened.
  const struct stat& info() const { return info_; }
  // True when the file starts with a UTF-16 byte-order mark (either byte order): its lines are
  // not text this reader can split.
  bool utf16() const { return utf16_; }
  // Reads `length` bytes at `offset` (a line read before) into `out`; false when the file no
  // longer holds them.
  bool readAt(uint64_t offset, size_t length, std::string& out);
  // Feeds the bytes from `from` to `to` to `sink` in pieces; false when the file is shorter.
  template <typename Sink>
  bool readRange(uint64_t from, uint64_t to, Sink&& sink) {
    if (to <= from) return true;
    // Not cleared: only what was read is used (a tick reads a small file many times a minute).
    const size_t size = static_cast<size_t>(std::min<uint64_t>(capacity_, to - from));
    const std::unique_ptr<char[]> block(new char[size]);
    for (uint64_t at = from; at < to;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(size, to - at));
      const size_t got = readSome(at, block.get(), want);
      if (got == 0) return false;
      sink(std::string_view(block.get(), got));
      at += got;
    }
    return true;
  }
  // Reads on from `offset`, the start of a line.
  void restartAt(uint64_t offset);

 private:
  bool fill();
  size_t readSome(uint64_t offset, char* into, size_t n);
  void keep(const char* start, size_t n);

  std::string path_;
  int fd_ = -1;
  struct stat info_ {};
  bool utf16_ = false;
  std::unique_ptr<char[]> buffer_;  // capacity_ bytes, not cleared
  size_t capacity_ = 0;
  uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
  size_t pos_ = 0;
  size_t length_ = 0;
  bool atEnd_ = false;
  bool skipLf_ = false;  // the last line ended at a CR: an LF right after it belongs to it
  std::string carry_;
  bool overlong_ = false;
};

}  // namespace quillon
