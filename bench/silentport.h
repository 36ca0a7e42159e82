#pragma once

#include <string>

#include "ports.h"

namespace quillon::bench {

// The application port of a benchmark: message boxes answer OK, everything else does nothing.
class SilentPort : public AppPort {
 public:
  MsgAnswer MsgBox(const std::string&, MsgButtons, MsgIcon, const std::string&) override {
    return MsgAnswer::OK;
  }
  void setStatusText(int, const std::string&) override {}
  void setBusyPointer(bool) override {}
  void DoEvents() override {}
};

}  // namespace quillon::bench
