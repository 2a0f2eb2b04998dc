// The command set against the simulated mice: memory reads and writes with the cache, block
// splitting, the bytes each command sends, the selection, the mode rule and failures.
#include <gtest/gtest.h>

#include <numeric>

#include "HookedBackend.h"
#include "LayoutAddresses.h"
#include "base/Hex.h"
#include "device/Commands.h"
#include "device/Discovery.h"
#include "device/MemoryMap.h"
#include "device/Requests.h"
#include "device/Transport.h"
#include "sim/SimHidBackend.h"
#include "sim/testing/AllModels.h"

namespace qkal::device {
namespace {

// One simulated mouse, probed and selected.
struct Rig {
  explicit Rig(const std::string& devices) : backend(sim::makeSimBackend(devices, clock)), link(*backend, clock) {
    EXPECT_GE(EnumerateDevices(link), 1u);
    path = DevicePathAt(link, 0);
    EXPECT_EQ(SelectDevice(link, path), Status::Ok);
    mouse().clearLog();
  }
  explicit Rig(const sim::DeviceSetup& setup)
      : backend(std::make_unique<sim::SimHidBackend>(clock)), link(*backend, clock) {
    backend->add(setup);
    EXPECT_EQ(EnumerateDevices(link), 1u);
    path = DevicePathAt(link, 0);
    EXPECT_EQ(SelectDevice(link, path), Status::Ok);
    mouse().clearLog();
  }
  sim::SimMouse& mouse(size_t i = 0) { return backend->device(i); }
  Generation generation() { return *link.generation(path); }
  // The requests the mouse received since the last clear, as hex (report ID first).
  std::vector<std::string> requests(size_t i = 0) {
    std::vector<std::string> out;
    for (const auto& r : mouse(i).requests()) out.push_back(toHex(r));
    return out;
  }
  uint64_t transfers() { return mouse().counts().transfers; }

  platform::VirtualClock clock;
  std::unique_ptr<sim::SimHidBackend> backend;
  DeviceLink link;
  std::string path;
};

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + 7 * i);
  return v;
}

class CommandsEveryModel : public ::testing::TestWithParam<sim::SimModel> {};

TEST_P(CommandsEveryModel, MemoryRoundTripAndCache) {
  Rig rig(sim::setupOf(GetParam()));
  const auto image = rig.mouse().memory();
  const uint32_t end = static_cast<uint32_t>(std::min<size_t>(image.size(), 2048));

  std::vector<uint8_t> read(end);
  ASSERT_EQ(ReadMemory(rig.link, 0, read, true, rig.path), Status::Ok);
  EXPECT_EQ(read, std::vector<uint8_t>(image.begin(), image.begin() + end));

  // Everything from 16 on is now cached: no transfer. Below 16 always goes to the device.
  const uint64_t before = rig.transfers();
  std::vector<uint8_t> again(end - 16);
  ASSERT_EQ(ReadMemory(rig.link, 16, again, true, rig.path), Status::Ok);
  EXPECT_EQ(rig.transfers(), before);
  std::vector<uint8_t> low(16);
  ASSERT_EQ(ReadMemory(rig.link, 0, low, true, rig.path), Status::Ok);
  EXPECT_GT(rig.transfers(), before);

  // A write invalidates what it wrote: the next cached read sees the device's bytes.
  const auto data = pattern(40, 0x31);
  const uint32_t at = memoryMap(rig.generation()).macroAreaStart;
  ASSERT_EQ(WriteMemory(rig.link, at, data, rig.path), Status::Ok);
  std::vector<uint8_t> back(40);
  ASSERT_EQ(ReadMemory(rig.link, at, back, true, rig.path), Status::Ok);
  EXPECT_EQ(back, data);
  for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(rig.mouse().peek(at + static_cast<uint32_t>(i)), data[i]);
}

TEST_P(CommandsEveryModel, WriteButtonFillsTheFourPlanes) {
  Rig rig(sim::setupOf(GetParam()));
  const bool short9 = rig.generation() == Generation::Short9;
  const int lastButton = short9 ? 15 : 23;
  const ButtonRecord record{5, 0x01, 0x06, 0x00};
  ASSERT_EQ(WriteButton(rig.link, 4, lastButton, record, true, rig.path), Status::Ok);
  for (int plane = 0; plane < 4; ++plane)
    EXPECT_EQ(rig.mouse().peek(testing::buttonAt(short9, 4, lastButton, plane)),
              record.bytes()[static_cast<size_t>(plane)]);
  EXPECT_FALSE(rig.mouse().live().unapplied);
  EXPECT_EQ(WriteButton(rig.link, 5, 0, record, false, rig.path), Status::BadArgument);
  EXPECT_EQ(WriteButton(rig.link, 0, lastButton + 1, record, false, rig.path), Status::BadArgument);
}

