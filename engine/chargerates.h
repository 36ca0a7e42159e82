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
};

}  // namespace quillon
