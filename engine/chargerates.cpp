/*
 * Gives the flat rate members of a ChargeRates two further forms: a table that pairs column names
 * with member pointers, for loops over all rates, and a ClassRates holding one class's share.
 */
#include "chargerates.h"

namespace quillon {

const std::array<ChargeRates::Column, 40>& ChargeRates::columns() {
// One list entry yields both the text and the member, so TC_F becomes "TC_F" with varChgTC_F and
// the two cannot drift apart.
#define QUILLON_RATE_COLUMN(name) Column{#name, &ChargeRates::varChg##name},
  static const std::array<Column, 40> table = {QUILLON_FOR_EACH_RATE(QUILLON_RATE_COLUMN)};
#undef QUILLON_RATE_COLUMN
  return table;
}

ClassRates ChargeRates::of(ChargeClass c) const {
// The initialisation is by position, so this order must stay that of the fields of ClassRates.
#define QUILLON_CLASS_RATES(suffix)                                                        \
  ClassRates {                                                                             \
    varChgTC_##suffix, varChgSD_##suffix, varChgIPF_##suffix, varChgTOC_##suffix,          \
        varChgSTT_##suffix, varChgBROK_##suffix, varChgST_##suffix, varChgCARRYFW_##suffix \
  }
  switch (c) {
    case ChargeClass::Future:
      return QUILLON_CLASS_RATES(F);
    case ChargeClass::OptionStrikePremium:
      return QUILLON_CLASS_RATES(O_SP);
    case ChargeClass::OptionPremium:
      return QUILLON_CLASS_RATES(O_P);
    case ChargeClass::EquitySquareUp:
      return QUILLON_CLASS_RATES(E_SQUP);
    case ChargeClass::EquityCarryForward:
      return QUILLON_CLASS_RATES(E_CARRYFW);
  }
#undef QUILLON_CLASS_RATES
  // Reached only by a value outside the enumerators, which gets all-zero rates.
  return {};
}

}  // namespace quillon
