// The controller's host-side actions against simulated mice: the wheel tilt of every listed mouse
// reaches the scroll injector (and nothing else does), and a program coming to the front switches
// the mouse to the profile of its per-application entry.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "ControllerRig.h"
#include "app/Controller.h"
#include "platform/clock/Clock.h"
#include "platform/desktop/ForegroundWindow.h"
#include "platform/desktop/ScrollInjector.h"
#include "platform/desktop/TouchInjector.h"
#include "platform/lock/ProcessLock.h"
#include "sim/SimHidBackend.h"
#include "ui/MainWindow.h"

namespace qkal::app {
namespace {

// The fake desktop services, made before the controller that is handed them.
struct HostFakes {
  std::shared_ptr<platform::FakeScrollInjector> injector = std::make_shared<platform::FakeScrollInjector>();
  std::shared_ptr<platform::InProcessLock> owner = std::make_shared<platform::InProcessLock>();
  std::shared_ptr<platform::FakeForegroundWindow> foreground = std::make_shared<platform::FakeForegroundWindow>();
  // No touch device: the virtual touch stays off (ControllerTouchTest covers it).
  std::shared_ptr<platform::FakeTouchInjector> touch = [] {
    auto t = std::make_shared<platform::FakeTouchInjector>(platform::systemClock());
    t->present = false;
    return t;
  }();
};

// A controller over simulated mice with fake desktop services; `setIni` is written as set.ini
// before the start.
class HostRig : public HostFakes, public testing::ControllerRig {
 public:
  HostRig(const std::string& devices, const QByteArray& setIni = {})
      : ControllerRig(devices, setIni, [this](Controller& c) {
          c.setHostServices({injector, owner, foreground, nullptr, touch, nullptr});
          c.setWaits(testing::shortWaits());  // the foreground window is looked at every 20 ms
        }) {}
  bool loaded(size_t i) { return loadedPath(mouse(i).path()); }
};

TEST(ControllerHost, WheelTiltOfEveryListedMouseScrollsUntilQuit) {
  HostRig rig("long64;short9");
  EXPECT_TRUE(rig.owner->held());  // the scroll worker runs from the start
  ASSERT_TRUE(rig.loaded(0));
  ASSERT_TRUE(testing::waitUntil([&] { return rig.controller().readPaths().size() == 2; }));

  // The reader of a mouse opens its report stream a moment after it is listed; reports sent
  // before that are not read. Tilt until the first one arrives.
  bool reading = false;
  for (int i = 0; i < 50 && !reading; ++i) {
    rig.mouse(0).tiltWheel(1);
    reading = testing::waitUntil([&] { return rig.injector->total() != 0; }, 100);
  }
  ASSERT_TRUE(reading);
  // The other listed mouse (a Short9, whose reports come through its second interface) scrolls
  // as well.
  const long first = rig.injector->total();
  reading = false;
  for (int i = 0; i < 50 && !reading; ++i) {
    rig.mouse(1).tiltWheel(-1);
    reading = testing::waitUntil([&] { return rig.injector->total() < first; }, 100);
  }
  ASSERT_TRUE(reading);
  // A tilt of either loop may still be on its way. Each mouse's reports are handled in order:
  // once a later tilt of each mouse has arrived (5 and 7 steps; a late one adds 1 or takes 1),
  // none is left.
  const long before = rig.injector->total();
  rig.mouse(0).tiltWheel(5);
  rig.mouse(1).tiltWheel(7);
  ASSERT_TRUE(testing::waitUntil([&] {
    const long d = rig.injector->total() - before;
    return d >= 11 && d <= 13;
  }));
  const long base = rig.injector->total();
  rig.mouse(0).tiltWheel(2);
  ASSERT_TRUE(testing::waitUntil([&] { return rig.injector->total() == base + 2; }));
  rig.mouse(0).tiltWheel(-3);
  ASSERT_TRUE(testing::waitUntil([&] { return rig.injector->total() == base - 1; }));

  // A held-state report without steps and a tilt during a bulk write are not scrolled.
  const uint64_t handled = rig.controller().inputReportsHandled();
  rig.mouse(0).setHeld(true);
  rig.controller().workerSync().bulkWriteBusy().store(true);
  rig.mouse(0).tiltWheel(4);
  ASSERT_TRUE(testing::waitUntil([&] { return rig.controller().inputReportsHandled() >= handled + 2; }));
  EXPECT_EQ(rig.injector->total(), base - 1);
  rig.controller().workerSync().bulkWriteBusy().store(false);
  rig.mouse(0).tiltWheel(1);
  ASSERT_TRUE(testing::waitUntil([&] { return rig.injector->total() == base; }));
  for (int steps : rig.injector->calls()) EXPECT_NE(steps, 0);

  rig.quit();
  EXPECT_FALSE(rig.owner->held());  // the worker ended with the quit path
}

TEST(ControllerHost, ProgramComingToTheFrontSwitchesTheMouseToItsProfile) {
  HostRig rig("long64",
              "[VUV]\n"
              "app_enable2=1\napp2=/opt/games/kart.bin\n"
              "app_enable3=1\napp3=/opt/games/race.bin\n"
              "app_enable4=0\napp4=/usr/bin/editor\n");
  ASSERT_TRUE(rig.loaded(0));
  rig.mouse(0).setProfile(0);
  ASSERT_TRUE(testing::waitUntil([&] { return rig.model().currentProfile == 0 && rig.controller().settle(50); }));
  ASSERT_TRUE(rig.controller().appSwitchActive());
  ASSERT_EQ(rig.model().profiles[2].profileSkip, 0);
  ASSERT_EQ(rig.model().profiles[3].profileSkip, 0);
  rig.foreground->executables = {
      {11, "/home/u/bin/kart.bin"}, {12, "/home/u/bin/kart.bin"}, {13, "/usr/bin/editor"}, {14, "/opt/games/race.bin"}};

  rig.foreground->active = 11;
  ASSERT_TRUE(testing::waitUntil([&] { return rig.mouse(0).live().profile == 2; }, 3000));
  EXPECT_EQ(rig.model().currentProfile, 2);
  EXPECT_FALSE(rig.controller().writePending(DelayedWrite::StoreSelection));  // switched, not stored

  // Another window of the same program, and a program whose entry is disabled: no command.
  ASSERT_TRUE(rig.controller().settle(2000));
  const size_t requests = rig.mouse(0).requests().size();
  rig.foreground->active = 12;
  const int seen = rig.foreground->queries;
  ASSERT_TRUE(testing::waitUntil([&] { return rig.foreground->queries >= seen + 2; }, 3000));
  rig.foreground->active = 13;
  ASSERT_TRUE(testing::waitUntil([&] { return rig.foreground->queries >= seen + 4; }, 3000));
  ASSERT_TRUE(rig.controller().settle(2000));
  EXPECT_EQ(rig.mouse(0).requests().size(), requests);
  EXPECT_EQ(rig.mouse(0).live().profile, 2);

  rig.foreground->active = 14;
  ASSERT_TRUE(
      testing::waitUntil([&] { return rig.mouse(0).live().profile == 3 && rig.model().currentProfile == 3; }, 3000));
  ASSERT_TRUE(rig.controller().settle(2000));
  EXPECT_EQ(rig.controller().workerSync().settings().currentProfile, 3);
}

}  // namespace
}  // namespace qkal::app
