#pragma once

#include <string>
#include <vector>

#include "ports.h"

namespace quillon {

// An application port for work inside a unit of work: message boxes that only inform (an OK
// button) are held, to be shown once the unit has ended; everything else goes to the real port.
class HeldMessages : public AppPort {
 public:
  explicit HeldMessages(AppPort& port) : port_(port) {}

  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon,
                   const std::string& title) override;
  void setStatusText(int panel, const std::string& text) override {
    port_.setStatusText(panel, text);
  }
  std::string statusText(int panel) const override { return port_.statusText(panel); }
  void setBusyPointer(bool busy) override { port_.setBusyPointer(busy); }
  // Runs no events: nothing may run inside the unit.
  void DoEvents() override {}

  const std::vector<std::string>& held() const { return held_; }

 private:
  AppPort& port_;
  std::vector<std::string> held_;
};

}  // namespace quillon
