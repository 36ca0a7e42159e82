#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ports.h"

namespace quillon {

// The program-wide table of open sheet windows: slots from 1 up (slot 0 is never used), a free
// flag per slot, the lowest-free-slot allocator and the lookup by caption.
class SheetRegistry {
 public:
  struct SlotState {
    bool Free = true;
  };

  SheetRegistry();

  // Lowest free slot from 1 up, now taken; when none is free both arrays grow by one.
  int16_t AllocateSheetWindowSlot();
  // Lowest open slot whose window's caption is exactly `name`; -1 when there is none or when no
  // window is open.
  int32_t FindSheetWindow(const std::string& name) const;

  // The opener puts the window into the slot it was given.
  void setWindow(int slot, SheetWindow* window);
  // A closing window gives its slot back.
  void markFree(int slot);
  SheetWindow* window(int slot) const;
  bool isFree(int slot) const;
  int lastSlot() const { return static_cast<int>(SheetWindows.size()) - 1; }

  // Calls f(slot, window) for each taken slot from 1 up, when at least one window is open.
  template <typename F>
  void forEachOpen(F&& f) const {
    if (OpenSheetCount < 1) return;
    for (int slot = 1; slot <= lastSlot(); ++slot) {
      if (!SheetWindowState[static_cast<size_t>(slot)].Free &&
          SheetWindows[static_cast<size_t>(slot)] != nullptr) {
        f(slot, *SheetWindows[static_cast<size_t>(slot)]);
      }
    }
  }

  std::vector<SheetWindow*> SheetWindows;
  std::vector<SlotState> SheetWindowState;
  // Number of open sheet windows; each window's load adds one and its unload takes one away.
  int OpenSheetCount = 0;
};

}  // namespace quillon
