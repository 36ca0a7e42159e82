/*
 * Checks a workbook, a zip file behind an open descriptor, and returns the first fault found as
 * text, or an empty string. WorkbookFault finds the end record from the back of the file, reads
 * the central directory into Entry values and hands each to checkPart, which unpacks it piece by
 * piece and compares size and CRC. The worksheet's unpacked bytes also pass through a SheetWatch,
 * which can be asked about its end and last row only after checkPart is through. Reading by pread
 * leaves the descriptor's position alone.
 */
#include "workbookcheck.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillon {

namespace {

constexpr const char* kSheet = "xl/worksheets/sheet1.xml";
constexpr const char* kSheetEnd = "</worksheet>";
constexpr std::size_t kChunk = 64 * 1024;
// The end-of-central-directory record and the longest comment after it.
constexpr std::size_t kEndRecord = 22;
// The comment's length is a 16-bit field, so the end record starts within the last 22 + 65,535
// bytes.
constexpr std::size_t kMaxComment = 0xFFFF;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
// overflow.
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads exactly `size` bytes at `offset`; false at the file's end or on a failure.
bool readAt(int fd, uint64_t offset, unsigned char* into, std::size_t size) {
  // pread may return less than asked or be interrupted by a signal, so it is repeated for the
  // rest. A return of 0 is the file's end.
  while (size > 0) {
    const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// One part as the central directory describes it; sizes and CRC are taken from there, not from the
// local header.
struct Entry {
  std::string name;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t packed = 0;
  uint64_t size = 0;
  uint64_t local = 0;
};

// What is looked for in the worksheet as it is inflated: its last bytes and the last row's tag,
// which may lie across two pieces.
class SheetWatch {
 public:
  // The closing quote belongs to the text searched for, so row 12 is not found in row 120. With
  // lastRow 0 or less no row is asked for and found_ starts true.
  explicit SheetWatch(int lastRow)
      : row_(lastRow > 0 ? "<row r=\"" + std::to_string(lastRow) + "\"" : std::string()),
        found_(row_.empty()) {}
  void feed(const unsigned char* data, std::size_t size) {
    carry_.append(reinterpret_cast<const char*>(data), size);
    if (!found_ && carry_.find(row_) != std::string::npos) found_ = true;
    // Trimmed only after the search. What stays is enough to complete a row tag split between
    // pieces, and at least 76 bytes: the 12 of the closing tag and 64 of white space after it.
    // With more white space than that, ended() is false.
    const std::size_t keep = std::max(row_.size(), std::strlen(kSheetEnd) + 64);
    if (carry_.size() > keep) carry_.erase(0, carry_.size() - keep);
  }
  bool rowFound() const { return found_; }
  bool ended() const {
    std::size_t end = carry_.size();
    while (end > 0 && (carry_[end - 1] == '\n' || carry_[end - 1] == '\r' ||
                       carry_[end - 1] == ' ' || carry_[end - 1] == '\t')) {
      --end;
    }
    const std::size_t n = std::strlen(kSheetEnd);
    return end >= n && carry_.compare(end - n, n, kSheetEnd) == 0;
  }

 private:
  // Declared before found_, whose starting value is computed from it.
  std::string row_;
  std::string carry_;
  bool found_;
};

// Inflates (or copies) one part, checking its CRC and sizes; empty when sound.
std::string checkPart(int fd, uint64_t fileSize, const Entry& e, SheetWatch* watch) {
  unsigned char header[30];
  if (e.local + sizeof header > fileSize || !readAt(fd, e.local, header, sizeof header) ||
      le32(header) != 0x04034b50) {
    return "the part " + e.name + " has no local header";
  }
  // The name and extra lengths are the local header's own, as its extra field may differ from the
  // directory's. A header at 0 with a 24-byte name and no extra field puts the data at 54.
  const uint64_t start = e.local + sizeof header + le16(header + 26) + le16(header + 28);
  if (start > fileSize || e.packed > fileSize - start) return "the part " + e.name + " is cut";
  if (e.method != 0 && e.method != 8) return "the part " + e.name + " has an unknown compression";

  z_stream z{};
  // Negative window bits select raw deflate data without a zlib header, the form zip files hold.
  if (e.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK) return "zlib cannot start";
  std::vector<unsigned char> in(kChunk);
  std::vector<unsigned char> out(kChunk);
  uLong crc = crc32(0L, Z_NULL, 0);
  uint64_t produced = 0;
  uint64_t offset = start;
  uint64_t left = e.packed;
  // A stored part has no end mark of its own, so it counts as ended from the start.
  bool streamEnded = e.method == 0;
  // Faults in the loop are noted here rather than returned at once, so that inflateEnd still runs.
  std::string fault;
  auto emit = [&](const unsigned char* data, std::size_t n) {
    crc = crc32(crc, data, static_cast<uInt>(n));
    produced += n;
    if (watch) watch->feed(data, n);
  };
  while (fault.empty() && left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(left, kChunk));
    if (!readAt(fd, offset, in.data(), n)) {
      fault = "the part " + e.name + " cannot be read";
      break;
    }
    offset += n;
    left -= n;
    if (e.method == 0) {
      emit(in.data(), n);
      continue;
    }
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    // Until the piece is used up and nothing more is waiting to come out of it.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int r = inflate(&z, Z_NO_FLUSH);
      // Not a fault: when the last output exactly filled the buffer, one more call finds nothing
      // left to do.
      if (r == Z_BUF_ERROR && z.avail_in == 0) break;  // it needs the next piece
      if (r != Z_OK && r != Z_STREAM_END) {
        fault = "the part " + e.name + " does not inflate";
        break;
      }
      emit(out.data(), out.size() - z.avail_out);
      if (r == Z_STREAM_END) streamEnded = true;
    } while (!streamEnded && (z.avail_in > 0 || z.avail_out == 0));
    // The deflate stream has to end exactly where the packed size says.
    if (streamEnded && (z.avail_in > 0 || left > 0) && fault.empty()) {
      fault = "the part " + e.name + " has bytes after its end";
    }
  }
  if (e.method == 8) inflateEnd(&z);
  if (!fault.empty()) return fault;
  if (!streamEnded) return "the part " + e.name + " is cut";
  if (produced != e.size) return "the part " + e.name + " is not of its size";
  if (crc != e.crc) return "the part " + e.name + " fails its CRC";
  return {};
}

}  // namespace

