#pragma once

#include <string>

#include "ports.h"

namespace quillon {

// The application port of the shared state: it passes every call on to its current target, the
// port it was built with. A Loan points it at another port for a scope (the trade track's Delete
// holds its message boxes that way) and puts the earlier target back when the scope ends, so
// that the work in between runs on the one shared state, every member of it, and not on a copy.
class LendablePort : public AppPort {
 public:
  explicit LendablePort(AppPort& target) : target_(&target) {}
  LendablePort(const LendablePort&) = delete;
  LendablePort& operator=(const LendablePort&) = delete;

  // Where the calls go now. A port lent here must pass its own calls on to this one, never to
  // the LendablePort itself, or a call would come back to it for ever.
  AppPort& target() const { return *target_; }

  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::OK,
                   MsgIcon icon = MsgIcon::None, const std::string& title = "") override {
    return target_->MsgBox(text, buttons, icon, title);
  }
  void setStatusText(int panel, const std::string& text) override {
    target_->setStatusText(panel, text);
  }
  std::string statusText(int panel) const override { return target_->statusText(panel); }
  void setBusyPointer(bool busy) override { target_->setBusyPointer(busy); }
  void DoEvents() override { target_->DoEvents(); }

  // The port lent for the scope's lifetime; loans nest.
  class Loan {
   public:
    Loan(LendablePort& port, AppPort& lent) : port_(port), earlier_(port.target_) {
      port_.target_ = &lent;
    }
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;
    ~Loan() { port_.target_ = earlier_; }

   private:
    LendablePort& port_;
    AppPort* earlier_;
  };

 private:
  AppPort* target_;
};

}  // namespace quillon
