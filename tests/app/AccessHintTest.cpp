// A mouse that this user may not open (no udev rule): the window says so and names the fix
// instead of looking as if no mouse were there.
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

#include "ControllerRig.h"
#include "WaitUntil.h"
#include "app/Controller.h"
#include "sim/SimHidBackend.h"
#include "tests/device/HookedBackend.h"
#include "ui/MainWindow.h"

namespace qkal::app {
namespace {

using testing::waitUntil;

TEST(AccessHint, NoDeviceNamesTheDeniedNodeAndTheUdevRuleUntilAMouseLoads) {
  QTemporaryDir home;
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("short9", clock);
  sim->device(0).unplug();
  device::testing::HookedBackend hooked(*sim);
  platform::HidInterfaceInfo denied;
  denied.path = R"(\\?\hid#vid_5a17&pid_0e03&mi_01#hidraw4#{4d1e55b2-f16f-11cf-88cb-001111000030})";
  denied.vendorId = 0x5A17;
  denied.productId = 0x0E03;
  denied.accessDenied = true;
  hooked.extra = {denied};
  device::DeviceLink link(hooked, clock);

  ui::MainWindow window;
  Controller::Options o;
  o.paths = {QStringLiteral(QKAL_RESOURCES).toStdString(), home.path().toStdString()};
  o.startHidden = true;
  o.trayIcon = false;
  Controller controller(link, settings::defaultStrings(), window, nullptr, nullptr, o);
  controller.setWaits(testing::shortWaits());  // the replugged mouse is probed and loaded at once
  controller.start();

  // The hint is a label of the window made when there is something to say.
  QLabel* hint = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    hint = window.findChild<QLabel*>(QStringLiteral("accessHint"));
    return hint && !hint->isHidden();
  }));
  EXPECT_FALSE(window.connected());
  EXPECT_TRUE(hint->text().contains(QStringLiteral("permission denied on /dev/hidraw4"))) << hint->text().toStdString();
  EXPECT_TRUE(hint->text().contains(QStringLiteral("70-qkal.rules"))) << hint->text().toStdString();

  // The rule installed and a mouse plugged in: it loads and the hint goes.
  hooked.extra.clear();
  sim->device(0).replug();
  ASSERT_TRUE(waitUntil([&] { return window.connected() && controller.settle(50); }, 10000));
  EXPECT_TRUE(hint->isHidden());

  bool done = false;
  QObject::connect(&controller, &Controller::finished, [&done] { done = true; });
  controller.requestQuit();
  EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
}

// A mouse that keeps answering busy while it is identified (another program is using it) is
// shown as busy with what to do, not as "No device !!"; once it answers, it loads.
TEST(AccessHint, BusyMouseIsShownAsBusyUntilItAnswers) {
  testing::ControllerRig rig("long64:busy=100000", {}, [](Controller& c) { c.setWaits(testing::shortWaits()); });
  QLabel* hint = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        hint = rig.window().findChild<QLabel*>(QStringLiteral("accessHint"));
        return hint && !hint->isHidden();
      },
      10000));
  EXPECT_FALSE(rig.window().connected());
  EXPECT_EQ(rig.window().noDeviceText(), QStringLiteral("Device busy !!"));
  EXPECT_TRUE(hint->text().contains(QStringLiteral("another program may be using it"))) << hint->text().toStdString();
  EXPECT_TRUE(hint->text().contains(QString::fromStdString(rig.mouse(0).path()))) << hint->text().toStdString();

  rig.mouse(0).setBusyPolls(0);
  rig.mouse(0).unplug();
  rig.mouse(0).replug();
  ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
  EXPECT_TRUE(hint->isHidden());
  EXPECT_EQ(rig.window().noDeviceText(), QStringLiteral("No device !!"));
}

}  // namespace
}  // namespace qkal::app
