// Requests and replies of the simulated firmware, for every model.
#include <gtest/gtest.h>

#include "SimLink.h"
#include "platform/clock/Clock.h"
#include "sim/SimHidBackend.h"
#include "sim/SimLayout.h"
#include "sim/testing/AllModels.h"

namespace qkal::sim {
namespace {

using test::SimLink;

class SimProtocol : public ::testing::TestWithParam<SimModel> {
 protected:
  SimProtocol() : mouse_(backend_.add(setupOf(GetParam()))), link_(backend_, mouse_.path()) {}
  bool long64() const { return GetParam().kind == SimKind::Long64; }

  // Reads `length` bytes of memory at `address` with the generation's read request.
  std::vector<uint8_t> readMemory(uint32_t address, size_t length) {
    std::vector<uint8_t> out;
    while (out.size() < length) {
      const uint32_t a = address + static_cast<uint32_t>(out.size());
      std::vector<uint8_t> reply;
      size_t chunk;
      if (long64()) {
        reply = link_.ask({0x01, 0x00, 0x00, uint8_t(a), uint8_t(a >> 8)});
        chunk = 61;
      } else {
        reply = link_.ask({0x05, 0x00, uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), 0x00, 0x12});
        chunk = 7;
      }
      EXPECT_EQ(reply.at(1) & 0x3F, 0x00);
      for (size_t k = 0; k < chunk && out.size() < length; ++k) out.push_back(reply.at(2 + k));
    }
    return out;
  }

  // Writes up to 32 bytes with the generation's block write.
  void writeBlock(uint32_t address, const std::vector<uint8_t>& data) {
    if (long64()) {
      std::vector<uint8_t> r(64, 0);
      r[0] = 1;
      r[1] = 0x01;
      r[2] = 0x03;
      r[3] = uint8_t(address);
      r[4] = uint8_t(address >> 8);
      r[5] = uint8_t(data.size());
      std::copy(data.begin(), data.end(), r.begin() + 6);
      for (size_t k = 1; k < 63; ++k) r[63] ^= r[k];
      ASSERT_TRUE(link_.device().setFeature(r));
      return;
    }
    std::vector<uint8_t> stage(9, 0);
    for (size_t o = 0; o < data.size(); o += 6) {
      stage[1] = 0x09;
      stage[2] = uint8_t(o);
      for (size_t k = 0; k < 6 && o + k < data.size(); ++k) stage[3 + k] = data[o + k];
      ASSERT_TRUE(link_.device().setFeature(stage));
    }
    ASSERT_TRUE(link_.send(
        {0x05, 0x02, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(data.size()), 0x12}));
  }

  platform::VirtualClock clock_;
  SimHidBackend backend_{clock_};
  SimMouse& mouse_;
  SimLink link_;
};

TEST_P(SimProtocol, ExposesTheInterfacesOfItsGeneration) {
  const auto interfaces = backend_.enumerate();
  if (long64()) {
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].featureReportLength, 0);
    EXPECT_NE(interfaces[0].path.find("&mi_00#"), std::string::npos);
    EXPECT_EQ(interfaces[1].usagePage, 0xFF18);
    EXPECT_EQ(interfaces[1].usage, 0x0001);
    EXPECT_EQ(interfaces[1].featureReportLength, 64);
    EXPECT_FALSE(interfaces[1].featureReportIdZero);
    EXPECT_NE(interfaces[1].path.find("&mi_01#"), std::string::npos);
  } else {
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].usagePage, 0x0001);
    EXPECT_EQ(interfaces[0].usage, 0x0002);
    EXPECT_EQ(interfaces[0].featureReportLength, 9);
    EXPECT_TRUE(interfaces[0].featureReportIdZero);
    EXPECT_NE(interfaces[0].path.find("&mi_00#"), std::string::npos);
    // The state and event reports travel on a vendor collection of a second interface.
    EXPECT_EQ(interfaces[1].usagePage, 0xFF23);
    EXPECT_EQ(interfaces[1].usage, 0x0001);
    EXPECT_EQ(interfaces[1].featureReportLength, 0);
    EXPECT_NE(interfaces[1].path.find("&mi_01#"), std::string::npos);
  }
  EXPECT_EQ(interfaces[0].containerId, interfaces[1].containerId);
  EXPECT_EQ(mouse_.inputPath(), interfaces[1].path);
  const auto& feature = mouse_.featureInterface();
  EXPECT_EQ(feature.vendorId, 0x5A17);
  EXPECT_EQ(feature.productId, GetParam().productId);
  char pid[16];
  std::snprintf(pid, sizeof pid, "pid_%04x", GetParam().productId);
  EXPECT_EQ(feature.path.rfind("\\\\?\\hid#vid_5a17&" + std::string(pid), 0), 0u) << feature.path;
  EXPECT_TRUE(backend_.open(feature.path) != nullptr);
}

