// Write-back against every simulated model: the exact memory bytes each operation changes, the
// requests it sends, and the reset to factory defaults.
#include <gtest/gtest.h>

#include "LayoutAddresses.h"
#include "SyncRig.h"
#include "device/ButtonFunctions.h"
#include "device/Requests.h"
#include "sim/testing/AllModels.h"

namespace qkal::device {
namespace {

using testing::buttonAt;
using testing::levelAt;
using testing::MemoryDiff;
using testing::SyncRig;

bool isApplyLevel(const std::vector<uint8_t>& r) {
  if (r.size() == 9) return r[1] == 0x04 && r[2] == 0x01;
  return r[1] == 0x01 && r[2] == 0x07 && r[3] == 0x01;
}

class WriteEveryModel : public ::testing::TestWithParam<sim::SimModel> {
 protected:
  void SetUp() override {
    rig_ = std::make_unique<SyncRig>(sim::setupOf(GetParam()));
    rig_->load();
  }
  SyncRig& rig() { return *rig_; }
  bool short9() const { return GetParam().kind == sim::SimKind::Short9; }

 private:
  std::unique_ptr<SyncRig> rig_;
};

TEST_P(WriteEveryModel, AssignButtonWritesTheFourPlanesOfThatButtonOnly) {
  const int buttons = short9() ? 16 : 24;
  const int button = buttons - 1;
  const ButtonRecord record = Key(kModCtrl & 0x0F, 0x04);  // Ctrl + A
  const auto before = rig().image();
  ASSERT_TRUE(rig().sync().AssignButton(2, button, record).ok());

  MemoryDiff expected;
  for (int plane = 0; plane < 4; ++plane) {
    const uint32_t at = buttonAt(short9(), 2, button, plane);
    if (before[at] != record.bytes()[static_cast<size_t>(plane)])
      expected[at] = {before[at], record.bytes()[static_cast<size_t>(plane)]};
  }
  EXPECT_EQ(rig().changedSince(before), expected);
  EXPECT_FALSE(rig().mouse().live().unapplied);  // ApplyConfiguration followed
  EXPECT_EQ(rig().settings().profiles[2].buttons[static_cast<size_t>(button)].record, record);

  // "Default" goes to the mouse as function 0; the model shows the factory default.
  ASSERT_TRUE(rig().sync().AssignButton(2, button, DefaultFunction()).ok());
  EXPECT_EQ(rig().mouse().peek(buttonAt(short9(), 2, button, 0)), 0);
  const auto& f = GetParam().factoryButtons[static_cast<size_t>(button)];
  const ButtonRecord factory =
      f.function > 50 ? ButtonRecord{1, f.p1, f.p2, f.p3} : ButtonRecord{f.function, f.p1, f.p2, f.p3};
  EXPECT_EQ(rig().settings().profiles[2].buttons[static_cast<size_t>(button)].record, factory);

  EXPECT_EQ(rig().sync().AssignButton(5, 0, record).status, SyncStatus::InvalidArgument);
  EXPECT_EQ(rig().sync().AssignButton(0, buttons, record).status, SyncStatus::InvalidArgument);
}

TEST_P(WriteEveryModel, ProfileThenLevelClickPersistInOneStep) {
  const auto before = rig().image();
  ASSERT_TRUE(rig().sync().SelectProfile(2).ok());
  ASSERT_TRUE(rig().sync().SelectLevel(1).ok());
  EXPECT_EQ(rig().mouse().live().profile, 2);
  EXPECT_EQ(rig().mouse().live().level, 1);
  EXPECT_EQ(rig().sync().persistMask(), kPersistProfile | kPersistLevel);

  rig().mouse().clearLog();
  ASSERT_TRUE(rig().sync().PersistSelection().ok());
  EXPECT_EQ(rig().mouse().requests().size(), 2u);  // one byte write each
  EXPECT_EQ(rig().changedSince(before), (MemoryDiff{{0x02, {0, 1}}, {short9() ? 0x0Eu : 0x01u, {0, 2}}}));
  EXPECT_EQ(rig().sync().persistMask(), 0u);

  rig().mouse().clearLog();
  ASSERT_TRUE(rig().sync().PersistSelection().ok());
  EXPECT_TRUE(rig().mouse().requests().empty());
  EXPECT_EQ(rig().sync().SelectLevel(4).status, SyncStatus::InvalidArgument);
}

TEST_P(WriteEveryModel, LevelFlushAppliesOnlyTheCurrentLevel) {
  const auto before = rig().image();
  ASSERT_TRUE(rig().sync().SetLevelValues(2, 33, 44).ok());
  rig().mouse().clearLog();
  ASSERT_TRUE(rig().sync().FlushLevels().ok());
  for (const auto& r : rig().mouse().requests()) EXPECT_FALSE(isApplyLevel(r));
  EXPECT_EQ(rig().changedSince(before),
            (MemoryDiff{{levelAt(short9(), 2), {before[levelAt(short9(), 2)], 33}},
                        {levelAt(short9(), 2) + 1, {before[levelAt(short9(), 2) + 1], 44}}}));
  EXPECT_FALSE(rig().settings().levels[2].dirty);

  ASSERT_TRUE(rig().sync().SetLevelValues(0, 7, 9).ok());
  rig().mouse().clearLog();
  ASSERT_TRUE(rig().sync().FlushLevels().ok());
  const auto requests = rig().mouse().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(isApplyLevel(requests.front()));
  EXPECT_EQ(rig().mouse().live().levels[0], (std::array<uint8_t, 2>{7, 9}));
  EXPECT_EQ(rig().mouse().peek(levelAt(short9(), 0)), 7);

  // Nothing dirty: nothing sent.
  rig().mouse().clearLog();
  ASSERT_TRUE(rig().sync().FlushLevels().ok());
  EXPECT_TRUE(rig().mouse().requests().empty());
}

TEST_P(WriteEveryModel, ControlSettingsChangeOnlyTheirBits) {
  const uint32_t cb = short9() ? 0x0F : 0x0E;
  struct Step {
    std::function<void(DeviceSettings&)> change;
    std::function<SyncResult(SettingsSync&)> write;
    uint8_t expected;
  } steps[] = {
      {[](DeviceSettings& s) { s.reportRateCode = 3; }, [](SettingsSync& s) { return s.WriteReportRate(); }, 0x30},
      {[](DeviceSettings& s) { s.angleSnapping = true; }, [](SettingsSync& s) { return s.WriteAngleSnapping(); }, 0x31},
      {[](DeviceSettings& s) { s.liftLevel = 5; }, [](SettingsSync& s) { return s.WriteLiftLevel(); }, 0x3B},
  };
  for (const Step& step : steps) {
    const auto before = rig().image();
    step.change(rig().settings());
    ASSERT_TRUE(step.write(rig().sync()).ok());
    EXPECT_EQ(rig().changedSince(before), (MemoryDiff{{cb, {before[cb], step.expected}}}));
    EXPECT_FALSE(rig().mouse().live().unapplied);
  }
}

TEST_P(WriteEveryModel, ManualLiftValueKeepsTheModelHighByte) {
  const uint32_t lift = short9() ? 0x0C : 0x0B;
  ASSERT_TRUE(rig().sync().SetManualLiftValue(0x3456).ok());
  const bool keepsHigh = GetParam().modelType == 12 || GetParam().modelType == 13;
  EXPECT_EQ(rig().mouse().peek(lift), 0x56);
  EXPECT_EQ(rig().mouse().peek(lift + 1), keepsHigh ? 0x12 : 0x34);
  EXPECT_EQ(rig().settings().liftValue, 0x3456);
  rig().load();
  EXPECT_EQ(rig().settings().liftValue, keepsHigh ? 0x56 : 0x3456);
}

TEST_P(WriteEveryModel, DeclinedCalibrationRestoresTheSavedLift) {
  const uint16_t saved = rig().settings().liftValue;
  bool calibratingInDialog = false;
  rig().sync().hooks().calibrationDialog = [&] {
    calibratingInDialog = rig().sync().calibrating() && rig().mouse().live().calibrating;
    rig().mouse().liftReading(0x0777);
    return false;
  };
  EXPECT_EQ(rig().sync().CalibrateLift().status, SyncStatus::Cancelled);
  EXPECT_TRUE(calibratingInDialog);
  EXPECT_FALSE(rig().sync().calibrating());
  EXPECT_FALSE(rig().mouse().live().calibrating);
  EXPECT_EQ(rig().settings().liftValue, saved);
  const bool model1213 = GetParam().modelType == 12 || GetParam().modelType == 13;
  EXPECT_EQ(rig().mouse().live().lift, model1213 ? (saved | 0x1200) : saved);

  rig().sync().hooks().calibrationDialog = [&] { return true; };
  EXPECT_TRUE(rig().sync().CalibrateLift().ok());
  EXPECT_FALSE(rig().mouse().live().calibrating);
}

TEST_P(WriteEveryModel, ResetWritesTheFactoryImageAndReloads) {
  const sim::SimModel& m = GetParam();
  const MemoryMap& map = rig().map();
  // Dirty the configuration first: a button, a level, a macro entry.
  ASSERT_TRUE(rig().sync().AssignButton(1, 0, NoFunction()).ok());
  const uint8_t junk[4] = {0x70, 0x04, 0x40, 0x00};
  rig().mouse().poke(map.directoryBase, junk);
  rig().mouse().poke(levelAt(short9(), 3), junk);

  EXPECT_EQ(rig().sync().ResetToDefaults().status, SyncStatus::Cancelled);  // no confirmation hook
  bool asked = false, cleared = false, busySeen = false;
  rig().sync().hooks().beforeResetConfirmation = [&] { cleared = !asked; };
  rig().sync().hooks().confirmReset = [&] { return asked = true; };
  rig().sync().hooks().progress = [&](double) { busySeen = busySeen || rig().sync().bulkWriteBusy().load(); };
  ASSERT_TRUE(rig().sync().ResetToDefaults().ok());
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(busySeen);
  EXPECT_FALSE(rig().sync().bulkWriteBusy().load());

  struct Defaults {
    int model;
    std::array<uint8_t, 4> steps;
    int level;
  } const table[] = {{11, {20, 40, 60, 100}, 1}, {12, {16, 32, 48, 70}, 1}, {13, {8, 16, 32, 48}, 2}};
  const Defaults* d = nullptr;
  for (const auto& t : table)
    if (t.model == m.modelType) d = &t;
  ASSERT_NE(d, nullptr);
  const DeviceSettings& s = rig().settings();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s.levels[i], (LevelPair{d->steps[i], d->steps[i], false})) << i;
  EXPECT_EQ(s.currentLevel, d->level);
  EXPECT_EQ(rig().mouse().live().level, d->level);
  EXPECT_EQ(rig().mouse().peek(0x02), d->level);
  EXPECT_EQ(s.currentProfile, 0);
  EXPECT_EQ(s.reportRateCode, 1);
  EXPECT_EQ(rig().mouse().peek(short9() ? 0x0F : 0x0E), 0x10);
  EXPECT_EQ(rig().mouse().peek(map.enableFlags), 0);
  EXPECT_EQ(s.macroSlots[0].start, 0);
  EXPECT_EQ(rig().mouse().peek(map.directoryBase), 0);
  EXPECT_EQ(s.liftValue, decodeLiftValue(defaultLiftValue(s.generation(), m.modelType), m.modelType));
  // Button 0 of profile 1 is stored as 0 again: its factory default.
  EXPECT_EQ(rig().mouse().peek(buttonAt(short9(), 1, 0, 0)), 0);
  EXPECT_EQ(s.profiles[1].buttons[0].record, (ButtonRecord{4, 1, 0, 0}));
  if (short9()) {
    EXPECT_EQ(rig().mouse().peek(profileAddress(map, 2)), 0x12);
    EXPECT_EQ(rig().mouse().peek(buttonAt(short9(), 2, 3, 0)), 1);
  } else {
    EXPECT_EQ(rig().mouse().peek(profileAddress(map, 3) + 2), 7);
    EXPECT_EQ(s.profiles[3].colour, (ProfileColour{0xFF, 0, 0xFF}));
    for (int b : {3, 4, 5, 6, 10, 11, 12, 13, 14, 15}) {
      const bool defaultIsNone = m.factoryButtons[static_cast<size_t>(b)].function == 1;
      EXPECT_EQ(rig().mouse().peek(buttonAt(short9(), 0, b, 0)), defaultIsNone ? 0 : 1) << b;
    }
    EXPECT_EQ(rig().mouse().peek(buttonAt(short9(), 0, 7, 0)), 0);
  }
  EXPECT_TRUE(rig().settings().currentDevicePath == rig().mouse().path());
}

INSTANTIATE_TEST_SUITE_P(AllModels, WriteEveryModel, sim::allSimModels(), sim::SimModelName{});

TEST(Write, OperationsWithoutALoadedMouseSendNothing) {
  SyncRig rig{std::string("short9")};
  EXPECT_EQ(rig.sync().SelectProfile(1).status, SyncStatus::NoDevice);
  EXPECT_EQ(rig.sync().FlushLevels().status, SyncStatus::NoDevice);
  EXPECT_EQ(rig.sync().AssignButton(0, 0, NoFunction()).status, SyncStatus::NoDevice);
  EXPECT_EQ(rig.sync().ResetToDefaults().status, SyncStatus::NoDevice);
  EXPECT_TRUE(rig.mouse().requests().empty());
}

}  // namespace
}  // namespace qkal::device
