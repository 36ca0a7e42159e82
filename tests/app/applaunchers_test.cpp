// The window table and the launchers over it: one window per id, built on first use and brought
// forward after, and nothing for an id no layer registered.
#include "applaunchers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <memory>

#include "frmmanual.h"
#include "frmnew.h"
#include "testdb.h"
#include "windowtable.h"

namespace quillon {
namespace {

// The main window as the launchers see it: only the owner of the windows they build.
class OwnerOnlyMainWindow : public MainWindowPort {
 public:
  void QuitApplication() override {}
  void RefreshSheetList() override {}
  std::string selectedSheet() const override { return {}; }
  void OpenSheetWindow() override {}
  QMdiArea* mdiArea() override { return nullptr; }
  // The launchers get their parent widget here, so the ownership check compares a window's parent
  // with this address.
  QWidget* mainWidget() override { return &owner; }
  SheetWindow* activeSheetWindow() override { return nullptr; }

  // Held by value, so Qt deletes any window still parented to it when the fixture goes.
  QWidget owner;
};

TEST(WindowTable, BuildsOnlyWhatWasRegistered) {
  WindowTable table;
  int built = 0;
  // The builder counts its runs and returns null, so the count alone tells whether a lookup ran
  // it.
  table.add(WindowId::About, [&](ShellContext&, QWidget*) -> QWidget* {
    ++built;
    return nullptr;
  });
  EXPECT_EQ(table.find(WindowId::Settings), nullptr);
  // The entry is non-null although its builder would return null: find yields the registration,
  // not a window.
  ASSERT_NE(table.find(WindowId::About), nullptr);
  EXPECT_EQ(built, 0);  // finding builds nothing
}

class Launchers : public ::testing::Test {
 protected:
  test::TestInstallation inst;
  NoWindowLaunchers none;
  OwnerOnlyMainWindow main;
  // Built from the three members above, so it must stay declared after them.
  ShellContext ctx{inst.state, none, main};
  std::unique_ptr<AppWindowLaunchers> launchers = std::make_unique<AppWindowLaunchers>();
};

TEST_F(Launchers, OpenNothingBeforeTheyAreAttached) {
  EXPECT_FALSE(launchers->show(WindowId::New));
  EXPECT_EQ(launchers->openWindow(WindowId::New), nullptr);
}

TEST_F(Launchers, BuildEachWindowOnceOwnedByTheMainWindowAndAgainAfterItWent) {
  launchers->attach(ctx);
  ASSERT_TRUE(launchers->show(WindowId::New));
  QWidget* first = launchers->openWindow(WindowId::New);
  ASSERT_NE(qobject_cast<frmNew*>(first), nullptr);
  EXPECT_EQ(first->parentWidget(), &main.owner);
  // A child widget is embedded in its parent unless it has a window flag, so having a parent and
  // being top-level are checked separately.
  EXPECT_TRUE(first->isWindow());
  EXPECT_TRUE(first->isVisible());

  // A hidden window still counts as open: show must reveal the same object.
  first->hide();
  ASSERT_TRUE(launchers->show(WindowId::New));
  EXPECT_EQ(launchers->openWindow(WindowId::New), first);  // brought forward, not built again
  EXPECT_TRUE(first->isVisible());

  // Deleted behind the launchers' back, so they must notice by themselves. The pointer dangles
  // from here, and a new window could reuse its address, hence the final check is only for
  // non-null.
  delete first;
  EXPECT_EQ(launchers->openWindow(WindowId::New), nullptr);
  ASSERT_TRUE(launchers->show(WindowId::New));
  EXPECT_NE(launchers->openWindow(WindowId::New), nullptr);
}

TEST_F(Launchers, PresetTheManualTradeDialog) {
  launchers->attach(ctx);
  ManualPreset preset;
  preset.instrument = ManualPreset::Instrument::Put;
  preset.strike = "3600.00";
  preset.quantity = "0";
  preset.price = "48.5";
  ASSERT_TRUE(launchers->showManual(preset));
  auto* manual = qobject_cast<frmManual*>(launchers->openWindow(WindowId::Manual));
  ASSERT_NE(manual, nullptr);
  EXPECT_TRUE(manual->findChild<QRadioButton*>("optPut")->isChecked());
  // Compared as text: a strike passed through a number and shown as "3600" would fail.
  EXPECT_EQ(manual->findChild<QLineEdit*>("txtStrike")->text(), "3600.00");
  EXPECT_EQ(manual->findChild<QLineEdit*>("txtPrice")->text(), "48.5");
}

}  // namespace
}  // namespace quillon
