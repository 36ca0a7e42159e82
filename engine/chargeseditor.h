#pragma once

#include <map>
#include <string>

#include "appstate.h"
#include "chargerates.h"

namespace quillon {

// The charge-rate editor's boxes: `base` and one text per CHARGES column ("TC_F" ... ), as typed.
// A rate box reads as the rate entered against BASE (service tax in percent of the brokerage).
struct ChargeBoxes {
  std::string base;
  std::map<std::string, std::string> rates;
};

// What the editor shows on opening: the rates in force (the members, not the table), each
// multiplied back by BASE (service tax by 100), in plain decimal text of at most 15 significant
// digits, and BASE as a whole number.
ChargeBoxes ChargeBoxesOf(const ChargeRates& rates);

// The installation's default rates as they are entered, with BASE 100.
ChargeBoxes DefaultChargeBoxes();

// True for the service-tax kind, which is entered in percent whatever BASE is.
bool isServiceTaxColumn(const std::string& column);

// Update: reads every box and BASE first (a box that holds no number, a BASE that is no number,
// does not fit 32 bits or is 0 is a failure), then writes the five classes and BASE into CHARGES
// in one transaction with bound values, and only after the commit puts the new rates into the
// members that posting reads. A failure changes neither and travels to the caller.
void UpdateCharges(AppState& state, const ChargeBoxes& boxes);

}  // namespace quillon
