// Several mice attached: the window names the loaded one and loads another on request; a slider
// change still waiting for its timer goes to the mouse it was made on.
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include "ControllerRig.h"
#include "device/MemoryMap.h"
#include "ui/DeviceSwitcher.h"

namespace qkal::app {
namespace {

using testing::ControllerRig;

ui::DeviceSwitcher* switcherOf(ui::MainWindow& window) { return window.findChild<ui::DeviceSwitcher*>(); }

// Picks menu entry `index` as the user's click on it would.
void pick(ui::DeviceSwitcher& s, int index) {
  QMenu* menu = s.buildMenu();
  const auto actions = menu->actions();
  ASSERT_LT(index, actions.size());
  actions[index]->trigger();
  menu->deleteLater();
}

TEST(SeveralMice, TheWindowNamesTheLoadedMouseAndLoadsAnotherOnRequest) {
  ControllerRig rig("short9;long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));  // the first listed, as before
  ui::DeviceSwitcher* s = switcherOf(rig.window());
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->isHidden());
  EXPECT_TRUE(s->text().startsWith(QStringLiteral("Mouse 1 of 2: Q-KAL10"))) << s->text().toStdString();

  pick(*s, 1);
  ASSERT_TRUE(rig.loadedPath(rig.mouse(1).path()));
  EXPECT_EQ(rig.model().generation(), device::Generation::Long64);
  EXPECT_EQ(rig.mouse(1).live().selection, 13);
  EXPECT_EQ(rig.mouse(0).live().selection, 0);
  EXPECT_TRUE(s->text().startsWith(QStringLiteral("Mouse 2 of 2: Q-KAL20"))) << s->text().toStdString();
  EXPECT_TRUE(s->buildMenu()->actions()[1]->isChecked());

  // Picking the loaded mouse again loads nothing.
  const uint64_t loads = rig.loads();
  pick(*s, 1);
  EXPECT_TRUE(rig.controller().settle(300));
  EXPECT_EQ(rig.loads(), loads);

  // Back to the first: a sensitivity change not yet written goes to the mouse it was made on.
  const auto before = rig.mouse(1).memory();
  emit rig.window().levelSliderMoved(0, 7, 9);
  pick(*s, 0);
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  const device::MemoryMap& long64 = device::memoryMap(device::Generation::Long64);
  const uint32_t at = device::levelAddress(long64, 0);
  EXPECT_EQ(rig.mouse(1).memory()[at], 7);
  EXPECT_EQ(rig.mouse(1).memory()[at + 1], 9);
  EXPECT_NE(before[at], 7);
  EXPECT_EQ(rig.model().generation(), device::Generation::Short9);
}

TEST(SeveralMice, OneMouseShowsNoChoice) {
  ControllerRig rig("long64");
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  // The choice is made only for several mice.
  EXPECT_EQ(switcherOf(rig.window()), nullptr);
}

}  // namespace
}  // namespace qkal::app
