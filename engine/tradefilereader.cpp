/*
 * Splits a file into lines from a buffer that fill() loads by way of readSome(), with next()
 * handing out one line per call and nextRecord() keeping those that parse as trades. A line lying
 * wholly in the buffer is returned as a view into it; one that crosses a refill is gathered in
 * carry_ first. bufferOffset_ plus pos_ is the file position of the next unread byte, and line
 * offsets are derived from it. Reads name their own offset, so readAt() can fetch an earlier line
 * between calls of next() without moving it.
 */
#include "tradefilereader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "quillonerror.h"

namespace quillon {
namespace {

// The first CR or LF in [s, s + n), or nullptr.
const char* lineEnd(const char* s, size_t n) {
  const auto* lf = static_cast<const char*>(std::memchr(s, '\n', n));
  // The CR is searched only before the LF found, so the earlier of the two wins: in "ab\r\ncd" the
  // LF is at 3, the search covers 3 bytes and the CR at 2 is returned.
  const auto* cr =
      static_cast<const char*>(std::memchr(s, '\r', lf ? static_cast<size_t>(lf - s) : n));
  return cr ? cr : lf;
}

std::string reasonOf(int error) { return std::strerror(error); }

}  // namespace

TradeFileReader::TradeFileReader(const std::string& path, uint64_t startAt)
    : path_(path), bufferOffset_(startAt) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    // Saved first because building the message may change errno.
    const int error = errno;
    throw QuillonError(error == ENOENT ? errnum::FileNotFound : errnum::PathNotFound, "QUILLON2007",
                       "Cannot open " + path + " (" + reasonOf(error) + ")");
  }
  // The destructor does not run when a constructor throws, so the descriptor is closed here before
  // the throw.
  if (::fstat(fd_, &info_) != 0 || !S_ISREG(info_.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw QuillonError(errnum::PathNotFound, "QUILLON2007",
                       "Cannot read " + path + " (not a plain file)");
  }
  // A small file needs no large buffer (the timed load opens today's files at every tick).
  capacity_ = static_cast<size_t>(std::clamp<off_t>(info_.st_size + 1, 64 * 1024, kBufferSize));
  buffer_.reset(new char[capacity_]);
  // A start further on cannot be at a byte-order mark, so the marks are not looked for and the
  // first next() fills the buffer.
  if (startAt > 0) return;
  fill();
  const auto* b = reinterpret_cast<const unsigned char*>(buffer_.get());
  // The first line then has offset 3, not 0.
  if (length_ >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) pos_ = 3;
  if (length_ >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    utf16_ = true;
  }
}

TradeFileReader::~TradeFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

size_t TradeFileReader::readSome(uint64_t offset, char* into, size_t n) {
  for (;;) {
    // May return fewer bytes than asked; 0 means the end of the file.
    const ssize_t got = ::pread(fd_, into, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    throw QuillonError(errnum::PathNotFound, "QUILLON2007",
                       "Cannot read " + path_ + " (" + reasonOf(errno) + ")");
  }
}

bool TradeFileReader::fill() {
  // Must come before length_ is overwritten: the next block starts where the old one ended.
  bufferOffset_ += length_;
  pos_ = 0;
  length_ = readSome(bufferOffset_, buffer_.get(), capacity_);
  if (length_ == 0) atEnd_ = true;
  return length_ > 0;
}

bool TradeFileReader::readAt(uint64_t offset, size_t length, std::string& out) {
  out.resize(length);
  size_t done = 0;
  while (done < length) {
    const size_t got = readSome(offset + done, out.data() + done, length - done);
    // On false `out` still has the full length, with only its first `done` bytes read from the
    // file.
    if (got == 0) return false;
    done += got;
  }
  return true;
}

bool TradeFileReader::nextRecord(TradeRecord& record) {
  Line line;
  while (next(line)) {
    if (line.overlong) continue;
    TradeLine read = ReadTradeRecord(line.text);
    if (read.skip != LineSkip::None) continue;
    record = std::move(read.record);
    return true;
  }
  return false;
}

void TradeFileReader::restartAt(uint64_t offset) {
  bufferOffset_ = offset;
  pos_ = 0;
  length_ = 0;
  atEnd_ = false;
  skipLf_ = false;
}

void TradeFileReader::keep(const char* start, size_t n) {
  if (carry_.size() + n > kMaxLine) {
    overlong_ = true;
    // Takes only what still fits, so carry_ never outgrows kMaxLine: with 65,000 bytes held and
    // 1,000 more, 536 are added and the line is marked overlong.
    n = carry_.size() < kMaxLine ? kMaxLine - carry_.size() : 0;
  }
  carry_.append(start, n);
}

bool TradeFileReader::next(Line& line) {
  carry_.clear();
  overlong_ = false;
  bool carried = false;
  bool started = false;
  uint64_t start = 0;
  for (;;) {
    if (pos_ < length_) {
      // The previous line ended at a CR that was the last byte of its buffer; an LF opening this
      // one completes that line end and must not come out as an empty line.
      if (skipLf_) {
        skipLf_ = false;
        if (buffer_[pos_] == '\n') {
          ++pos_;
          continue;
        }
      }
      if (!started) {
        // Taken now because a refill moves bufferOffset_ and resets pos_.
        start = bufferOffset_ + pos_;
        started = true;
      }
      const char* s = buffer_.get() + pos_;
      const size_t left = length_ - pos_;
      if (const char* e = lineEnd(s, left)) {
        const auto n = static_cast<size_t>(e - s);
        pos_ += n + 1;
        if (*e == '\r') {
          if (pos_ < length_) {
            if (buffer_[pos_] == '\n') ++pos_;
          } else {
            // Whether an LF follows is not known until the next fill.
            skipLf_ = true;
          }
        }
        if (carried) {
          keep(s, n);
          line.overlong = overlong_;
          line.text = overlong_ ? std::string_view() : std::string_view(carry_);
        } else {
          line.overlong = n > kMaxLine;
          line.text = line.overlong ? std::string_view() : std::string_view(s, n);
        }
        line.offset = start;
        line.end = bufferOffset_ + pos_;
        line.ended = true;
        return true;
      }
      // No line end in the rest of the buffer: it is copied out before fill() overwrites it, and
      // the search goes on in the next block.
      keep(s, left);
      carried = true;
      pos_ = length_;
    }
    if (atEnd_ || !fill()) {
      // Without a started line there is nothing left, so a file ending in a line end gives no
      // extra empty line.
      if (!started) return false;
      line.overlong = overlong_;
      line.text = overlong_ ? std::string_view() : std::string_view(carry_);
      line.offset = start;
      line.end = bufferOffset_ + length_;
      line.ended = false;
      return true;
    }
  }
}

}  // namespace quillon
