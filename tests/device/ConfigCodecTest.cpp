#include "device/ConfigCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "SyncRig.h"
#include "sim/SimModel.h"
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
  EXPECT_FALSE(
      DecodeConfiguration(std::span(image).first(configBlockSize(g) - 1), g, rec->modelType, rec->table(), untouched));
  EXPECT_EQ(untouched.liftValue, 0x1234);
  EXPECT_EQ(untouched.profiles[0].name, u"");
}

// ---- encoding -----------------------------------------------------------------------------------

// The configuration block a fresh simulated mouse holds, with what the codec needs beside it.
struct FactoryBlock {
  Generation g;
  int modelType;
  FactoryTable table;
  std::vector<uint8_t> bytes;
};

FactoryBlock factoryBlockOf(const sim::SimModel& m) {
  const sim::DeviceSetup setup = sim::setupOf(m);
  const Generation g = m.kind == sim::SimKind::Short9 ? Generation::Short9 : Generation::Long64;
  FactoryBlock f{g, m.modelType, {}, sim::factoryImage(setup)};
  const auto table = sim::factoryTable(setup);
  std::copy(table.begin(), table.end(), f.table.bytes().begin());
  f.bytes.resize(configBlockSize(g));
  return f;
}

DeviceSettings decoded(const FactoryBlock& f, std::span<const uint8_t> bytes) {
  DeviceSettings s;
  EXPECT_TRUE(DecodeConfiguration(bytes, f.g, f.modelType, f.table, s));
  return s;
}

// Every field the block holds.
void expectSameBlockFields(const DeviceSettings& got, const DeviceSettings& want) {
  EXPECT_EQ(got.levels, want.levels);
  EXPECT_EQ(got.liftValue, want.liftValue);
  EXPECT_EQ(got.angleSnapping, want.angleSnapping);
  EXPECT_EQ(got.liftLevel, want.liftLevel);
  EXPECT_EQ(got.reportRateCode, want.reportRateCode);
  EXPECT_EQ(got.enableFlags, want.enableFlags);
  for (size_t p = 0; p < kMaxProfiles; ++p) {
    EXPECT_EQ(got.profiles[p].name, want.profiles[p].name) << "profile " << p;
    EXPECT_EQ(got.profiles[p].colour, want.profiles[p].colour) << "profile " << p;
    EXPECT_EQ(got.profiles[p].profileSkip, want.profiles[p].profileSkip) << "profile " << p;
    EXPECT_TRUE(got.profiles[p].buttons == want.profiles[p].buttons) << "profile " << p;
    EXPECT_EQ(got.profiles[p].factoryButtons, want.profiles[p].factoryButtons) << "profile " << p;
  }
  for (size_t slot = 0; slot < kMacroSlotCount; ++slot)
    EXPECT_TRUE(got.macroSlots[slot] == want.macroSlots[slot]) << "slot " << slot;
}

// Encoding what a block decodes to changes none of its bytes, also where the block says a thing
// in a form the model does not keep (buttons stored as 0, the lift without its marker byte); and
// a block of zeros encoded from the same settings decodes to them.
TEST_P(CodecEveryModel, EncodingTheFactoryBlockGivesItBack) {
  const FactoryBlock f = factoryBlockOf(GetParam());
  const DeviceSettings s = decoded(f, f.bytes);

  std::vector<uint8_t> same = f.bytes;
  ASSERT_TRUE(EncodeConfiguration(s, f.g, f.modelType, f.table, same));
  EXPECT_EQ(same, f.bytes);

  std::vector<uint8_t> zeros(configBlockSize(f.g), 0);
  ASSERT_TRUE(EncodeConfiguration(s, f.g, f.modelType, f.table, zeros));
  expectSameBlockFields(decoded(f, zeros), s);

  // A block shorter than the generation's is refused and left as it was.
  std::vector<uint8_t> shortBlock(configBlockSize(f.g) - 1, 0xAA);
  EXPECT_FALSE(EncodeConfiguration(s, f.g, f.modelType, f.table, shortBlock));
  EXPECT_EQ(shortBlock, std::vector<uint8_t>(configBlockSize(f.g) - 1, 0xAA));
}

// One change of a sane configuration per case (values the model can hold for the generation).
struct SettingsCase {
  const char* name;
  std::function<void(DeviceSettings&, Generation, int modelType)> change;
};

bool lowByteLift(int modelType) { return modelType == 12 || modelType == 13; }

