#pragma once

#include <array>
#include <cstdint>

namespace quillon {

// Every charge rate, kind by kind within class, in the order the rates are loaded and stored.
// clang-format off
#define QUILLON_FOR_EACH_RATE(R)                                                              \
  R(TC_F) R(SD_F) R(IPF_F) R(TOC_F) R(STT_F) R(BROK_F) R(ST_F) R(CARRYFW_F)                   \
  R(TC_O_SP) R(SD_O_SP) R(IPF_O_SP) R(TOC_O_SP) R(STT_O_SP) R(BROK_O_SP) R(ST_O_SP)           \
  R(CARRYFW_O_SP)                                                                             \
  R(TC_O_P) R(SD_O_P) R(IPF_O_P) R(TOC_O_P) R(STT_O_P) R(BROK_O_P) R(ST_O_P) R(CARRYFW_O_P)   \
  R(TC_E_SQUP) R(SD_E_SQUP) R(IPF_E_SQUP) R(TOC_E_SQUP) R(STT_E_SQUP) R(BROK_E_SQUP)          \
  R(ST_E_SQUP) R(CARRYFW_E_SQUP)                                                              \
  R(TC_E_CARRYFW) R(SD_E_CARRYFW) R(IPF_E_CARRYFW) R(TOC_E_CARRYFW) R(STT_E_CARRYFW)          \
  R(BROK_E_CARRYFW) R(ST_E_CARRYFW) R(CARRYFW_E_CARRYFW)
// clang-format on

// The five classes of charge rates: what a trade pays is its class's rates applied to its base.
enum class ChargeClass {
  Future,               // futures, on the price
  OptionStrikePremium,  // options, on the strike plus the premium
  OptionPremium,        // options, on the premium
  EquitySquareUp,       // equity bought and sold on the day
  EquityCarryForward,   // equity carried to a later day
};

// The eight rates of one class: transaction charges, stamp duty, investor protection, turnover
// charges, the securities transaction tax, brokerage, the service tax (a fraction of the
// brokerage) and the carry-forward brokerage.
struct ClassRates {
  double TC = 0, SD = 0, IPF = 0, TOC = 0, STT = 0, BROK = 0, ST = 0, CARRYFW = 0;

  // The rate a trade of the class pays per unit of its base: brokerage, stamp duty, transaction
  // charges, investor protection, turnover charges and the service tax on the brokerage, added in
  // this order; the transaction tax last, on request.
  double tradeRate(bool withSTT) const {
    double r = BROK + SD + TC + IPF + TOC + BROK * ST;
    if (withSTT) r = r + STT;
    return r;
  }
};

// The loaded charge rates: each is the entered rate divided by BASE (service tax by 100).
struct ChargeRates {
#define QUILLON_RATE_MEMBER(name) double varChg##name = 0;
  QUILLON_FOR_EACH_RATE(QUILLON_RATE_MEMBER)
#undef QUILLON_RATE_MEMBER
  int32_t varChgBASE = 100;

  struct Column {
    const char* name;  // the CHARGES column, "TC_F"
    double ChargeRates::*member;
  };
  // The 40 rate columns in load order (class by class, kind by kind).
  static const std::array<Column, 40>& columns();

  // The rates of one class.
  ClassRates of(ChargeClass c) const;
};

}  // namespace quillon