TEST_P(SimProtocol, IdentityStringsCarryTheModel) {
  const auto& m = GetParam();
  const auto identity = link_.device().indexedString(199, 510);
  ASSERT_TRUE(identity.has_value());
  ASSERT_GE(identity->size(), 11u);
  const auto& s = *identity;
  if (long64()) {
    EXPECT_EQ(std::string(s.begin() + 2, s.begin() + 4), "AG");
    EXPECT_EQ(s[4], m.protocolRevision);
    EXPECT_EQ(s[5], m.firmwareVersion);
    EXPECT_EQ(s[6], m.modelType);
    EXPECT_EQ(s[8], 3);
    EXPECT_EQ(s[9], m.firmwareVariant);
    EXPECT_EQ(s[10], m.maxDpiStep);
    EXPECT_FALSE(link_.device().indexedString(198, 510).has_value());
  } else {
    EXPECT_EQ(std::string(s.begin() + 2, s.begin() + 5), "VUV");
    EXPECT_EQ(s[5], m.firmwareVersion);
    const auto info = link_.device().indexedString(198, 510);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->at(1), 3);
  }
  EXPECT_EQ(link_.device().indexedString(199, 4)->size(), 4u);
}

TEST_P(SimProtocol, StatusReplyCarriesModelSelectionAndState) {
  const auto& m = GetParam();
  mouse_.setLevel(2);
  mouse_.setProfile(1);
  if (long64()) {
    const auto reply = link_.ask({});
    ASSERT_EQ(reply.size(), 64u);
    EXPECT_EQ(reply[0], 1);
    EXPECT_EQ(reply[1] & 0x3F, 0);
    EXPECT_EQ(reply[6], 0);
    EXPECT_EQ(reply[8] & 7, 2);
    EXPECT_EQ(reply[9], 1);
    EXPECT_EQ(reply[10] & 0x40, 0);
    uint8_t sum = 0;
    for (size_t k = 1; k < 63; ++k) sum ^= reply[k];
    EXPECT_EQ(reply[63], sum);
  } else {
    const auto reply = link_.ask({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12});
    ASSERT_EQ(reply.size(), 9u);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(reply[1] & 0x3F, 0);
    EXPECT_EQ(reply[6], m.modelType);
    EXPECT_EQ(reply[7], 0);
    EXPECT_EQ(reply[8], m.maxDpiStep);
    const auto state = link_.ask({0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12});
    EXPECT_EQ(state[2], 2);
    EXPECT_EQ(state[7], 1);
  }
}

TEST_P(SimProtocol, SelectionIsEchoedInStatusAndStateReports) {
  for (uint8_t v : {uint8_t{13}, uint8_t{0}}) {
    if (long64()) {
      ASSERT_TRUE(link_.send({0x00, 0x01, 0x12, v}));
      EXPECT_EQ(link_.ask({0x00, 0x00, 0x00, v}).at(6), v);
    } else {
      ASSERT_TRUE(link_.send({0x00, 0x01, v, 0x00, 0x00, 0x00, 0x12}));
      EXPECT_EQ(link_.ask({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12}).at(7), v);
    }
    const auto report = mouse_.stateReport();
    EXPECT_EQ(report[report.size() - 2], v);
  }
}

