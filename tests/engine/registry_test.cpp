#include <gtest/gtest.h>

#include "fakeports.h"
#include "sheetregistry.h"

namespace quillon {
namespace {

using test::FakeSheetWindow;

// Opens a window in the next slot as the opener does: slot, window, count.
int open(SheetRegistry& r, FakeSheetWindow& w) {
  const int slot = r.AllocateSheetWindowSlot();
  r.setWindow(slot, &w);
  ++r.OpenSheetCount;
  return slot;
}

void close(SheetRegistry& r, int slot) {
  r.markFree(slot);
  --r.OpenSheetCount;
}

TEST(SheetRegistry, StartsWithOneFreeSlotAndReusesTheLowestFreeSlot) {
  SheetRegistry r;
  EXPECT_EQ(r.lastSlot(), 1);
  EXPECT_TRUE(r.isFree(1));
  FakeSheetWindow a("NIFTYJAN"), b("NIFTYFEB"), c("INFYJAN"), d("X"), e("Y"), f("Z");
  EXPECT_EQ(open(r, a), 1);
  EXPECT_EQ(open(r, b), 2);
  EXPECT_EQ(open(r, c), 3);
  close(r, 1);
  close(r, 3);
  EXPECT_EQ(open(r, d), 1);
  EXPECT_EQ(open(r, e), 3);
  EXPECT_EQ(open(r, f), 4);
  EXPECT_EQ(r.lastSlot(), 4);
  EXPECT_EQ(r.SheetWindows.size(), r.SheetWindowState.size());
}

TEST(SheetRegistry, FindIsExactAndSkipsClosedWindows) {
  SheetRegistry r;
  FakeSheetWindow a("NIFTYJAN"), b("NIFTYFEB"), twin("NIFTYFEB");
  EXPECT_EQ(r.FindSheetWindow("NIFTYJAN"), -1);
  open(r, a);
  open(r, b);
  open(r, twin);
  EXPECT_EQ(r.FindSheetWindow("NIFTYJAN"), 1);
  EXPECT_EQ(r.FindSheetWindow("niftyjan"), -1);
  EXPECT_EQ(r.FindSheetWindow("NIFTYJAN "), -1);
  EXPECT_EQ(r.FindSheetWindow("NIFTYFEB"), 2);  // the lower of two equal captions
  close(r, 1);
  EXPECT_EQ(r.FindSheetWindow("NIFTYJAN"), -1);
  // With the count at 0 nothing is found, even though slots are taken.
  r.OpenSheetCount = 0;
  EXPECT_EQ(r.FindSheetWindow("NIFTYFEB"), -1);
  int visited = 0;
  r.forEachOpen([&](int, SheetWindow&) { ++visited; });
  EXPECT_EQ(visited, 0);
  r.OpenSheetCount = 2;
  r.forEachOpen([&](int slot, SheetWindow&) { visited += slot; });
  EXPECT_EQ(visited, 2 + 3);
}

}  // namespace
}  // namespace quillon
