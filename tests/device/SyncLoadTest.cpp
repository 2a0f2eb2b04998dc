// The full load against every simulated model: the decoded model, the memory-end probe, the
// requests it costs (no read the cache could have served), two mice, the upgrade seam, and a
// mouse unplugged in the middle of a load.
#include <gtest/gtest.h>

#include <set>

#include "LayoutAddresses.h"
#include "SyncRig.h"
#include "device/Commands.h"
#include "device/Requests.h"
#include "sim/testing/AllModels.h"

namespace qkal::device {
namespace {

using testing::SyncRig;

// Address of a memory read request, or nothing for any other request.
std::optional<uint32_t> readAddress(const std::vector<uint8_t>& r) {
  if (r.size() == 9 && r[1] == 0x05 && r[2] == 0x00) return r[3] | r[4] << 8 | r[5] << 16;
  if (r.size() == 64 && r[1] == 0x01 && r[2] == 0x00 && r[3] == 0x00) return r[4] | r[5] << 8;
  return std::nullopt;
}

// Reads the memory-end probe needs on a fresh mouse of this size (both markers present): the
// two top bytes, then each halved candidate down to the first that is not a marker.
int probeReads(uint32_t memoryBytes) {
  switch (memoryBytes) {
    case 65536:
      return 2;  // 0xFFFE..F, 0x7FFE..F (no marker: stop)
    case 8192:
      return 5;  // top, 0x7FFF, 0x3FFF, 0x1FFF (markers), 0x0FFF (stop)
    case 4096:
      return 6;  // ... 0x0FFF (marker), 0x07FF (stop)
    case 2048:
      return 6;  // every candidate down to 0x07FF holds a marker
    default:
      return -1;
  }
}

class LoadEveryModel : public ::testing::TestWithParam<sim::SimModel> {};

TEST_P(LoadEveryModel, DecodesTheFactoryConfiguration) {
  const sim::SimModel& m = GetParam();
  SyncRig rig(sim::setupOf(m));
  std::vector<double> progress;
  rig.sync().hooks().progress = [&](double v) { progress.push_back(v); };
  int reloads = 0;
  rig.sync().reloadEvent().add([&] {
    ++reloads;
    EXPECT_FALSE(rig.sync().loading());
  });
  rig.load();

  const DeviceSettings& s = rig.settings();
  const bool short9 = m.kind == sim::SimKind::Short9;
  EXPECT_EQ(s.currentDevicePath, rig.mouse().path());
  EXPECT_EQ(s.generation(), short9 ? Generation::Short9 : Generation::Long64);
  EXPECT_EQ(s.macroAreaEnd, m.memoryBytes - 1);
  EXPECT_EQ(s.profileCount, m.profileCount);
  EXPECT_EQ(s.levelCount, m.levelCount);
  EXPECT_EQ(s.maxDpiStep, m.maxDpiStep);
  EXPECT_EQ(s.uiButtonCount, short9 ? 12 : 18);
  const auto steps = sim::factoryLevels(m.modelType);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(s.levels[i], (LevelPair{steps[i], steps[i], false})) << i;
  const uint16_t lift = sim::factoryLift(sim::setupOf(m));
  EXPECT_EQ(s.liftValue, decodeLiftValue(lift, m.modelType));
  EXPECT_EQ(s.levels[4], (LevelPair{static_cast<uint8_t>(lift & 0xFF), static_cast<uint8_t>(lift >> 8), false}));
  EXPECT_EQ(s.reportRateCode, 1);
  EXPECT_FALSE(s.angleSnapping);
  EXPECT_EQ(s.currentProfile, 0);
  EXPECT_EQ(s.currentLevel, 0);

  const size_t buttons = short9 ? 16 : 24;
  for (int p = 0; p < 5; ++p) {
    const ProfileSettings& prof = s.profiles[static_cast<size_t>(p)];
    EXPECT_EQ(prof.name, u"Profile " + std::u16string(1, static_cast<char16_t>(u'1' + p)));
    EXPECT_EQ(prof.profileSkip, 0);
    for (size_t b = 0; b < buttons; ++b) {
      const auto& f = m.factoryButtons[b];
      // Vendor codes are stored as 0 and shown as their factory default, function 1.
      const ButtonRecord expected =
          f.function > 50 ? ButtonRecord{1, f.p1, f.p2, f.p3} : ButtonRecord{f.function, f.p1, f.p2, f.p3};
      EXPECT_EQ(prof.buttons[b].record, expected) << "profile " << p << " button " << b;
    }
  }
  EXPECT_EQ(s.profiles[0].name.size(), 9u);
  EXPECT_EQ(s.profiles[0].factoryButtons[0], (ButtonRecord{4, 1, 0, 0}));
  EXPECT_EQ(s.soleLeftClickButton, 0);
  for (const MacroSlot& slot : s.macroSlots) {
    EXPECT_EQ(slot.start, 0);
    EXPECT_EQ(slot.mode, 8);
  }

  EXPECT_EQ(reloads, 1);
  ASSERT_FALSE(progress.empty());
  for (size_t i = 1; i + 1 < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]) << i;
  EXPECT_NEAR(progress[progress.size() - 2], 1.0, 0.1);
  EXPECT_EQ(progress.back(), 0.0);  // reset when the load ends
  EXPECT_FALSE(rig.sync().progressShown());
  EXPECT_EQ(rig.mouse().live().selection, 13);
}

TEST_P(LoadEveryModel, ReadsEachByteOnceWithTheLeastRequests) {
  const sim::SimModel& m = GetParam();
  SyncRig rig(sim::setupOf(m));
  EnumerateDevices(rig.link());
  rig.mouse().clearLog();
  ASSERT_TRUE(rig.sync().LoadDevice().ok());

  const bool short9 = m.kind == sim::SimKind::Short9;
  const int blockReads = short9 ? (0x400 + 6) / 7 : (0x800 + 60) / 61;
  std::set<uint32_t> addresses;
  int reads = 0;
  for (const auto& r : rig.mouse().requests()) {
    if (const auto a = readAddress(r)) {
      ++reads;
      EXPECT_TRUE(addresses.insert(*a).second) << "address " << *a << " read twice";
    }
  }
  EXPECT_EQ(reads, probeReads(m.memoryBytes) + blockReads);
  // Selection (set, poll), the mode request (Long64), state, counts (Short9 asks), the reads.
  const size_t least = 2 + (short9 ? 0 : 1) + 1 + (short9 ? 1 : 0) + static_cast<size_t>(reads);
  EXPECT_EQ(rig.mouse().requests().size(), least);
}

TEST_P(LoadEveryModel, DecodesStoredMacrosAndFunctionZeroButtons) {
  const sim::SimModel& m = GetParam();
  SyncRig rig(sim::setupOf(m));
  const MemoryMap& map = memoryMap(m.kind == sim::SimKind::Short9 ? Generation::Short9 : Generation::Long64);
  const uint32_t start = map.macroAreaStart + 0x10;
  // Slot 3: "Ab" (name field of 32 bytes), two instructions, mode byte 0 (read as 8).
  std::vector<uint8_t> image(34 + 3, 0);
  image[0] = 0x20;
  image[1] = 'A';
  image[3] = 'b';
  image[33] = 0x83;
  image[34] = 0x04;
  image[35] = 0x01;
  const uint32_t entry = map.directoryBase + 12;
  const uint8_t dir[4] = {static_cast<uint8_t>(start & 0xFF), static_cast<uint8_t>(start >> 8),
                          static_cast<uint8_t>(image.size()), 0};
  rig.mouse().poke(start, image);
  rig.mouse().poke(entry, dir);
  const uint8_t modes[2] = {0, 10};
  rig.mouse().poke(map.macroModeBytes + 3, modes);
  // Button 1 of profile 2 holds function 0: the model shows its factory default.
  const uint8_t zero[1] = {0};
  rig.mouse().poke(testing::buttonAt(m.kind == sim::SimKind::Short9, 2, 1, 0), zero);
  rig.load();

  const MacroSlot& slot = rig.settings().macroSlots[3];
  EXPECT_EQ(slot.name, u"Ab");
  EXPECT_EQ(slot.start, start);
  EXPECT_EQ(slot.dataAddress, start + 33);
  EXPECT_EQ(slot.totalLength, image.size());
  EXPECT_EQ(slot.mode, 8);
  EXPECT_EQ(rig.settings().macroSlots[4].mode, 10);
  const auto& f = m.factoryButtons[1];
  EXPECT_EQ(rig.settings().profiles[2].buttons[1].record, (ButtonRecord{f.function, f.p1, f.p2, f.p3}));
}

TEST_P(LoadEveryModel, WritesMissingEndMarkersAndFindsTheEnd) {
  const sim::SimModel& m = GetParam();
  SyncRig rig(sim::setupOf(m));
  const uint8_t zeros[2] = {0, 0};
  rig.mouse().poke(m.memoryBytes - 2, zeros);
  rig.load();
  EXPECT_EQ(rig.mouse().peek(m.memoryBytes - 1), 0x12);
  EXPECT_EQ(rig.mouse().peek(m.memoryBytes - 2), 0x12);
  EXPECT_EQ(rig.settings().macroAreaEnd, m.memoryBytes - 1);
}

// The mouse disappears at each of a spread of transfers of the load: the load fails within the
// bounded polls, leaves no device current, and the load after the mouse is back gives the same
// model as an undisturbed one.
TEST_P(LoadEveryModel, UnpluggedMidLoadFailsBoundedAndNextLoadRepairs) {
  const sim::SimModel& m = GetParam();
  SyncRig clean(sim::setupOf(m));
  clean.load();

  SyncRig rig(sim::setupOf(m));
  rig.load();
  rig.settings().profiles[1].name = u"stale";
  for (uint64_t at : {3u, 20u, 60u, 200u}) {
    rig.mouse().clearLog();
    rig.mouse().unplugAtTransfer(at);
    const int64_t t0 = rig.clock().nowMs();
    const SyncResult r = rig.sync().LoadDevice();
    const int64_t took = rig.clock().nowMs() - t0;
    if (rig.mouse().plugged()) continue;  // the load was shorter than `at` transfers
    EXPECT_EQ(r.status, SyncStatus::DeviceFailed) << "at " << at;
    EXPECT_TRUE(rig.settings().currentDevicePath.empty());
    EXPECT_LT(took, 2000) << "at " << at;
    EXPECT_FALSE(rig.sync().loading());
    rig.mouse().replug();
    rig.load();
    EXPECT_EQ(rig.settings().profiles[1].name, clean.settings().profiles[1].name);
    EXPECT_EQ(rig.settings().currentDevicePath, rig.mouse().path());
    EXPECT_EQ(rig.settings().macroAreaEnd, clean.settings().macroAreaEnd);
    EXPECT_EQ(rig.settings().levels, clean.settings().levels);
  }
}

INSTANTIATE_TEST_SUITE_P(AllModels, LoadEveryModel, sim::allSimModels(), sim::SimModelName{});

TEST(Load, TwoMiceLoadTheFirstAndDeselectTheSecond) {
  for (const char* devices : {"short9;long64", "long64;short9"}) {
    SyncRig rig{std::string(devices)};
    rig.load();
    EXPECT_EQ(rig.settings().currentDevicePath, rig.mouse(0).path()) << devices;
    EXPECT_EQ(rig.mouse(0).live().selection, 13) << devices;
    EXPECT_EQ(rig.mouse(1).live().selection, 0) << devices;
    EXPECT_EQ(rig.settings().generation(), rig.link().record(rig.mouse(0).path())->generation());
  }
}

TEST(Load, NoDeviceLeavesNoneCurrentAndStillPulses) {
  platform::VirtualClock clock;
  sim::SimHidBackend backend(clock);
  DeviceLink link(backend, clock);
  DeviceSettings settings;
  settings.currentDevicePath = "old";
  SettingsSync sync(link, settings);
  EXPECT_EQ(sync.RunLoader().status, SyncStatus::NoDevice);
  EXPECT_TRUE(settings.currentDevicePath.empty());
  EXPECT_EQ(sync.reloadEvent().pulses(), 1u);
}

TEST(Load, UpgradeCheckRunsUntilItReportsNothingToDo) {
  SyncRig rig{std::string("long64")};
  int calls = 0;
  rig.sync().hooks().upgradeCheck = [&] { return ++calls < 3; };
  const int64_t t0 = rig.clock().nowMs();
  rig.load();
  EXPECT_EQ(calls, 3);
  EXPECT_GE(rig.clock().nowMs() - t0, 2000);  // 1 s after each upgrade

  // A check that always reports work is asked a bounded number of times.
  calls = 0;
  rig.sync().hooks().upgradeCheck = [&] { return ++calls > 0; };
  rig.load();
  EXPECT_EQ(calls, kMaxUpgradeRounds);
}

TEST(Load, SecondLoadWhileLoadingIsRefused) {
  SyncRig rig{std::string("short9")};
  SyncResult inner;
  rig.sync().hooks().upgradeCheck = [&] {
    inner = rig.sync().LoadDevice();
    return false;
  };
  rig.load();
  EXPECT_EQ(inner.status, SyncStatus::AlreadyLoading);
}

TEST(FirmwareTest, ThresholdsAndVariants) {
  struct Case {
    int revision, product, firmware, variant;
    bool needs;
  } cases[] = {
      {0, 0x0E01, 35, 1, true},  {0, 0x0E01, 36, 1, false}, {0, 0x0E01, 36, 2, true},  {0, 0x0E02, 40, 1, true},
      {0, 0x0E02, 40, 2, false}, {1, 0x0E03, 11, 3, true},  {1, 0x0E03, 12, 3, false}, {1, 0x0E03, 12, 4, true},
      {2, 0x0E04, 20, 3, true},  {2, 0x0E04, 20, 4, false},
  };
  for (const Case& c : cases) {
    DeviceRecord r;
    r.protocolRevision = c.revision;
    r.productId = static_cast<uint16_t>(c.product);
    r.firmwareVersion = c.firmware;
    r.firmwareVariant = c.variant;
    EXPECT_EQ(FirmwareNeedsUpgrade(r), c.needs) << c.product << " fw " << c.firmware << " var " << c.variant;
  }
  SyncRig rig{std::string("short9:firmware=30;long64;long64:firmware=10;short9")};
  EnumerateDevices(rig.link());
  const UpgradeCounts counts = FirmwareNeedsUpgrade(rig.link());
  EXPECT_EQ(counts.short9, 1);
  EXPECT_EQ(counts.long64, 1);
}

}  // namespace
}  // namespace qkal::device