std::string WorkbookFault(int fd, int lastRow) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::string("it cannot be read : ") + std::strerror(errno);
  const auto fileSize = static_cast<uint64_t>(st.st_size);
  if (fileSize < kEndRecord) return "it is not a zip file";

  // The end of the central directory, searched for from the end.
  const std::size_t tail =
      static_cast<std::size_t>(std::min<uint64_t>(fileSize, kEndRecord + kMaxComment));
  std::vector<unsigned char> end(tail);
  if (!readAt(fd, fileSize - tail, end.data(), tail)) return "it cannot be read";
  // Starts one past the last possible place because the loop steps down before it tests; place 0
  // is tested too.
  std::size_t at = tail - kEndRecord + 1;
  bool found = false;
  while (at-- > 0) {
    // The signature may also occur by chance in other bytes, so the comment length must lead
    // exactly to the file's end.
    if (le32(&end[at]) == 0x06054b50 && at + kEndRecord + le16(&end[at + 20]) == tail) {
      found = true;
      break;
    }
  }
  if (!found) return "it has no central directory";
  const unsigned char* eocd = &end[at];
  const uint16_t entries = le16(eocd + 10);
  const uint64_t directorySize = le32(eocd + 12);
  const uint64_t directoryStart = le32(eocd + 16);
  // The directory must end no later than the end record begins, at fileSize - tail + at. This also
  // keeps the allocation below within the file's size.
  if (le16(eocd + 8) != entries || directoryStart + directorySize > fileSize - tail + at) {
    return "its central directory is out of place";
  }
  std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
  if (!readAt(fd, directoryStart, directory.data(), directory.size())) {
    return "its central directory cannot be read";
  }

  std::vector<Entry> parts;
  std::size_t pos = 0;
  for (uint16_t i = 0; i < entries; ++i) {
    if (pos + 46 > directory.size() || le32(&directory[pos]) != 0x02014b50) {
      return "its central directory is damaged";
    }
    const unsigned char* h = &directory[pos];
    Entry e;
    e.method = le16(h + 10);
    e.crc = le32(h + 16);
    e.packed = le32(h + 20);
    e.size = le32(h + 24);
    const std::size_t nameLength = le16(h + 28);
    const std::size_t extra = le16(h + 30) + static_cast<std::size_t>(le16(h + 32));
    e.local = le32(h + 42);
    // Must come before the name is copied, since these lengths are the file's own claims.
    if (pos + 46 + nameLength + extra > directory.size()) return "its central directory is damaged";
    e.name.assign(reinterpret_cast<const char*>(h + 46), nameLength);
    pos += 46 + nameLength + extra;
    parts.push_back(std::move(e));
  }

  bool sheetSeen = false;
  for (const Entry& e : parts) {
    const bool sheet = e.name == kSheet;
    SheetWatch watch(lastRow);
    if (std::string fault = checkPart(fd, fileSize, e, sheet ? &watch : nullptr); !fault.empty()) {
      return fault;
    }
    if (!sheet) continue;
    sheetSeen = true;
    // Asked before the row, so that a sheet cut short is reported as cut and not as lacking its
    // last row.
    if (!watch.ended()) return std::string("the worksheet is cut (no ") + kSheetEnd + ")";
    if (!watch.rowFound()) return "the worksheet lacks its last row " + std::to_string(lastRow);
  }
  if (!sheetSeen) return std::string("it has no ") + kSheet;
  return {};
}

}  // namespace quillon
