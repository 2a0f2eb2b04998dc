// The device link keeps each command's wait: the simulated mice answer a reply read before the
// command's wait has passed as busy with the earlier reply and count it, so a missing or short
// wait anywhere in the load, the write-backs, the calibration or the reset shows here.
#include <gtest/gtest.h>

#include "SyncRig.h"
#include "device/ButtonFunctions.h"
#include "sim/testing/AllModels.h"

namespace qkal::device {
namespace {

using testing::SyncRig;

class WaitsOfEveryModel : public ::testing::TestWithParam<sim::SimModel> {};

TEST_P(WaitsOfEveryModel, NoReplyIsReadBeforeItsCommandsWait) {
  SyncRig rig(sim::setupOf(GetParam()));
  rig.load();
  EXPECT_EQ(rig.mouse().counts().earlyReads, 0u) << "load";

  SettingsSync& sync = rig.sync();
  EXPECT_TRUE(sync.SelectLevel(1).ok());
  EXPECT_TRUE(sync.SelectProfile(1).ok());
  EXPECT_TRUE(sync.PersistSelection().ok());
  EXPECT_TRUE(sync.SetLevelValues(1, 30, 31).ok());
  EXPECT_TRUE(sync.FlushLevels().ok());
  EXPECT_TRUE(sync.AssignButton(1, 2, Key(0, 0x04)).ok());
  EXPECT_TRUE(sync.WriteReportRate().ok());
  EXPECT_TRUE(sync.WriteAngleSnapping().ok());
  EXPECT_TRUE(sync.WriteLiftLevel().ok());
  EXPECT_TRUE(sync.SetManualLiftValue(0x0033).ok());
  sync.hooks().calibrationDialog = [] { return true; };
  EXPECT_TRUE(sync.CalibrateLift().ok());
  EXPECT_EQ(rig.mouse().counts().earlyReads, 0u) << "write-backs";

  sync.hooks().confirmReset = [] { return true; };
  EXPECT_TRUE(sync.ResetToDefaults().ok());
  EXPECT_EQ(rig.mouse().counts().earlyReads, 0u) << "reset";
  EXPECT_EQ(rig.mouse().counts().busyReads, 0u) << "no busy reply at all from a mouse without busy polls";
}

INSTANTIATE_TEST_SUITE_P(AllModels, WaitsOfEveryModel, sim::allSimModels(), sim::SimModelName{});

// The same in real time: the link's sleeps and the mouse's clock are the system's.
TEST(Waits, NoReplyIsReadBeforeItsCommandsWaitInRealTime) {
  for (const char* kind : {"short9", "long64"}) {
    SCOPED_TRACE(kind);
    platform::SystemClock clock;
    auto backend = sim::makeSimBackend(kind, clock);
    DeviceLink link(*backend, clock);
    DeviceSettings settings;
    SettingsSync sync(link, settings);
    ASSERT_TRUE(sync.RunLoader().ok());
    EXPECT_TRUE(sync.SelectLevel(1).ok());
    EXPECT_TRUE(sync.WriteReportRate().ok());
    EXPECT_EQ(backend->device(0).counts().earlyReads, 0u);
  }
}

}  // namespace
}  // namespace qkal::device