TEST_P(SimProtocol, FactoryTableAndCountsMatchTheModel) {
  const auto& m = GetParam();
  const auto table = mouse_.factoryTable();
  std::array<uint8_t, 256> read{};
  if (long64()) {
    // Table reads need the table opened first.
    EXPECT_EQ(link_.ask({0x01, 0x00, 0x01, 0x00}).at(1) & 0x3F, 0x3D);
    ASSERT_TRUE(link_.send({0x01, 0x06, 0x02, 0x02}));
    for (uint8_t j : {0, 30, 60, 90, 120}) {
      const auto reply = link_.ask({0x01, 0x00, 0x01, j});
      for (size_t k = 0; k < 60 && 2u * j + k < 256; ++k) read[2u * j + k] = reply.at(2 + k);
    }
    EXPECT_EQ(read, table);
    EXPECT_EQ(table[12], m.profileCount);
    EXPECT_EQ(table[13], m.levelCount);
  } else {
    const auto counts = link_.ask({0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x12});
    EXPECT_EQ(counts.at(2), m.profileCount);
    EXPECT_EQ(counts.at(3), m.levelCount);
    const auto info = link_.ask({0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x12});
    EXPECT_EQ(info.at(6), 3);
    EXPECT_EQ(info.at(7), m.firmwareVariant);
    for (uint8_t i = 0; i < 16; ++i) {
      const auto reply = link_.ask({0x00, 0x02, 0x04, i, 0x00, 0x00, 0x12});
      for (size_t k = 0; k < 4; ++k) EXPECT_EQ(reply.at(2 + k), table[72 + 4 * i + k]) << int(i);
    }
    EXPECT_EQ(link_.ask({0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x12}).at(1) & 0x3F, 0);
    EXPECT_TRUE(mouse_.live().probeFinished);
  }
  const auto buttons = m.factoryButtons;
  for (size_t b = 0; b < buttons.size(); ++b) {
    EXPECT_EQ(table[72 + 4 * b], buttons[b].function);
    EXPECT_EQ(table[75 + 4 * b], buttons[b].p3);
  }
}

TEST_P(SimProtocol, ReadsAndWritesMemory) {
  const auto image = mouse_.memory();
  const auto head = readMemory(0, 200);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));

  const uint32_t at = long64() ? 0x500 : 0x480;
  std::vector<uint8_t> data(32);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(0xA0 + i);
  writeBlock(at, data);
  EXPECT_EQ(readMemory(at, 32), data);
  // A short block writes only its length.
  writeBlock(at, {1, 2, 3, 4, 5, 6, 7, 8});
  auto expected = data;
  std::copy_n(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}.begin(), 8, expected.begin());
  EXPECT_EQ(readMemory(at, 32), expected);
  EXPECT_EQ(mouse_.counts().malformed, 0u);
  EXPECT_EQ(mouse_.counts().rejected, 0u);

  if (!long64()) {
    ASSERT_TRUE(link_.send({0x05, 0x01, uint8_t(at), uint8_t(at >> 8), 0x00, 0x5A, 0x12}));
    EXPECT_EQ(mouse_.peek(at), 0x5A);
  }
}

TEST_P(SimProtocol, MalformedRequestsAreIgnoredAndCounted) {
  const auto before = mouse_.memory();
  std::vector<uint8_t> bad;
  if (long64()) {
    bad = test::frame(link_.info(), {0x01, 0x03, 0x00, 0x05, 0x01, 0xEE});
    bad[63] ^= 0x01;
  } else {
    bad = test::frame(link_.info(), {0x05, 0x01, 0x00, 0x05, 0x00, 0xEE, 0x12});
    bad[8] ^= 0x01;
  }
  EXPECT_TRUE(link_.device().setFeature(bad));
  EXPECT_EQ(link_.read().at(1) & 0x3F, 0x3F);
  EXPECT_EQ(mouse_.memory(), before);
  EXPECT_EQ(mouse_.counts().malformed, 1u);

  // A report of the wrong length or ID is refused by the transfer itself.
  std::vector<uint8_t> shortReport(bad.begin(), bad.begin() + 5);
  EXPECT_FALSE(link_.device().setFeature(shortReport));
  bad[0] ^= 1;
  EXPECT_FALSE(link_.device().setFeature(bad));
  EXPECT_EQ(mouse_.counts().malformed, 3u);

  // An unknown command with a good checksum is answered as unknown.
  const auto unknown = long64() ? link_.ask({0x7E}) : link_.ask({0x7E, 0, 0, 0, 0, 0, 0x12});
  EXPECT_EQ(unknown.at(1) & 0x3F, 0x3E);
  EXPECT_EQ(mouse_.counts().rejected, 1u);
}

