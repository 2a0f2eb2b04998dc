// The whole upgrade against simulated mice, in virtual time: the check plans it, the run switches
// the mouse into its boot loader and programs it, and the same device comes back as a mouse with
// the image's firmware. A run cut off mid-write leaves the device in programming mode, also
// across starts with a state file, and the model question then leads to a good upgrade.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "device/Discovery.h"
#include "firmware/UpgradeCheck.h"
#include "firmware/UpgradeRun.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"
#include "sim/SyntheticFirmware.h"

namespace qkal::firmware {
namespace {

// The synthetic image of a model: header version 1.41 (the mouse then reports firmware 41),
// version record with the model's variant.
std::filesystem::path imageFor(int model) {
  sim::SyntheticImageOptions options;
  options.version = "1.41:0007";
  options.variant = model;
  const auto bytes = sim::makeSyntheticImage(model <= 2 ? sim::SimKind::Isp7500 : sim::SimKind::Isp7B00, options);
  const std::filesystem::path file = ::testing::TempDir() + "model" + std::to_string(model) + "_sim.bin";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return file;
}

struct Start {
  explicit Start(const std::string& devices)
      : backend(sim::makeSimBackend(devices, clock)),
        link(*backend, clock),
        events(backend->watchHotplug([this](const platform::HotplugEvent& e) {
          std::lock_guard lock(mutex);
          seen.push_back(e);
        })) {}

  // As the program does after an upgrade: the list follows the bus.
  UpgradePlan plan() {
    rescanAfterUpgrade(link);
    return planUpgrade(link);
  }
  std::vector<device::DeviceRecord> mice() {
    rescanAfterUpgrade(link);
    return link.records(link.devicePaths());
  }
  UpgradeResult upgrade(const UpgradePlan& plan) {
    UpgradeRun run(*backend, clock);
    UpgradeRunOptions options;
    options.imageFile = imageFor(plan.modelIndex);
    return run.run(plan, options);
  }
  std::vector<platform::HotplugEvent> hotplug() {
    backend->drainHotplug();
    std::lock_guard lock(mutex);
    return seen;
  }

  platform::VirtualClock clock;
  std::unique_ptr<sim::SimHidBackend> backend;
  device::DeviceLink link;
  std::mutex mutex;
  std::vector<platform::HotplugEvent> seen;
  std::unique_ptr<platform::HotplugSubscription> events;
};

bool isBootLoaderPath(const std::string& path) { return path.find("vid_0c45") != std::string::npos; }

TEST(SimulatedUpgrade, AMouseWithOldFirmwareComesBackWithTheImagesVersion) {
  struct Case {
    const char* devices;
    int model;
    uint16_t productAfter;
  } const cases[] = {
      {"short9:firmware=30", 1, 0x0E01},
      {"long64:firmware=10", 3, 0x0E03},
      // The variant of the other model of the product: its firmware gives the mouse that product.
      {"short9:product=0x0E01,firmware=40,variant=2", 2, 0x0E02},
      {"long64:product=0x0E03,firmware=20,variant=4", 4, 0x0E04},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices);
    Start start(c.devices);
    const UpgradePlan plan = start.plan();
    ASSERT_EQ(plan.action, UpgradeAction::Upgrade);
    EXPECT_EQ(plan.modelIndex, c.model);

    const UpgradeResult r = start.upgrade(plan);
    EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded) << r.problem;
    EXPECT_EQ(r.attempts, 1);
    EXPECT_FALSE(start.backend->device(0).inProgrammingMode());

    const auto mice = start.mice();
    ASSERT_EQ(mice.size(), 1u);
    EXPECT_EQ(mice[0].firmwareVersion, 41);
    EXPECT_EQ(mice[0].firmwareVariant, c.model);
    EXPECT_EQ(mice[0].productId, c.productAfter);
    EXPECT_EQ(start.plan().action, UpgradeAction::None) << "nothing left to upgrade";