const SettingsCase kSettingsCases[] = {
    {"levels",
     [](DeviceSettings& s, Generation, int) {
       s.levels[0] = {1, 255, false}, s.levels[3] = {0, 0, false};
     }},
    {"lift value and its stored bytes",
     [](DeviceSettings& s, Generation, int model) {
       if (lowByteLift(model))
         s.liftValue = 0x7F, s.levels[4] = {0x7F, 0x12, false};
       else
         s.liftValue = 0xABCD, s.levels[4] = {0xCD, 0xAB, false};
     }},
    {"control byte",
     [](DeviceSettings& s, Generation, int) { s.angleSnapping = true, s.liftLevel = 7, s.reportRateCode = 7; }},
    {"every enable flag",
     [](DeviceSettings& s, Generation g, int) { s.enableFlags = g == Generation::Short9 ? 0x0F : 0x1F; }},
    {"colours",
     [](DeviceSettings& s, Generation g, int) {
       s.profiles[1].colour = g == Generation::Short9 ? ProfileColour{85, 170, 0} : ProfileColour{1, 2, 3};
       s.profiles[4].colour = {0, 0, 0};
     }},
    {"skipped profiles",
     [](DeviceSettings& s, Generation, int) { s.profiles[2].profileSkip = 1, s.profiles[4].profileSkip = 1; }},
    {"names",
     [](DeviceSettings& s, Generation g, int) {
       const size_t units = g == Generation::Short9 ? 9 : 13;  // the whole field, no 0 after it
       s.profiles[0].name.clear();
       for (size_t k = 0; k < units; ++k) s.profiles[0].name.push_back(static_cast<char16_t>(u'a' + k));
       s.profiles[1].name.clear();
       s.profiles[2].name = u"\u00C4rger \u2713";
     }},
    {"buttons",
     [](DeviceSettings& s, Generation g, int) {
       const int last = g == Generation::Short9 ? 15 : 23;
       s.profiles[4].buttons[static_cast<size_t>(last)].record = {0x20, 0xFF, 0x80, 0x01};
       s.profiles[0].buttons[0].record = s.profiles[0].factoryButtons[1];  // another button's default
     }},
    {"macro directory",
     [](DeviceSettings& s, Generation, int) {
       s.macroSlots[0].start = 0x0460, s.macroSlots[0].totalLength = 0x40, s.macroSlots[0].mode = 9;
       s.macroSlots[79].start = 0xFFFF, s.macroSlots[79].totalLength = 0x1234, s.macroSlots[79].mode = 10;
     }},
};

// decode(encode(s)) == s, over the factory block and over a block of zeros.
TEST_P(CodecEveryModel, SettingsSurviveEncodingAndDecoding) {
  const FactoryBlock f = factoryBlockOf(GetParam());
  for (const SettingsCase& c : kSettingsCases) {
    SCOPED_TRACE(c.name);
    DeviceSettings s = decoded(f, f.bytes);
    c.change(s, f.g, f.modelType);
    for (std::vector<uint8_t> block : {f.bytes, std::vector<uint8_t>(f.bytes.size(), 0)}) {
      ASSERT_TRUE(EncodeConfiguration(s, f.g, f.modelType, f.table, block));
      expectSameBlockFields(decoded(f, block), s);
    }
  }
}

// A lift value changed without its stored bytes is written in its stored form.
TEST_P(CodecEveryModel, LiftWithoutItsStoredBytesGetsItsStoredForm) {
  const FactoryBlock f = factoryBlockOf(GetParam());
  DeviceSettings s = decoded(f, f.bytes);
  s.liftValue = 0x64;
  std::vector<uint8_t> block = f.bytes;
  ASSERT_TRUE(EncodeConfiguration(s, f.g, f.modelType, f.table, block));
  const uint32_t lift = f.g == Generation::Short9 ? 0x0C : 0x0B;
  EXPECT_EQ(block[lift], 0x64);
  EXPECT_EQ(block[lift + 1], lowByteLift(f.modelType) ? 0x12 : 0x00);
  EXPECT_EQ(decoded(f, block).liftValue, 0x64);
}

