#include "tradefilereader.h"

#include <cerrno>
#include <cstring>

#include "quillonerror.h"

namespace quillon {

TradeFileReader::TradeFileReader(const std::string& path)
    : path_(path), file_(std::fopen(path.c_str(), "rb"), &std::fclose), buffer_(1 << 20) {
  if (!file_) {
    throw QuillonError(errnum::FileNotFound, "QUILLON2007", "File not found: " + path);
  }
}

bool TradeFileReader::next(std::string_view& line) {
  carry_.clear();
  overlong_ = false;
  bool carried = false;
  for (;;) {
    if (pos_ < length_) {
      const char* start = buffer_.data() + pos_;
      const size_t left = length_ - pos_;
      const auto* lf = static_cast<const char*>(std::memchr(start, '\n', left));
      if (lf) {
        const auto n = static_cast<size_t>(lf - start);
        pos_ += n + 1;
        if (carried) {
          keep(start, n);
          line = overlong_ ? std::string_view() : std::string_view(carry_);
        } else {
          line = n > kMaxLine ? std::string_view() : std::string_view(start, n);
        }
        dropCr(line);
        return true;
      }
      keep(start, left);
      carried = true;
      pos_ = length_;
    }
    if (atEnd_) {
      if (carry_.empty()) return false;
      line = overlong_ ? std::string_view() : std::string_view(carry_);
      dropCr(line);
      return true;
    }
    length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    pos_ = 0;
    if (length_ == 0) {
      if (std::ferror(file_.get())) {
        throw QuillonError(errnum::PathNotFound, "QUILLON2007",
                           "Cannot read " + path_ + " (" + std::strerror(errno) + ")");
      }
      atEnd_ = true;
    }
  }
}

bool TradeFileReader::nextRecord(TradeRecord& record) {
  std::string_view text;
  while (next(text)) {
    TradeLine line = ReadTradeRecord(text);
    if (line.skip != LineSkip::None) continue;
    record = std::move(line.record);
    return true;
  }
  return false;
}

void TradeFileReader::keep(const char* start, size_t n) {
  if (carry_.size() + n > kMaxLine) {
    overlong_ = true;
    n = carry_.size() < kMaxLine ? kMaxLine - carry_.size() : 0;
  }
  carry_.append(start, n);
}

void TradeFileReader::dropCr(std::string_view& line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
}

}  // namespace quillon
