#include "host/AccelerationPolicy.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "settings/SettingsFile.h"

namespace qkal::host {
namespace {

using platform::FakePointerAcceleration;
using platform::MouseParameters;

TEST(AccelerationPolicy, SwitchesAsTheOptionSays) {
  struct Case {
    const char* what;
    int32_t disable;
    MouseParameters before;
    std::optional<int> speed;
    MouseParameters after;
    std::vector<int> speedWrites;
  } cases[] = {
      {"disable, accelerated, fast", 1, {6, 10, 1}, 14, {0, 0, 0}, {10}},
      {"disable, already off, speed 10", 1, {0, 0, 0}, 10, {0, 0, 0}, {}},
      {"untick while off: on, speed kept", 0, {0, 0, 0}, 14, {4, 12, 2}, {}},
      {"untick while switched on elsewhere: off, speed 10", 0, {6, 10, 1}, 14, {0, 0, 0}, {10}},
      {"speed unreadable counts as 10", 1, {6, 10, 1}, std::nullopt, {0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    FakePointerAcceleration pointer;
    pointer.current = c.before;
    pointer.speed = c.speed;
    const AccelerationResult r = ApplyAccelerationPolicy(c.disable, pointer);
    EXPECT_EQ(r.status, AccelerationStatus::Ok) << c.what;
    EXPECT_EQ(pointer.current, c.after) << c.what;
    EXPECT_EQ(pointer.parameterWrites.size(), 1u) << c.what;
    EXPECT_EQ(pointer.speedWrites, c.speedWrites) << c.what;
  }
  FakePointerAcceleration none;
  none.present = false;
  EXPECT_EQ(ApplyAccelerationPolicy(1, none).status, AccelerationStatus::Unavailable);
  EXPECT_TRUE(none.parameterWrites.empty());
}

TEST(AccelerationPolicy, TheDefaultOptionSwitchesTheAccelerationOffAtSpeed10) {
  FakePointerAcceleration pointer;
  pointer.current = {6, 10, 1};
  pointer.speed = 14;
  const AccelerationResult r = ApplyAccelerationPolicy(settings::DefaultPreferences().disableAcceleration, pointer);
  EXPECT_EQ(r.status, AccelerationStatus::Ok);
  EXPECT_EQ(pointer.speedWrites, std::vector<int>{10});
  EXPECT_EQ(pointer.parameterWrites, std::vector<MouseParameters>{platform::kAccelerationOff});
}

}  // namespace
}  // namespace qkal::host
