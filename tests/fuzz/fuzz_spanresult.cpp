// Any text read as a SPAN result file parses without a crash, every block it accepts has a
// margin, and the entity decoding of its symbols never grows a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "spanfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto result = quillon::ParseSpanOutput(text);
  for (const auto& block : result.blocks) {
    if (block.symbol.size() > size) std::abort();
    (void)block.margin();
  }
  if (quillon::xmlDecoded(text).size() > size) std::abort();
  return 0;
}
