// How long the device link waits for a slow mouse, and that one slow or hung mouse holds up
// neither the loading of another one nor the thread that follows the device list.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "HookedBackend.h"
#include "SyncRig.h"
#include "device/Commands.h"
#include "device/Transport.h"

namespace qkal::device {
namespace {

using testing::HookedBackend;
using testing::SyncRig;

// A simulated mouse seen through a hook that can keep its busy bit set for a while.
struct BusyRig {
  explicit BusyRig(const std::string& devices)
      : sim(sim::makeSimBackend(devices, clock)), hooked(*sim), link(hooked, clock), sync(link, settings) {
    hooked.rewriteGet = [this](std::span<uint8_t> r) {
      if (clock.nowMs() < busyUntil) r[1] |= 0x80;
    };
  }
  platform::VirtualClock clock;
  std::unique_ptr<sim::SimHidBackend> sim;
  HookedBackend hooked;
  DeviceLink link;
  DeviceSettings settings;
  SettingsSync sync;
  int64_t busyUntil = 0;
};

TEST(LinkPatience, LoadWaitsForAMouseBusyForHalfASecondAndEndsOnAHungOne) {
  for (const char* devices : {"short9", "long64"}) {
    BusyRig rig(devices);
    ASSERT_EQ(EnumerateDevices(rig.link), 1u);
    // Busy for 500 ms (a long memory commit on a real mouse): the load waits it out.
    rig.busyUntil = rig.clock.nowMs() + 500;
    const int64_t t0 = rig.clock.nowMs();
    const SyncResult loaded = rig.sync.LoadDevice();
    EXPECT_TRUE(loaded.ok()) << devices << ": " << describe(loaded);
    EXPECT_EQ(rig.settings.currentDevicePath, rig.sim->device(0).path());
    EXPECT_GE(rig.clock.nowMs() - t0, 500);

    // A mouse that never clears its busy bit: the load ends, with the reason, after the bound.
    rig.sim->device(0).setBusyForever(true);
    const int64_t t1 = rig.clock.nowMs();
    const SyncResult hung = rig.sync.LoadDevice();
    EXPECT_EQ(hung.status, SyncStatus::DeviceFailed) << devices;
    EXPECT_EQ(hung.device, Status::Busy) << devices;
    EXPECT_GE(rig.clock.nowMs() - t1, kBusyPollMs);
    EXPECT_LT(rig.clock.nowMs() - t1, kBusyPollMs + 100);
    EXPECT_TRUE(rig.settings.currentDevicePath.empty());
  }
}

TEST(LinkPatience, AHungSecondMouseDoesNotStopTheChosenOneFromLoading) {
  // The hung mouse is listed before and after the one that is loaded.
  struct Case {
    const char* devices;
    size_t hung;
    size_t chosen;
  } cases[] = {{"short9;long64", 1, 0}, {"long64;short9", 0, 1}};
  for (const auto& c : cases) {
    SyncRig rig{std::string(c.devices)};
    rig.load();
    rig.sync().setPreferredDevice(rig.mouse(c.chosen).path());
    rig.mouse(c.hung).setBusyForever(true);
    const SyncResult r = rig.sync().LoadDevice();
    EXPECT_TRUE(r.ok()) << c.devices << ": " << describe(r);
    EXPECT_EQ(rig.settings().currentDevicePath, rig.mouse(c.chosen).path()) << c.devices;
    EXPECT_EQ(rig.mouse(c.chosen).live().selection, 13) << c.devices;
    // The chosen mouse's own failure still fails the selection.
    rig.mouse(c.hung).setBusyForever(false);
    rig.mouse(c.chosen).setBusyForever(true);
    EXPECT_EQ(SelectDevice(rig.link(), rig.mouse(c.chosen).path()), Status::Busy) << c.devices;
  }
}

TEST(LinkPatience, TheDeviceListStaysReadableWhileASelectionWaitsForAMouse) {
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("short9;long64", clock);
  HookedBackend hooked(*sim);
  DeviceLink link(hooked, clock);
  ASSERT_EQ(EnumerateDevices(link), 2u);

  // The second mouse's first answer blocks (in real time) until the test lets it go.
  std::mutex m;
  std::condition_variable cv;
  bool blocked = false, release = false;
  hooked.rewriteGet = [&](std::span<uint8_t>) {
    std::unique_lock lock(m);
    if (blocked) return;
    blocked = true;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
  };
  auto selection = std::async(std::launch::async, [&] { return SelectDevice(link, DevicePathAt(link, 0)); });
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return blocked; }));
  }
  auto paths = std::async(std::launch::async, [&] { return link.devicePaths(); });
  const bool readable = paths.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(readable) << "the device list stayed locked while a mouse was slow to answer";
  EXPECT_EQ(paths.get().size(), 2u);
  EXPECT_EQ(selection.get(), Status::Ok);
}

}  // namespace
}  // namespace qkal::device