TEST_P(CommandsEveryModel, ControlByteCommandsChangeOnlyTheirBits) {
  Rig rig(sim::setupOf(GetParam()));
  const uint32_t cb = memoryMap(rig.generation()).controlByte;
  const uint8_t seed[1] = {0x80 | 0x30 | 0x0A | 0x01};  // bit 7, rate 3, lift level 5, snapping on
  ASSERT_EQ(WriteMemory(rig.link, cb, seed, rig.path), Status::Ok);
  ASSERT_EQ(SetReportRate(rig.link, 1, rig.path), Status::Ok);
  EXPECT_EQ(rig.mouse().peek(cb), 0x80 | 0x10 | 0x0A | 0x01);
  ASSERT_EQ(SetAngleSnapping(rig.link, false, rig.path), Status::Ok);
  EXPECT_EQ(rig.mouse().peek(cb), 0x80 | 0x10 | 0x0A);
  ASSERT_EQ(SetLiftLevel(rig.link, 0x0F, rig.path), Status::Ok);  // v & 7
  EXPECT_EQ(rig.mouse().peek(cb), 0x80 | 0x10 | 0x0E);
}

TEST_P(CommandsEveryModel, StoreLevelValuesClampsTheLevelToTheLiftBytes) {
  Rig rig(sim::setupOf(GetParam()));
  const MemoryMap& map = memoryMap(rig.generation());
  ASSERT_EQ(StoreLevelValues(rig.link, 1, 30, 31, rig.path), Status::Ok);
  EXPECT_EQ(rig.mouse().peek(map.levelBase + 2), 30);
  EXPECT_EQ(rig.mouse().peek(map.levelBase + 3), 31);
  ASSERT_EQ(StoreLevelValues(rig.link, 7, 0x34, 0x12, rig.path), Status::Ok);
  EXPECT_EQ(rig.mouse().peek(map.liftValue), 0x34);
  EXPECT_EQ(rig.mouse().peek(map.liftValue + 1), 0x12);
  uint16_t lift = 0;
  ASSERT_EQ(ReadLiftValue(rig.link, lift, rig.path), Status::Ok);
  EXPECT_EQ(lift, 0x1234);
}

TEST_P(CommandsEveryModel, StateAndSelection) {
  Rig rig(sim::setupOf(GetParam()));
  EXPECT_EQ(rig.mouse().live().selection, requests::kSelectedValue);
  ASSERT_EQ(SetProfile(rig.link, 2, rig.path), Status::Ok);
  ASSERT_EQ(SetLevel(rig.link, 1, rig.path), Status::Ok);
  DeviceState state;
  ASSERT_EQ(ReadState(rig.link, state, rig.path), Status::Ok);
  EXPECT_EQ(state.profile, 2);
  EXPECT_EQ(state.level(), 1);
  DeviceCounts counts;
  ASSERT_EQ(ReadCounts(rig.link, counts, rig.path), Status::Ok);
  EXPECT_EQ(counts.profiles, GetParam().profileCount);
  EXPECT_EQ(counts.levels, GetParam().levelCount);
}

INSTANTIATE_TEST_SUITE_P(AllModels, CommandsEveryModel, sim::allSimModels(), sim::SimModelName{});

TEST(Commands, BlockSplittingAt31And32And33Bytes) {
  struct Case {
    size_t length;
    std::vector<int> blocks;
  } cases[] = {{31, {31}}, {32, {32}}, {33, {32, 1}}, {0, {}}};
  for (const char* devices : {"short9", "long64"}) {
    for (const auto& c : cases) {
      Rig rig(devices);
      const auto data = pattern(c.length, 1);
      ASSERT_EQ(WriteMemory(rig.link, 0x500, data, rig.path), Status::Ok);
      std::vector<int> blocks;
      for (const auto& r : rig.mouse().requests()) {
        if (rig.generation() == Generation::Short9 && r[1] == 0x05 && r[2] == 0x02) blocks.push_back(r[6]);
        if (rig.generation() == Generation::Long64 && r[1] == 0x01 && r[2] == 0x03) blocks.push_back(r[5]);
      }
      EXPECT_EQ(blocks, c.blocks) << devices << " " << c.length;
      std::vector<uint8_t> back(c.length);
      ASSERT_EQ(ReadMemory(rig.link, 0x500, back, false, rig.path), Status::Ok);
      EXPECT_EQ(back, data);
    }
  }
}

