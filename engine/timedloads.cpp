/*
 * Hashes the start of a file piece by piece and keeps the per-file records from which a timed load
 * resumes.
 */
#include "timedloads.h"

#include <cstring>

namespace quillon {

void PrefixHash::mix(uint64_t word) {
  h_ = (h_ ^ word) * 0x9E3779B97F4A7C15ull;
  h_ ^= h_ >> 29;
}

void PrefixHash::add(std::string_view bytes) {
  length_ += bytes.size();
  size_t i = 0;
  // Finish a word begun by the previous piece, byte by byte.
  while (held_ != 0 && i < bytes.size()) {
    word_ |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i++])) << (8 * held_);
    if (++held_ == 8) {
      mix(word_);
      word_ = 0;
      held_ = 0;
    }
  }
  // A word copied whole equals one built byte by byte on a little-endian machine, so the cuts
  // between pieces leave no trace in the hash.
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    mix(w);
  }
  for (; i < bytes.size(); ++i) {
    word_ |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * held_);
    ++held_;
  }
}

// A new path arriving when eight are held empties the map, so a reference or pointer obtained
// earlier must not be kept across this call.
TimedLoads::File& TimedLoads::file(const std::string& path) {
  // Today's files: yesterday's are of no more use.
  if (files_.size() >= 8 && files_.find(path) == files_.end()) files_.clear();
  return files_[path];
}

TimedLoads::File* TimedLoads::find(const std::string& path) {
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

void TimedLoads::forgetLines() {
  for (auto& [path, f] : files_) {
    f.resumeAt = 0;
    f.prefix = PrefixHash();
    f.lines.clear();
    f.stamp.reset();
  }
}

}  // namespace quillon
