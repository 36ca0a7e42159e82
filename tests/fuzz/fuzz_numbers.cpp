// The box-text number reader and the number texts: any text reads or is refused, and a number
// that reads formats and rounds without a crash; rounding never moves a value by more than half
// a unit of the last place kept.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto v = quillon::readNumber(text);
  if (!v) return 0;
  if (!std::isfinite(*v)) std::abort();
  const std::string shortest = quillon::decimalText(*v);
  if (!quillon::readNumber(shortest)) std::abort();
  for (int d : {0, 2, 4}) {
    (void)quillon::formatFixed(*v, d);
    const double r = quillon::roundEven(*v, d);
    if (std::fabs(*v) < 1e12 &&
        std::fabs(r - *v) > 0.5 * std::pow(10.0, -d) + 1e-12 * std::fmax(1.0, std::fabs(*v))) {
      std::abort();
    }
  }
  try {
    (void)quillon::whole(*v);
  } catch (const std::exception&) {
  }
  return 0;
}
