// Any line of a trade file splits and classifies without a crash, and a record it accepts has a
// trade date.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "traderecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto parsed = quillon::ReadTradeRecord(line);
  if (parsed.skip == quillon::LineSkip::None &&
      parsed.record.defect == quillon::RecordDefect::None) {
    const auto& r = parsed.record;
    if (!quillon::TradeDateOf(r.Timed)) std::abort();
  }
  (void)quillon::TradeDateOf(line);
  return 0;
}
