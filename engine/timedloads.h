#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"

namespace quillon {

// A running hash of the bytes of a file's start, fed in pieces of any size: the same bytes give
// the same value however they were cut.
class PrefixHash {
 public:
  void add(std::string_view bytes);
  bool operator==(const PrefixHash& other) const = default;

 private:
  void mix(uint64_t word);

  uint64_t h_ = 0x243F6A8885A308D3ull;
  uint64_t word_ = 0;
  unsigned held_ = 0;  // bytes of word_ not mixed in yet
  uint64_t length_ = 0;
};

// What the timed load keeps of each trade file between two ticks. A tick reads again only what
// was appended, and passes over the records whose outcome cannot have changed: that is known as
// long as the file still starts with the bytes read before and the database has not changed since
// the last tick ended (its change stamp, which every write of every table moves, whoever makes
// it). When either differs, the tick reads the whole file as the first one did.
class TimedLoads {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // How long a last line without a line end must stay as it is before the timed load books it:
  // a terminal may pause in the middle of a line for many ticks.
  static constexpr std::chrono::seconds kCutLineSettles{30};

  // What a record line came to, and what a whole re-read of it would do again.
  enum class LineState : uint8_t {
    Settled,     // nothing more than marking its sheet as last matched
    Unreadable,  // counted as skipped (and its sheet, if any, as last matched)
    Retry,       // a message or a posting: read and tried again at every tick
  };
  struct Line {
    uint64_t offset = 0;
    uint64_t length = 0;
    int32_t sheet = -1;  // index into the load's sheet table; -1 for none
    LineState state = LineState::Settled;
  };
  // A last line without a line end, as a timed read first found it.
  struct CutLine {
    uint64_t offset = 0;
    std::string text;
    std::chrono::steady_clock::time_point since{};
  };
  // A last line without a line end that was booked, and the file it was booked from. Found
  // later at its place in the same file (the same device and inode, the bytes before it as they
  // were) longer than its text and beginning with it, the line is that record completed: it is
  // not booked again, and said once. Any other line there is a record like any other.
  struct BookedCut {
    std::string text;
    std::string tradeNo;  // the trade identifier as written in it
    std::string sheet;
    dev_t device = 0;
    ino_t inode = 0;
    PrefixHash before;  // the bytes of the file before the line
    bool said = false;
  };
  struct File {
    // The file at the previous timed read, for the hold-back of a growing last line.
    bool seen = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<CutLine> cut;
    // By where the line starts. Forgotten once the file is another, is shorter than the line's
    // end, or its start changed.
    std::map<uint64_t, BookedCut> bookedCuts;
    // The complete lines read so far: they end at `resumeAt`, whose bytes hash to `prefix`.
    uint64_t resumeAt = 0;
    PrefixHash prefix;
    std::vector<Line> lines;
    // The database as the lines' states were decided; none when they must be decided again.
    std::optional<ChangeStamp> stamp;
    // The count of skipped records last written to the log.
    int loggedSkipped = 0;
  };

  File& file(const std::string& path);
  // The file's record when there is one, without making one.
  File* find(const std::string& path);
  // True the first time `key` is asked for: for a message said once.
  bool firstTime(const std::string& key) { return said_.insert(key).second; }
  // Forgets every line read, keeping what the hold-back needs: the next tick reads each file
  // whole.
  void forgetLines();
  // The time the hold-back of a last line without a line end counts in (steady: a change of the
  // system's clock neither books nor holds such a line).
  std::chrono::steady_clock::time_point now() const { return clock_(); }
  void setClock(Clock clock) { clock_ = std::move(clock); }

 private:
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  std::map<std::string, File> files_;
  std::set<std::string> said_;
};

}  // namespace quillon