TEST(Commands, WriteBlockOutsideOneTo32SendsNothing) {
  for (const char* devices : {"short9", "long64"}) {
    Rig rig(devices);
    const auto data = pattern(33, 1);
    EXPECT_EQ(WriteBlock(rig.link, 0x500, std::span(data).first(0), rig.path), Status::BadArgument);
    EXPECT_EQ(WriteBlock(rig.link, 0x500, data, rig.path), Status::BadArgument);
    EXPECT_EQ(rig.transfers(), 0u);
  }
}

TEST(Commands, Short9EightByteWriteGoldenBytes) {
  Rig rig("short9");
  const uint8_t data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  ASSERT_EQ(WriteBlock(rig.link, 0x0410, data, rig.path), Status::Ok);
  EXPECT_EQ(rig.requests(), (std::vector<std::string>{
                                "00 09 00 11 22 33 44 55 66",
                                "00 09 06 77 88 33 44 55 66",
                                "00 05 02 10 04 00 08 12 09",
                            }));
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(rig.mouse().peek(0x410 + i), data[i]);
}

TEST(Commands, GoldenBytesAsTheMouseReceivesThem) {
  Rig s9("short9");
  ASSERT_EQ(WriteByte(s9.link, 0x31, 0xAB, s9.path), Status::Ok);
  ASSERT_EQ(EndLiftCalibration(s9.link, 1, s9.path), Status::Ok);
  ASSERT_EQ(SetReportRate(s9.link, 3, s9.path), Status::Ok);
  const uint8_t cb = s9.mouse().peek(kShort9Map.controlByte);
  const uint8_t cbX = 0x05 ^ 0x01 ^ 0x0F ^ cb ^ 0x12;
  EXPECT_EQ(s9.requests(), (std::vector<std::string>{
                               "00 05 01 31 00 00 ab 12 8c",  // WriteByte
                               "00 04 07 00 00 00 00 12 11",  // EndLiftCalibration: keep is not sent
                               "00 05 00 0f 00 00 00 12 18",  // read the control byte
                               "00 05 01 0f 00 00 " + toHex(std::span(&cb, 1)) + " 12 " + toHex(std::span(&cbX, 1)),
                               "00 08 00 00 00 00 0c 12 16",  // ApplyConfiguration
                           }));

  Rig l64("long64");
  const uint8_t data[2] = {0xA1, 0xB2};
  ASSERT_EQ(WriteMemory(l64.link, 0x0123, data, l64.path), Status::Ok);
  const auto req = l64.mouse().requests();
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(toHex(std::span(req[0]).first(9)), "01 01 03 23 01 02 a1 b2 00");
  EXPECT_EQ(req[0][63], 0x01 ^ 0x03 ^ 0x23 ^ 0x01 ^ 0x02 ^ 0xA1 ^ 0xB2);
}

TEST(Commands, Long64ModeRuleWrapsTheOperationOnlyWhenTheBitIsClear) {
  Rig rig("long64");
  rig.mouse().unplug();  // the probe asked for the mode; a replugged mouse has forgotten it
  rig.mouse().replug();
  rig.mouse().clearLog();
  ASSERT_FALSE(rig.mouse().live().modeBit);
  ASSERT_EQ(SetProfile(rig.link, 3, rig.path), Status::Ok);
  auto commands = [&] {
    std::vector<std::string> out;
    for (const auto& r : rig.mouse().requests()) out.push_back(toHex(std::span(r).subspan(1, 4)));
    rig.mouse().clearLog();
    return out;
  };
  EXPECT_EQ(commands(), (std::vector<std::string>{"00 00 00 00", "00 12 12 00", "01 07 02 03", "00 12 12 00"}));
  ASSERT_TRUE(rig.mouse().live().modeBit);  // the simulated mouse keeps the mode once asked
  ASSERT_EQ(SetProfile(rig.link, 1, rig.path), Status::Ok);
  EXPECT_EQ(commands(), (std::vector<std::string>{"00 00 00 00", "01 07 02 01"}));
  ASSERT_EQ(SetReportRate(rig.link, 0, rig.path), Status::Ok);  // always wrapped
  const auto rate = commands();
  ASSERT_EQ(rate.size(), 5u);
  EXPECT_EQ(rate.front(), "00 12 12 00");
  EXPECT_EQ(rate.back(), "00 12 12 00");
  EXPECT_EQ(rate[3], "01 04 00 00");
}

