// The controller does not follow the state reports a mouse sends while its memory is written in
// bulk (a restore, a reset, the macro store), and follows them again afterwards.
#include <gtest/gtest.h>

#include "ControllerRig.h"
#include "app/Controller.h"

namespace qkal::app {
namespace {

using testing::waitUntil;

TEST(ControllerReports, StateReportsDuringABulkWriteAreNotFollowed) {
  for (const char* devices : {"long64", "short9"}) {
    SCOPED_TRACE(devices);
    testing::ControllerRig rig(devices);
    ASSERT_TRUE(rig.loadedPath(rig.mouse(0).path()));
    Controller& c = rig.controller();
    // The reader opens the mouse's report stream a moment after the load: report until one
    // has been handled.
    ASSERT_TRUE(waitUntil([&] {
      rig.mouse(0).sendStateReport();
      return waitUntil([&] { return c.inputReportsHandled() > 0; }, 100);
    }));
    ASSERT_TRUE(c.settle(2000));
    const int profile = rig.model().currentProfile;

    c.workerSync().bulkWriteBusy().store(true);
    const uint64_t handled = c.inputReportsHandled();
    rig.mouse(0).pressProfileButton();
    ASSERT_NE(rig.mouse(0).live().profile, profile);
    ASSERT_TRUE(waitUntil([&] { return c.inputReportsHandled() > handled; }));
    EXPECT_EQ(rig.model().currentProfile, profile);

    c.workerSync().bulkWriteBusy().store(false);
    rig.mouse(0).sendStateReport();
    ASSERT_TRUE(waitUntil([&] { return rig.model().currentProfile == rig.mouse(0).live().profile; }));
  }
}

}  // namespace
}  // namespace qkal::app
