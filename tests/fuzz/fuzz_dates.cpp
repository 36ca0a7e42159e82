// The date readers: any text is a date or is refused; a date that reads writes back to a text
// that reads as the same date.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dates.h"
#include "traderecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto d = quillon::parseDate(text)) {
    const auto again = quillon::parseDate(quillon::formatDate(*d));
    if (!again || *again != *d) std::abort();
    if (quillon::DateSortKey(quillon::formatDate(*d)) != quillon::sortKey(*d)) std::abort();
  }
  try {
    const std::string expiry = quillon::ExpiryTextToDate(std::string(text));
    if (!expiry.empty()) (void)quillon::parseDate(expiry);
  } catch (const std::exception&) {
  }
  return 0;
}