// Bytes worked out by hand from the memory layout, for the two default mice (model type 11).
TEST(ConfigCodec, EncodesTheFactorySettingsIntoTheirPlaces) {
  {
    const FactoryBlock f = factoryBlockOf(sim::simModels()[0]);
    ASSERT_EQ(f.g, Generation::Short9);
    DeviceSettings s = decoded(f, f.bytes);
    s.profiles[0].buttons[0].record = {5, 0x01, 0x06, 0};  // Ctrl+C in place of the left click
    s.macroSlots[0].start = 0x400, s.macroSlots[0].totalLength = 0x22, s.macroSlots[0].mode = 9;
    std::vector<uint8_t> b(0x400, 0);
    ASSERT_TRUE(EncodeConfiguration(s, f.g, f.modelType, f.table, b));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x04, b.begin() + 0x10),
              (std::vector<uint8_t>{20, 20, 40, 40, 60, 60, 100, 100, 0x50, 0x50, 0, 0x10}));
    EXPECT_EQ(b[0x00], 0);     // the format marker is no field
    EXPECT_EQ(b[0x10], 0x12);  // profile 1 not skipped: two markers
    EXPECT_EQ(b[0x11], 0x12);
    EXPECT_EQ(b[0x13], 0x03);  // red: 3 in bits 0-1
    EXPECT_EQ(b[0x73], 0x0C);  // profile 2 green: 3 in bits 2-3
    EXPECT_EQ(std::u16string(b.begin() + 0x1E, b.begin() + 0x1E + 18),
              (std::u16string{u'P', 0, u'r', 0, u'o', 0, u'f', 0, u'i', 0, u'l', 0, u'e', 0, u' ', 0, u'1', 0}));
    EXPECT_EQ(b[0x30], 5);  // button 0 in four planes 0x10 apart
    EXPECT_EQ(b[0x40], 1);
    EXPECT_EQ(b[0x50], 6);
    EXPECT_EQ(b[0x60], 0);
    EXPECT_EQ(b[0x31], 0);  // button 1 keeps its factory default: stored as 0
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x200, b.begin() + 0x204),
              (std::vector<uint8_t>{0x00, 0x04, 0x22, 0x00}));
    EXPECT_EQ(b[0x340], 9);  // mode byte of slot 0: loop
    EXPECT_EQ(b[0x341], 0);  // 0 reads as one time, the mode of slot 1: kept
  }
  {
    const FactoryBlock f = factoryBlockOf(sim::simModels()[1]);
    ASSERT_EQ(f.g, Generation::Long64);
    DeviceSettings s = decoded(f, f.bytes);
    s.profiles[0].buttons[22].record = {8, 10, 0, 0xFF};  // tilt right in place of tilt left
    s.macroSlots[79].start = 0x1234, s.macroSlots[79].totalLength = 0x0102, s.macroSlots[79].mode = 10;
    std::vector<uint8_t> b(0x800, 0);
    ASSERT_TRUE(EncodeConfiguration(s, f.g, f.modelType, f.table, b));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x03, b.begin() + 0x10),
              (std::vector<uint8_t>{20, 20, 40, 40, 60, 60, 100, 100, 0x50, 0x50, 0, 0x10, 0}));
    EXPECT_EQ(b[0xA0], 0);  // profile 2: not skipped, lighting no field
    EXPECT_EQ(b[0xA2], 0);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0xA3, b.begin() + 0xA6), (std::vector<uint8_t>{0, 0xFF, 0}));
    EXPECT_EQ(b[0xA6], 'P');
    EXPECT_EQ(b[0xB6], '2');
    EXPECT_EQ(b[0xB8], 0);  // the name ends with 0
    EXPECT_EQ(b[0x56], 8);  // button 22 of profile 1, planes 0x18 apart
    EXPECT_EQ(b[0x6E], 10);
    EXPECT_EQ(b[0x86], 0);
    EXPECT_EQ(b[0x9E], 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x3DC, b.begin() + 0x3E0),
              (std::vector<uint8_t>{0x34, 0x12, 0x02, 0x01}));
    EXPECT_EQ(b[0x42F], 10);  // mode byte of slot 79: fire key

    // A skipped profile sets bit 7 of its first byte and keeps the other bits.
    s.profiles[1].profileSkip = 1;
    b[0xA0] = 0x05;
    ASSERT_TRUE(EncodeConfiguration(s, f.g, f.modelType, f.table, b));
    EXPECT_EQ(b[0xA0], 0x85);
  }
}

INSTANTIATE_TEST_SUITE_P(AllModels, CodecEveryModel, sim::allSimModels(), sim::SimModelName{});

}  // namespace
}  // namespace qkal::device
