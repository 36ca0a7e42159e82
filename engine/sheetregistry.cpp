/*
 * Hands out numbered slots for sheet windows and finds open windows by caption. An opener takes a
 * slot from AllocateSheetWindowSlot and fills it with setWindow; markFree makes it available
 * again. The window pointers and the free flags share one index, so both arrays must grow
 * together.
 */
#include "sheetregistry.h"

#include <limits>

#include "quillonerror.h"

namespace quillon {

// Slot 0 counts as taken and slot 1 starts free, so lastSlot() is 1 from the start.
SheetRegistry::SheetRegistry() : SheetWindows(2, nullptr), SheetWindowState(2) {
  SheetWindowState[0].Free = false;
}

int16_t SheetRegistry::AllocateSheetWindowSlot() {
  for (int slot = 1; slot <= lastSlot(); ++slot) {
    if (SheetWindowState[static_cast<size_t>(slot)].Free) {
      SheetWindowState[static_cast<size_t>(slot)].Free = false;
      return static_cast<int16_t>(slot);
    }
  }
  // The slot number is returned as int16_t: with lastSlot() at 32767, one more slot would be
  // 32768.
  if (lastSlot() >= std::numeric_limits<int16_t>::max()) {
    throw QuillonError(errnum::Overflow, "QUILLON2007", "Overflow");
  }
  SheetWindows.push_back(nullptr);
  SheetWindowState.push_back(SlotState{false});
  return static_cast<int16_t>(lastSlot());
}

int32_t SheetRegistry::FindSheetWindow(const std::string& name) const {
  if (OpenSheetCount < 1) return -1;
  for (int slot = 1; slot <= lastSlot(); ++slot) {
    const auto* w = SheetWindows[static_cast<size_t>(slot)];
    if (!SheetWindowState[static_cast<size_t>(slot)].Free && w != nullptr && w->caption() == name) {
      return slot;
    }
  }
  return -1;
}

void SheetRegistry::setWindow(int slot, SheetWindow* window) {
  if (slot >= 1 && slot <= lastSlot()) SheetWindows[static_cast<size_t>(slot)] = window;
}

void SheetRegistry::markFree(int slot) {
  if (slot >= 1 && slot <= lastSlot()) SheetWindowState[static_cast<size_t>(slot)].Free = true;
}

SheetWindow* SheetRegistry::window(int slot) const {
  if (slot < 1 || slot > lastSlot()) return nullptr;
  return SheetWindows[static_cast<size_t>(slot)];
}

bool SheetRegistry::isFree(int slot) const {
  if (slot < 1 || slot > lastSlot()) return true;
  return SheetWindowState[static_cast<size_t>(slot)].Free;
}

}  // namespace quillon
