// The upgrade check's decision against simulated mice and boot loaders: every branch.
#include <gtest/gtest.h>

#include "device/Discovery.h"
#include "firmware/UpgradeCheck.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"

namespace qkal::firmware {
namespace {

UpgradePlan planFor(const std::string& devices) {
  platform::VirtualClock clock;
  auto backend = devices.empty() ? std::make_unique<sim::SimHidBackend>(clock) : sim::makeSimBackend(devices, clock);
  device::DeviceLink link(*backend, clock);
  device::EnumerateDevices(link);
  return planUpgrade(link);
}

TEST(UpgradeCheck, EveryBranchOfTheDecision) {
  struct Case {
    const char* devices;
    UpgradeAction action;
    int attached, needing, model;
    std::array<int, 2> choices;
    uint16_t vendor, product;
  };
  const Case cases[] = {
      {"", UpgradeAction::None, 0, 0, 0, {}, 0, 0},
      {"short9:product=0x0E01,firmware=40,variant=1", UpgradeAction::None, 1, 0, 0, {}, 0, 0},
      {"long64:product=0x0E03,firmware=20,variant=3", UpgradeAction::None, 1, 0, 0, {}, 0, 0},
      // Several devices attached and one needs new firmware: only the warning.
      {"short9:product=0x0E01,firmware=30,variant=1;long64:product=0x0E03,firmware=20,variant=3",
       UpgradeAction::SeveralMice,
       2,
       1,
       0,
       {},
       0,
       0},
      {"long64:product=0x0E03,firmware=20,variant=3;isp7b00", UpgradeAction::SeveralMice, 2, 1, 0, {}, 0, 0},
      // Several mice, none needing anything: nothing to say.
      {"short9:product=0x0E01,firmware=40,variant=1;short9:product=0x0E02,firmware=40,variant=2",
       UpgradeAction::None,
       2,
       0,
       0,
       {},
       0,
       0},
      // One mouse needing new firmware: the model from its firmware variant, its own IDs.
      {"short9:product=0x0E01,firmware=30,variant=1", UpgradeAction::Upgrade, 1, 1, 1, {}, 0x5A17, 0x0E01},
      {"short9:product=0x0E01,firmware=40,variant=2", UpgradeAction::Upgrade, 1, 1, 2, {}, 0x5A17, 0x0E01},
      {"long64:product=0x0E03,firmware=10,variant=3", UpgradeAction::Upgrade, 1, 1, 3, {}, 0x5A17, 0x0E03},
      {"long64:product=0x0E03,firmware=20,variant=4", UpgradeAction::Upgrade, 1, 1, 4, {}, 0x5A17, 0x0E03},
      // A variant that names no model of the generation: the user is asked.
      {"short9:product=0x0E01,firmware=30,variant=7", UpgradeAction::AskModel, 1, 1, 0, {1, 2}, 0x5A17, 0x0E01},
      {"long64:product=0x0E04,firmware=10,variant=9", UpgradeAction::AskModel, 1, 1, 0, {3, 4}, 0x5A17, 0x0E04},
      // One device already in programming mode: the model question of its chip.
      {"isp7500", UpgradeAction::AskModel, 1, 1, 0, {1, 2}, 0x0C45, 0x7500},
      {"isp7b00", UpgradeAction::AskModel, 1, 1, 0, {3, 4}, 0x0C45, 0x7B00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devices);
    const UpgradePlan plan = planFor(c.devices);
    EXPECT_EQ(plan.action, c.action);
    EXPECT_EQ(plan.attached, c.attached);
    EXPECT_EQ(plan.needing, c.needing);
    EXPECT_EQ(plan.modelIndex, c.model);
    if (c.action == UpgradeAction::AskModel) {
      EXPECT_EQ(plan.choices, c.choices);
    }
    EXPECT_EQ(plan.vendorId, c.vendor);
    EXPECT_EQ(plan.productId, c.product);
  }
}

TEST(UpgradeCheck, TheWarningComesBackOnEveryCheckWhileSeveralAreAttached) {
  platform::VirtualClock clock;
  auto backend = sim::makeSimBackend("short9:firmware=30,variant=1;long64", clock);
  device::DeviceLink link(*backend, clock);
  device::EnumerateDevices(link);
  for (int round = 0; round < 3; ++round) EXPECT_EQ(planUpgrade(link).action, UpgradeAction::SeveralMice);
  // Nothing is sent to a mouse by the check.
  for (size_t i = 0; i < backend->deviceCount(); ++i) backend->device(i).clearLog();
  planUpgrade(link);
  for (size_t i = 0; i < backend->deviceCount(); ++i) EXPECT_EQ(backend->device(i).counts().transfers, 0u);

  backend->unplug(1);
  device::RemoveDevice(link, backend->device(1).path());
  const UpgradePlan plan = planUpgrade(link);
  EXPECT_EQ(plan.action, UpgradeAction::Upgrade);
  EXPECT_EQ(plan.modelIndex, 1);
  EXPECT_EQ(plan.mousePath, backend->device(0).path());
}

TEST(UpgradeCheck, TheModelQuestionTakesOnlyItsTwoButtons) {
  UpgradePlan plan = planFor("isp7b00");
  ASSERT_EQ(plan.action, UpgradeAction::AskModel);
  EXPECT_FALSE(chooseModel(plan, 0)) << "closed otherwise: asked again";
  EXPECT_FALSE(chooseModel(plan, 3));
  EXPECT_EQ(plan.action, UpgradeAction::AskModel);
  EXPECT_TRUE(chooseModel(plan, 2));
  EXPECT_EQ(plan.action, UpgradeAction::Upgrade);
  EXPECT_EQ(plan.modelIndex, 4);
  EXPECT_FALSE(chooseModel(plan, 1)) << "only a plan that asks takes a choice";
  EXPECT_EQ(plan.modelIndex, 4);

  plan = planFor("isp7500");
  EXPECT_TRUE(chooseModel(plan, 1));
  EXPECT_EQ(plan.modelIndex, 1);
}

}  // namespace
}  // namespace qkal::firmware
