// The price feed's stream handling: arbitrary bytes cut into arbitrary arrivals never crash it,
// the kept tail stays bounded, and every line it hands out parses or is refused cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pricefeedbuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quillon::PriceFeedBuffer buffer;
  size_t pos = 0;
  while (pos < size) {
    // The first byte of each chunk says how long the arrival is.
    const size_t len = 1 + (data[pos] % 97);
    const size_t take = len < size - pos ? len : size - pos;
    const auto arrival =
        buffer.append(std::string_view(reinterpret_cast<const char*>(data) + pos, take));
    if (buffer.pending() > quillon::PriceFeedBuffer::kMaxLine) std::abort();
    for (const auto& line : arrival.lines) {
      if (line.size() > quillon::PriceFeedBuffer::kMaxLine) std::abort();
      if (auto p = quillon::ParsePriceLine(line)) (void)quillon::MatchPriceLine(line, p->key);
    }
    pos += take;
  }
  (void)quillon::InstrumentKey(
      std::string_view(reinterpret_cast<const char*>(data), size / 2),
      std::string_view(reinterpret_cast<const char*>(data) + size / 2, size - size / 2));
  return 0;
}
