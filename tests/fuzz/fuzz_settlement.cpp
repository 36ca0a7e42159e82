// Any settlement-price file answers a lookup without a crash, read by the streaming reader from a
// file: the input's first line gives the key's five fields, the rest is the file. A price found is
// no negative number and lies on a line that holds the key; the same key read with another in one
// reading gets the same answer (none from a file that cannot be read, such as UTF-16 text).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "squareoff.h"

namespace {

// The file, in memory, reached by a path as the Square Off reaches the settlement file.
struct MemoryFile {
  MemoryFile()
      : fd(::memfd_create("settlement", MFD_CLOEXEC)), path("/proc/self/fd/" + std::to_string(fd)) {
    if (fd < 0) std::abort();
  }
  void write(std::string_view bytes) {
    if (::ftruncate(fd, 0) != 0) std::abort();
    if (!bytes.empty() &&
        ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
  }
  int fd;
  std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile file;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  const std::string_view head = input.substr(0, eol);
  file.write(eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1));
  quillon::SettlementKey key;
  std::string* fields[] = {&key.Instrument, &key.Symbol, &key.Expiry, &key.Strike, &key.CP};
  size_t start = 0;
  for (std::string* f : fields) {
    const size_t comma = head.find(',', start);
    *f = std::string(head.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  quillon::SettlementPrices alone(file.path);
  const auto price = alone.price(key);
  if (price) {
    const std::string text(input.substr(eol + 1));
    if (!(*price >= 0) || text.find(key.Instrument + "," + key.Symbol) == std::string::npos) {
      std::abort();
    }
  }
  // With another key asked for in the same reading.
  quillon::SettlementKey other = key;
  other.CP += "X";
  quillon::SettlementPrices together(file.path);
  together.read({other, key});
  if (together.price(key) != price) std::abort();
  return 0;
}
