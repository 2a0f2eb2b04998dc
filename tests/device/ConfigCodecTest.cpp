#include "device/ConfigCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SyncRig.h"
#include "sim/testing/AllModels.h"

namespace qkal::device {
namespace {

using testing::SyncRig;

class CodecEveryModel : public ::testing::TestWithParam<sim::SimModel> {};

// The codec over the mouse's bytes gives the model the load gives (the load adds what only the
// device has: the macro names, the current profile and level, the memory end).
TEST_P(CodecEveryModel, DecodesWhatTheLoadShows) {
  SyncRig rig(sim::setupOf(GetParam()));
  rig.load();
  const Generation g = rig.settings().generation();
  const MemoryMap& map = memoryMap(g);
  const DeviceSettings& loaded = rig.settings();
  const auto rec = rig.link().record(loaded.currentDevicePath);
  ASSERT_TRUE(rec);
  const std::vector<uint8_t> image = rig.image();
  DeviceSettings decoded;
  ASSERT_TRUE(DecodeConfiguration(image, g, rec->modelType, rec->table(), decoded));
  for (size_t p = 0; p < kMaxProfiles; ++p) {
    EXPECT_EQ(decoded.profiles[p].name, loaded.profiles[p].name) << p;
    EXPECT_EQ(decoded.profiles[p].colour, loaded.profiles[p].colour) << p;
    EXPECT_EQ(decoded.profiles[p].profileSkip, loaded.profiles[p].profileSkip) << p;
    EXPECT_EQ(decoded.profiles[p].factoryButtons, loaded.profiles[p].factoryButtons) << p;
    for (size_t b = 0; b < kMaxButtons; ++b)
      EXPECT_EQ(decoded.profiles[p].buttons[b].record, loaded.profiles[p].buttons[b].record) << p << " " << b;
  }
  EXPECT_EQ(decoded.levels, loaded.levels);
  EXPECT_EQ(decoded.enableFlags, loaded.enableFlags);
  EXPECT_EQ(decoded.liftValue, loaded.liftValue);
  EXPECT_EQ(decoded.liftLevel, loaded.liftLevel);
  EXPECT_EQ(decoded.reportRateCode, loaded.reportRateCode);
  EXPECT_EQ(decoded.angleSnapping, loaded.angleSnapping);
  for (size_t s = 0; s < kMacroSlotCount; ++s) {
    EXPECT_EQ(decoded.macroSlots[s].start, loaded.macroSlots[s].start) << s;
    EXPECT_EQ(decoded.macroSlots[s].totalLength, loaded.macroSlots[s].totalLength) << s;
    EXPECT_EQ(decoded.macroSlots[s].mode, loaded.macroSlots[s].mode) << s;
  }

  // Bytes changed in the block: a profile name ending at its 0, a level, a stored function 0
  // (shown as the factory default) and a mode byte out of range (read as one time).
  std::vector<uint8_t> changed = image;
  const auto put = [&changed](uint32_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), changed.begin() + at);
  };
  put(profileAddress(map, 1) + map.profile.nameOffset, {'Q', 0, 'k', 0, 0, 0, 'x', 0});
  put(levelAddress(map, 2), {7, 9});
  put(buttonAddress(map, 3, 1, 0), {0});
  put(map.directoryBase + kMacroModeBytesOffset + 5, {0x33});
  ASSERT_TRUE(DecodeConfiguration(changed, g, rec->modelType, rec->table(), decoded));
  EXPECT_EQ(decoded.profiles[1].name, u"Qk");
  EXPECT_EQ(decoded.levels[2], (LevelPair{7, 9, false}));
  EXPECT_EQ(decoded.profiles[3].buttons[1].record, rec->table().button(1, g));
  EXPECT_EQ(decoded.macroSlots[5].mode, 8);

  // A block shorter than the generation's is refused and changes nothing.
  DeviceSettings untouched;
  untouched.liftValue = 0x1234;
  EXPECT_FALSE(DecodeConfiguration(std::span(image).first(configBlockSize(g) - 1), g, rec->modelType, rec->table(),
                                   untouched));
  EXPECT_EQ(untouched.liftValue, 0x1234);
  EXPECT_EQ(untouched.profiles[0].name, u"");
}

INSTANTIATE_TEST_SUITE_P(AllModels, CodecEveryModel, sim::allSimModels(), sim::SimModelName{});

}  // namespace
}  // namespace qkal::device