TEST(Commands, SelectionMarksOnlyTheChosenMouse) {
  Rig rig("short9;long64");
  EXPECT_EQ(rig.mouse(0).live().selection, 13);
  EXPECT_EQ(rig.mouse(1).live().selection, 0);
  const std::string second = DevicePathAt(rig.link, 1);
  ASSERT_EQ(SelectDevice(rig.link, second), Status::Ok);
  EXPECT_EQ(rig.mouse(0).live().selection, 0);
  EXPECT_EQ(rig.mouse(1).live().selection, 13);
  EXPECT_EQ(SelectDevice(rig.link, "not listed"), Status::UnknownDevice);
}

TEST(Commands, SelectionGivesUpOnAMouseThatNeverEchoes) {
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("long64", clock);
  testing::HookedBackend backend(*sim);
  DeviceLink link(backend, clock);
  ASSERT_EQ(EnumerateDevices(link), 1u);
  backend.rewriteGet = [](std::span<uint8_t> r) { r[6] = 0x77; };
  sim->device(0).clearLog();
  EXPECT_EQ(SelectDevice(link, DevicePathAt(link, 0)), Status::NotConfirmed);
  EXPECT_EQ(sim->device(0).requests().size(), 2u * 10u);  // ten rounds of the request pair
  // The device-list lock is free again.
  EXPECT_EQ(DevicePathAt(link, 0), sim->device(0).path());
}

TEST(Commands, FailuresArePassedUp) {
  Rig rig("short9;long64");
  for (size_t i = 0; i < 2; ++i) {
    const std::string path = DevicePathAt(rig.link, i);
    std::vector<uint8_t> buf(8, 0xEE);
    rig.mouse(i).setBusyForever(true);
    const int64_t start = rig.clock.nowMs();
    EXPECT_EQ(ReadMemory(rig.link, 0x100, buf, false, path), Status::Busy);
    EXPECT_LE(rig.clock.nowMs() - start, kBusyPollMs + 1);
    EXPECT_EQ(buf, std::vector<uint8_t>(8, 0xEE));
    const uint8_t one[1] = {1};
    EXPECT_EQ(WriteMemory(rig.link, 0x100, one, path), Status::Busy);
    rig.mouse(i).setBusyForever(false);
    // The transport lock was released: the next command works.
    EXPECT_EQ(ReadMemory(rig.link, 0x100, buf, false, path), Status::Ok);

    rig.mouse(i).unplug();
    EXPECT_EQ(ApplyConfiguration(rig.link, path), Status::OpenFailed);
    rig.mouse(i).replug();
    EXPECT_EQ(ApplyConfiguration(rig.link, path), Status::Ok);
  }
  EXPECT_EQ(ApplyConfiguration(rig.link, "unknown"), Status::UnknownDevice);
}

TEST(Commands, AFailedBlockEndsTheWrite) {
  platform::VirtualClock clock;
  auto sim = sim::makeSimBackend("long64", clock);
  testing::HookedBackend backend(*sim);
  DeviceLink link(backend, clock);
  ASSERT_EQ(EnumerateDevices(link), 1u);
  const std::string path = DevicePathAt(link, 0);
  int blocks = 0;
  backend.failSet = [&](std::span<const uint8_t> r) { return r[1] == 0x01 && r[2] == 0x03 && ++blocks == 2; };
  sim->device(0).clearLog();
  const auto data = pattern(96, 3);
  EXPECT_EQ(WriteMemory(link, 0x600, data, path), Status::SendFailed);
  EXPECT_EQ(blocks, 2);  // no third block after the failed second one
  EXPECT_EQ(sim->device(0).requests().size(), 1u);
}

TEST(Commands, Short9LiftAndCalibrationRequests) {
  Rig rig("short9");
  ASSERT_EQ(SetLiftValue(rig.link, 0x12DC, rig.path), Status::Ok);
  ASSERT_EQ(BeginLiftCalibration(rig.link, rig.path), Status::Ok);
  ASSERT_EQ(EndLiftCalibration(rig.link, 0, rig.path), Status::Ok);
  ASSERT_EQ(ApplyLevelValues(rig.link, 1, 20, 40, rig.path), Status::Ok);
  EXPECT_EQ(rig.requests(), (std::vector<std::string>{
                                "00 04 08 dc 12 00 00 12 d0",
                                "00 04 06 00 00 00 00 12 10",
                                "00 04 07 00 00 00 00 12 11",
                                "00 04 01 01 14 28 00 12 2a",
                            }));
}

}  // namespace
}  // namespace qkal::device
