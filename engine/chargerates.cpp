#include "chargerates.h"

namespace quillon {

const std::array<ChargeRates::Column, 40>& ChargeRates::columns() {
#define QUILLON_RATE_COLUMN(name) Column{#name, &ChargeRates::varChg##name},
  static const std::array<Column, 40> table = {QUILLON_FOR_EACH_RATE(QUILLON_RATE_COLUMN)};
#undef QUILLON_RATE_COLUMN
  return table;
}

}  // namespace quillon