TEST_P(SimProtocol, LiveCommandsChangeTheStateInEffect) {
  if (long64()) {
    link_.send({0x01, 0x07, 0x00, 0x03});
    link_.send({0x01, 0x07, 0x01, 55, 66});
    link_.send({0x01, 0x07, 0x02, 0x04});
    link_.send({0x01, 0x07, 0x03, 0x02, 0x34, 0x12, 0x00, 0x00, 0x12});
  } else {
    link_.send({0x04, 0x02, 0x03, 0x00, 0x00, 0x00, 0x12});
    link_.send({0x04, 0x01, 0x03, 55, 66, 0x00, 0x12});
    link_.send({0x04, 0x03, 0x04, 0x00, 0x00, 0x00, 0x12});
    link_.send({0x04, 0x08, 0x34, 0x12, 0x00, 0x00, 0x12});
  }
  const auto live = mouse_.live();
  EXPECT_EQ(live.level, 3);
  EXPECT_EQ(live.levels[3][0], 55);
  EXPECT_EQ(live.levels[3][1], 66);
  EXPECT_EQ(live.profile, 4);
  EXPECT_EQ(live.lift, 0x1234);
  // Out-of-range values are refused.
  const auto refused = long64() ? link_.ask({0x01, 0x07, 0x02, 0x05}) : link_.ask({0x04, 0x03, 0x05, 0, 0, 0, 0x12});
  EXPECT_EQ(refused.at(1) & 0x3F, 0x3C);
  EXPECT_EQ(mouse_.live().profile, 4);
}

TEST_P(SimProtocol, ApplyConfigurationLoadsWrittenValuesAndClearsTheUnappliedFlag) {
  const MemoryLayout& m = layoutOf(GetParam().kind);
  writeBlock(m.controlByte, {0x31});
  writeBlock(m.levels, {77, 78});
  EXPECT_NE(mouse_.live().control, 0x31);
  const auto status = long64() ? link_.ask({}) : link_.ask({0, 0, 0, 0, 0, 0, 0x12});
  EXPECT_EQ(status.at(1) & 0x40, 0x40);
  if (long64()) {
    link_.send({0x01, 0x04, 0x00});
  } else {
    link_.send({0x08, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x12});
  }
  link_.waitReply();
  EXPECT_EQ(mouse_.live().control, 0x31);
  EXPECT_EQ(mouse_.live().levels[0][0], 77);
  EXPECT_EQ(mouse_.live().levels[0][1], 78);
  EXPECT_EQ(link_.read().at(1) & 0x40, 0);
}

TEST_P(SimProtocol, LiftCalibrationKeepsOrRevertsTheReading) {
  const MemoryLayout& m = layoutOf(GetParam().kind);
  const uint16_t before = mouse_.live().lift;
  auto begin = [&] { long64() ? link_.send({0x01, 0x07, 0x03, 0x01}) : link_.send({0x04, 0x06, 0, 0, 0, 0, 0x12}); };
  begin();
  EXPECT_TRUE(mouse_.live().calibrating);
  mouse_.liftReading(0x1277);
  EXPECT_EQ(mouse_.live().lift, 0x1277);
  if (long64()) {
    link_.send({0x01, 0x07, 0x03, 0x00, 0x00});  // keep = 0: back to the old value
    EXPECT_EQ(mouse_.live().lift, before);
    begin();
    mouse_.liftReading(0x1266);
    link_.send({0x01, 0x07, 0x03, 0x00, 0x01});
  } else {
    mouse_.liftReading(0x1266);
    link_.send({0x04, 0x07, 0, 0, 0, 0, 0x12});
  }
  EXPECT_FALSE(mouse_.live().calibrating);
  EXPECT_EQ(mouse_.live().lift, 0x1266);
  EXPECT_EQ(mouse_.peek(m.lift) | mouse_.peek(m.lift + 1) << 8, 0x1266);
}

TEST_P(SimProtocol, ModeRequestSetsTheModeBit) {
  if (!long64()) GTEST_SKIP() << "the mode bit exists on long64 devices only";
  EXPECT_EQ(link_.ask({}).at(10) & 0x40, 0);
  ASSERT_TRUE(link_.send({0x00, 0x12, 0x12}));
  EXPECT_EQ(link_.ask({}).at(10) & 0x40, 0x40);
  ASSERT_TRUE(link_.send({0x00, 0x12, 0x12}));
  EXPECT_EQ(link_.ask({}).at(10) & 0x40, 0x40);
  mouse_.setModeBit(false);
  EXPECT_EQ(link_.ask({}).at(10) & 0x40, 0);
  mouse_.setModeBit(true);
  backend_.unplug(0);
  backend_.replug(0);
  SimLink again(backend_, mouse_.path());
  EXPECT_EQ(again.ask({}).at(10) & 0x40, 0);
}

INSTANTIATE_TEST_SUITE_P(AllModels, SimProtocol, allSimModels(), SimModelName{});

}  // namespace
}  // namespace qkal::sim