    // The mouse left the bus, its boot loader came and went, and the mouse came back.
    const auto events = start.hotplug();
    ASSERT_FALSE(events.empty());
    const auto loaderArrival = std::find_if(events.begin(), events.end(), [](const auto& e) {
      return e.kind == platform::HotplugEvent::Kind::Arrival && isBootLoaderPath(e.path);
    });
    ASSERT_NE(loaderArrival, events.end());
    EXPECT_TRUE(std::any_of(loaderArrival, events.end(), [](const auto& e) {
      return e.kind == platform::HotplugEvent::Kind::Removal && isBootLoaderPath(e.path);
    }));
    EXPECT_EQ(events.back().kind, platform::HotplugEvent::Kind::Arrival);
    EXPECT_FALSE(isBootLoaderPath(events.back().path));
  }
}

// A device that starts as a boot loader becomes the mouse of the model the user picked.
TEST(SimulatedUpgrade, ABootLoaderComesBackAsTheMouseOfTheChosenModel) {
  Start start("isp7b00");
  UpgradePlan plan = start.plan();
  ASSERT_EQ(plan.action, UpgradeAction::AskModel);
  ASSERT_TRUE(chooseModel(plan, 2));
  EXPECT_EQ(plan.modelIndex, 4);
  const UpgradeResult r = start.upgrade(plan);
  EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded) << r.problem;
  const auto mice = start.mice();
  ASSERT_EQ(mice.size(), 1u);
  EXPECT_EQ(mice[0].generation(), device::Generation::Long64);
  EXPECT_EQ(mice[0].productId, 0x0E04);
  EXPECT_EQ(mice[0].firmwareVariant, 4);
  EXPECT_EQ(mice[0].firmwareVersion, 41);
  EXPECT_EQ(start.plan().action, UpgradeAction::None);
}

TEST(SimulatedUpgrade, ARunCutOffMidWriteLeavesProgrammingModeAndTheNextStartAsksTheModel) {
  struct Case {
    const char* kind;
    std::array<int, 2> choices;
    uint16_t loader;
  } const cases[] = {{"short9", {1, 2}, 0x7500}, {"long64", {3, 4}, 0x7B00}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string state = ::testing::TempDir() + "sim_upgrade_" + c.kind + ".bin";
    std::filesystem::remove(state);
    std::filesystem::remove(state + ".firmware");
    const std::string old = std::string(c.kind) + ":firmware=5,state=" + state;
    {
      Start start(old + ",ispunplug=200");
      const UpgradeResult r = start.upgrade(start.plan());
      EXPECT_EQ(r.outcome, UpgradeOutcome::Failed);
      EXPECT_EQ(r.status, IspStatus::PieceFailed);
      EXPECT_TRUE(start.backend->enumerate().empty()) << "the device left the bus mid-write";
      // Plugged in again it is still the boot loader.
      start.backend->replug(0);
      EXPECT_TRUE(start.backend->device(0).inProgrammingMode());
      EXPECT_EQ(start.plan().action, UpgradeAction::AskModel);
    }
    {
      // The next start of the same device: programming mode, the model question.
      Start start(old);
      UpgradePlan plan = start.plan();
      ASSERT_EQ(plan.action, UpgradeAction::AskModel);
      EXPECT_EQ(plan.choices, c.choices);
      EXPECT_EQ(plan.vendorId, kIspVendorId);
      EXPECT_EQ(plan.productId, c.loader);
      EXPECT_TRUE(start.mice().empty());
      ASSERT_TRUE(chooseModel(plan, 1));
      const UpgradeResult r = start.upgrade(plan);
      EXPECT_EQ(r.outcome, UpgradeOutcome::Upgraded) << r.problem;
      const auto mice = start.mice();
      ASSERT_EQ(mice.size(), 1u);
      EXPECT_EQ(mice[0].firmwareVersion, 41);
    }
    {
      // And the start after that finds the upgraded mouse.
      Start start(old);
      EXPECT_EQ(start.plan().action, UpgradeAction::None);
      const auto mice = start.mice();
      ASSERT_EQ(mice.size(), 1u);
      EXPECT_EQ(mice[0].firmwareVersion, 41);
      EXPECT_EQ(mice[0].firmwareVariant, c.choices[0]);
    }
  }
}

}  // namespace
}  // namespace qkal::firmware
