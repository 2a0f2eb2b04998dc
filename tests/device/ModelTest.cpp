// The configuration model's rules: factory defaults, control byte, level addresses, lift
// value, the sole left-click button.
#include <gtest/gtest.h>

#include "device/DeviceRecord.h"
#include "device/DeviceSettings.h"
#include "device/MemoryMap.h"

namespace qkal::device {
namespace {

TEST(FactoryTable, Short9FunctionsAbove50ReadAsNoFunction) {
  FactoryTable t;
  auto& b = t.bytes();
  b[72] = 4, b[73] = 1;              // button 0: left click
  b[76] = 51, b[77] = 9, b[78] = 8;  // button 1: vendor code
  b[80] = 50;                        // button 2: the largest kept function
  EXPECT_EQ(t.button(0, Generation::Short9), (ButtonRecord{4, 1, 0, 0}));
  EXPECT_EQ(t.button(1, Generation::Short9), (ButtonRecord{1, 9, 8, 0}));
  EXPECT_EQ(t.button(1, Generation::Long64), (ButtonRecord{51, 9, 8, 0}));
  EXPECT_EQ(t.button(2, Generation::Short9).function, 50);
  EXPECT_EQ(t.button(46, Generation::Long64), (ButtonRecord{}));  // beyond the table
  DeviceRecord none;
  EXPECT_EQ(none.table().button(0, Generation::Long64), (ButtonRecord{}));  // no table: all zero
}

TEST(ControlByte, PacksItsThreeSettingsAndKeepsBit7) {
  const ControlByte c = ControlByte::decode(0xFB);  // 1 111 101 1
  EXPECT_TRUE(c.angleSnapping);
  EXPECT_EQ(c.liftLevel, 5);
  EXPECT_EQ(c.reportRateCode, 7);
  EXPECT_EQ(c.encode(0xFB), 0xFB);
  EXPECT_EQ(c.encode(0x00), 0x7B);
  EXPECT_EQ(ControlByte::decode(kResetControlByte).reportRateCode, 1);
  EXPECT_EQ(reportRateHz(1), 500);
  EXPECT_EQ(reportRateHz(7), 125);
}

TEST(MemoryMap, LevelIndexIsClampedToTheLiftBytes) {
  EXPECT_EQ(levelAddress(kShort9Map, 0), 0x04u);
  EXPECT_EQ(levelAddress(kShort9Map, 3), 0x0Au);
  EXPECT_EQ(levelAddress(kShort9Map, 7), 0x0Cu);
  EXPECT_EQ(levelAddress(kLong64Map, 3), 0x09u);
  EXPECT_EQ(levelAddress(kLong64Map, 4), 0x0Bu);
  EXPECT_EQ(levelAddress(kLong64Map, 200), 0x0Bu);
}

TEST(LiftValue, ModelsTwelveAndThirteenKeep0x12AsHighByte) {
  EXPECT_EQ(decodeLiftValue(0x12F5, 12), 0xF5);
  EXPECT_EQ(decodeLiftValue(0x1296, 13), 0x96);
  EXPECT_EQ(decodeLiftValue(0xB6F5, 12), 0xB6F5);
  EXPECT_EQ(decodeLiftValue(0x12F5, 11), 0x12F5);
  EXPECT_EQ(encodeManualLiftValue(0x00F0, 13), 0x12F0);
  EXPECT_EQ(encodeManualLiftValue(0x3456, 11), 0x3456);
  EXPECT_EQ(defaultLiftValue(Generation::Long64, 12), 0x12F5);
  EXPECT_EQ(defaultLiftValue(Generation::Short9, 12), 0xB6F5);
  EXPECT_EQ(defaultLiftValue(Generation::Short9, 13), 0x1296);
  EXPECT_EQ(defaultLiftValue(Generation::Long64, 13), 0x5050);
  EXPECT_EQ(defaultLevelSteps(11), (std::array<uint8_t, 4>{20, 40, 60, 100}));
  EXPECT_EQ(defaultLevelSteps(12), (std::array<uint8_t, 4>{16, 32, 48, 70}));
  EXPECT_EQ(defaultLevelSteps(13), (std::array<uint8_t, 4>{8, 16, 32, 48}));
}

TEST(DeviceSettingsRules, SoleLeftClickButton) {
  ProfileSettings p;
  for (auto& b : p.buttons) b.record = {1, 0, 0, 0};
  EXPECT_EQ(soleLeftClickButton(p), -1);
  p.buttons[3].record = {4, 1, 0, 0};
  EXPECT_EQ(soleLeftClickButton(p), 3);
  p.buttons[0].record = {0, 0, 0, 0};  // button 0 holding its default counts as a left click
  EXPECT_EQ(soleLeftClickButton(p), -1);
  p.buttons[3].record = {4, 2, 0, 0};
  EXPECT_EQ(soleLeftClickButton(p), 0);
  p.buttons[20].record = {4, 1, 0, 0};  // only buttons 0..15 count
  EXPECT_EQ(soleLeftClickButton(p), 0);
}

TEST(DeviceSettingsRules, ButtonMapAndCounts) {
  DeviceSettings s;
  s.protocolRevision = 0;
  applyButtonMap(s);
  EXPECT_EQ(s.uiButtonCount, 12);
  EXPECT_EQ(s.buttonMap[3], 15);
  s.protocolRevision = 2;
  applyButtonMap(s);
  EXPECT_EQ(s.uiButtonCount, 18);
  EXPECT_EQ(s.buttonMap[4], 23);
  EXPECT_EQ(clampProfileCount(9), 5);
  EXPECT_EQ(clampLevelCount(5), 4);
  s.levelCount = 3;
  EXPECT_TRUE(s.levelOffered(2));
  EXPECT_FALSE(s.levelOffered(3));
  EXPECT_EQ(normaliseMacroMode(0), 8);
  EXPECT_EQ(normaliseMacroMode(10), 10);
  EXPECT_EQ(normaliseMacroMode(11), 8);
}

// The helpers the window uses on its own copy of the model, without a device link.
TEST(DeviceSettingsRules, ModelRecordsAndLevelsFromTheModelAlone) {
  DeviceSettings s;
  s.modelType = 12;
  const ButtonRecord stored0{0, 1, 2, 3};
  EXPECT_EQ(loadedModelType(s), 0);                 // no mouse loaded
  EXPECT_EQ(modelRecord(s, 20, stored0), stored0);  // no defaults to stand for

  s.currentDevicePath = "mouse";
  s.currentProfile = 1;
  for (ProfileSettings& p : s.profiles) p.factoryButtons[20] = {8, 0, 0, 0xFF};
  EXPECT_EQ(loadedModelType(s), 12);
  EXPECT_EQ(modelRecord(s, 20, stored0), (ButtonRecord{8, 0, 0, 0xFF}));  // a Long64 button past 16
  EXPECT_EQ(modelRecord(s, 20, ButtonRecord{5, 1, 6, 0}), (ButtonRecord{5, 1, 6, 0}));

  // The sole left-click button is found again for the current profile only.
  s.soleLeftClickButton = 7;
  storeModelButton(s, 0, 2, ButtonRecord{4, 1, 0, 0});
  EXPECT_EQ(s.profiles[0].buttons[2].record, (ButtonRecord{4, 1, 0, 0}));
  EXPECT_EQ(s.soleLeftClickButton, 7);
  storeModelButton(s, 1, 0, ButtonRecord{1, 0, 0, 0});
  storeModelButton(s, 1, 2, ButtonRecord{4, 1, 0, 0});
  EXPECT_EQ(s.soleLeftClickButton, 2);
  storeModelButton(s, 1, 20, stored0);
  EXPECT_EQ(s.profiles[1].buttons[20].record, (ButtonRecord{8, 0, 0, 0xFF}));

  EXPECT_TRUE(setLevelValues(s, 4, 0x50, 0x12));
  EXPECT_EQ(s.levels[4], (LevelPair{0x50, 0x12, true}));
  EXPECT_FALSE(setLevelValues(s, 5, 1, 1));
  EXPECT_FALSE(setLevelValues(s, -1, 1, 1));
}

}  // namespace
}  // namespace qkal::device
