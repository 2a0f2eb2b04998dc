// Another program changes the mouse while the window has it loaded (one simulated mouse kept in a
// state file, the other program a second backend on that file): the RELOAD message makes the
// window read the mouse again, so it shows, and later writes from, what the mouse now holds.
#include <QtCore/QMetaObject>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "ControllerRig.h"
#include "device/DeviceLink.h"
#include "device/SettingsSync.h"

namespace qkal::app {
namespace {

using testing::ControllerRig;
using testing::waitUntil;

TEST(ControllerReload, ReloadShowsWhatAnotherProgramWroteIntoTheMouse) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* kind : {"short9", "long64"}) {
    SCOPED_TRACE(kind);
    const std::string devices =
        std::string(kind) + ":state=" + dir.filePath(QStringLiteral("%1.bin").arg(kind)).toStdString();
    ControllerRig rig(devices);
    ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
    const device::LevelPair before = rig.model().levels[1];
    const uint8_t x = before.x == 21 ? 22 : 21;
    const uint8_t y = before.y == 33 ? 34 : 33;

    {  // The other program: its own backend, link and model on the same state file.
      platform::VirtualClock clock;
      auto backend = sim::makeSimBackend(devices, clock);
      device::DeviceLink link(*backend, clock);
      device::DeviceSettings settings;
      device::SettingsSync other(link, settings);
      ASSERT_TRUE(other.RunLoader().ok());
      ASSERT_TRUE(other.SetLevelValues(1, x, y).ok());
      ASSERT_TRUE(other.FlushLevels().ok());
    }
    // Nothing tells the window yet: it keeps what it loaded.
    EXPECT_TRUE(rig.controller().settle(100));
    EXPECT_EQ(int{rig.model().levels[1].x}, int{before.x});

    const uint64_t loads = rig.loads();
    QMetaObject::invokeMethod(&rig.controller(), &Controller::reloadFromOtherProgram, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&] { return rig.loads() > loads && rig.controller().settle(50); }));
    EXPECT_EQ(int{rig.model().levels[1].x}, int{x});
    EXPECT_EQ(int{rig.model().levels[1].y}, int{y});
    EXPECT_EQ(rig.model().currentDevicePath, rig.mouse(0).path());
  }
}

}  // namespace
}  // namespace qkal::app
