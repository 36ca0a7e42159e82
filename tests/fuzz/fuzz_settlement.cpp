// Any settlement-price file answers a lookup without a crash: the input's first line gives the
// key's five fields, the rest is the file. A price found lies on a line that holds the key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "squareoff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t eol = input.find('\n');
  const std::string_view head = input.substr(0, eol);
  const std::string_view file =
      eol == std::string_view::npos ? std::string_view() : input.substr(eol + 1);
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
  const auto price = quillon::FindSettlementPrice(file, key);
  if (price && file.find(key.Instrument + "," + key.Symbol) == std::string_view::npos) {
    std::abort();
  }
  return 0;
}
