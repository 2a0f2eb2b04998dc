// The X11 pointer acceleration against the X server of $DISPLAY (run under xvfb-run to reach
// it); without a display the service reports itself unavailable and the policy does nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/AccelerationPolicy.h"
#include "platform/desktop/PointerAcceleration.h"

namespace qkal::host {
namespace {

using platform::MouseParameters;

TEST(PointerAccelerationX11, SwitchesTheServersPointerControl) {
  auto pointer = platform::makeX11PointerAcceleration();
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    EXPECT_FALSE(pointer->available());
    EXPECT_EQ(pointer->parameters(), std::nullopt);
    EXPECT_EQ(ApplyAccelerationPolicy(1, *pointer).status, AccelerationStatus::Unavailable);
    return;
  }
  ASSERT_TRUE(pointer->available()) << "DISPLAY=" << display << " cannot be opened";
  const auto original = pointer->parameters();
  ASSERT_TRUE(original.has_value());

  ASSERT_TRUE(pointer->setParameters(platform::kAccelerationOn));
  EXPECT_EQ(pointer->parameters(), (MouseParameters{4, 12, 2}));
  // The option ticked: off, and no pointer speed to force on this desktop.
  AccelerationResult r = ApplyAccelerationPolicy(1, *pointer);
  EXPECT_EQ(r.status, AccelerationStatus::Ok);
  EXPECT_FALSE(r.speedReset);
  EXPECT_EQ(pointer->parameters(), platform::kAccelerationOff);
  // Unticked while off: on again.
  r = ApplyAccelerationPolicy(0, *pointer);
  EXPECT_TRUE(r.reenabled);
  EXPECT_EQ(pointer->parameters(), (MouseParameters{4, 12, 2}));

  EXPECT_TRUE(pointer->setParameters(*original));
}

}  // namespace
}  // namespace qkal::host
