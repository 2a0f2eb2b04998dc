// Framing of both generations and the exact bytes of the requests.
#include <gtest/gtest.h>

#include <map>

#include "base/Hex.h"
#include "device/Framing.h"
#include "device/Requests.h"

namespace qkal::device {
namespace {

std::string framed(Request r) {
  EXPECT_TRUE(frameRequest(r.report.bytes()));
  return toHex(r.report.bytes());
}

TEST(Framing, Short9SetsReportIdZeroAndXorOfBytes1To7) {
  Report r(Generation::Short9);
  r.put(0, {0x55, 0x05, 0x00, 0x34, 0x12, 0x00, 0x00, 0x12, 0xEE});
  ASSERT_TRUE(frameRequest(r.bytes()));
  EXPECT_EQ(toHex(r.bytes()), "00 05 00 34 12 00 00 12 31");
}

TEST(Framing, Short9StagingPacketKeepsItsDataInByte8) {
  Report r(Generation::Short9);
  r.put(0, {0x55, 0x09, 0x06, 1, 2, 3, 4, 5, 0xEE});
  ASSERT_TRUE(frameRequest(r.bytes()));
  EXPECT_EQ(toHex(r.bytes()), "00 09 06 01 02 03 04 05 ee");
}

TEST(Framing, Long64SetsReportIdOneAndXorOfBytes1To62) {
  Report r(Generation::Long64);
  r[0] = 0x77;
  r[1] = 0x01;
  r[5] = 0x10;
  r[62] = 0x80;
  r[63] = 0x33;
  ASSERT_TRUE(frameRequest(r.bytes()));
  EXPECT_EQ(r[0], 0x01);
  EXPECT_EQ(r[63], 0x01 ^ 0x10 ^ 0x80);
}

TEST(Framing, RefusesOtherLengths) {
  std::vector<uint8_t> odd(10, 0xAA);
  EXPECT_FALSE(frameRequest(odd));
  EXPECT_EQ(odd, std::vector<uint8_t>(10, 0xAA));
}

TEST(Requests, Short9GoldenBytes) {
  struct Case {
    const char* name;
    Request request;
    const char* bytes;
    int waitMs;
  } cases[] = {
      {"status", requests::statusQuery(Generation::Short9), "00 00 00 00 00 00 00 12 12", 15},
      {"info", requests::infoQuery(30), "00 00 02 00 00 00 00 12 10", 30},
      {"factory entry 5", requests::factoryEntry(5), "00 00 02 04 05 00 00 12 11", 0},
      {"probe finish", requests::probeFinish(), "00 01 01 01 00 00 00 12 13", 5},
      {"read 0x1234", requests::readMemory(Generation::Short9, 0x1234), "00 05 00 34 12 00 00 12 31", 0},
      {"read 0x012345", requests::readMemory(Generation::Short9, 0x012345), "00 05 00 45 23 01 00 12 70", 0},
      {"commit", requests::short9Commit(0x10, 8), "00 05 02 10 00 00 08 12 0d", 10},
      {"write byte", requests::short9WriteByte(0x31, 0xAB), "00 05 01 31 00 00 ab 12 8c", kNoReply},
      {"select 13", requests::selectSet(Generation::Short9, 13), "00 00 01 0d 00 00 00 12 1e", 5},
      {"select poll", requests::selectPoll(Generation::Short9, 13), "00 00 00 00 00 00 00 12 12", 15},
      {"read state", requests::short9ReadState(), "00 04 00 00 00 00 00 12 16", 10},
      {"read counts", requests::short9ReadCounts(), "00 00 02 01 00 00 00 12 11", 10},
      {"set level 3", requests::setLevel(Generation::Short9, 3), "00 04 02 03 00 00 00 12 17", 10},
      {"set profile 2", requests::setProfile(Generation::Short9, 2), "00 04 03 02 00 00 00 12 17", kNoReply},
      {"apply level values", requests::applyLevelValues(Generation::Short9, 1, 20, 40), "00 04 01 01 14 28 00 12 2a",
       kNoReply},
      {"apply configuration", requests::applyConfiguration(Generation::Short9), "00 08 00 00 00 00 0c 12 16", 10},
      {"set lift", requests::setLiftValue(Generation::Short9, 0x12DC), "00 04 08 dc 12 00 00 12 d0", 10},
      {"begin lift", requests::beginLiftCalibration(Generation::Short9), "00 04 06 00 00 00 00 12 10", 10},
      {"end lift keep 0", requests::endLiftCalibration(Generation::Short9, 0), "00 04 07 00 00 00 00 12 11", 10},
      {"end lift keep 1", requests::endLiftCalibration(Generation::Short9, 1), "00 04 07 00 00 00 00 12 11", 10},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.request.waitMs, c.waitMs) << c.name;
    EXPECT_EQ(framed(c.request), c.bytes) << c.name;
  }
}

TEST(Requests, Long64GoldenBytes) {
  struct Case {
    const char* name;
    Request request;
    std::map<size_t, uint8_t> nonZero;  // every other byte is 0
    int waitMs;
  } cases[] = {
      {"status", requests::statusQuery(Generation::Long64), {{0, 1}}, 10},
      {"mode request", requests::modeRequest(), {{0, 1}, {2, 0x12}, {3, 0x12}}, 0},
      {"table open", requests::tableOpen(), {{0, 1}, {1, 1}, {2, 6}, {3, 2}, {4, 2}, {63, 0x07}}, 0},
      {"table read 30", requests::tableRead(30), {{0, 1}, {1, 1}, {3, 1}, {4, 30}, {63, 30}}, 0},
      {"read 0x1234",
       requests::readMemory(Generation::Long64, 0x1234),
       {{0, 1}, {1, 1}, {4, 0x34}, {5, 0x12}, {63, 0x27}},
       0},
      {"select set 13",
       requests::selectSet(Generation::Long64, 13),
       {{0, 1}, {2, 1}, {3, 0x12}, {4, 13}, {63, 0x1e}},
       kNoReply},
      {"select poll 13", requests::selectPoll(Generation::Long64, 13), {{0, 1}, {4, 13}, {63, 13}}, 5},
      {"set level 2", requests::setLevel(Generation::Long64, 2), {{0, 1}, {1, 1}, {2, 7}, {4, 2}, {63, 4}}, kNoReply},
      {"set profile 3",
       requests::setProfile(Generation::Long64, 3),
       {{0, 1}, {1, 1}, {2, 7}, {3, 2}, {4, 3}, {63, 7}},
       kNoReply},
      {"apply level values",
       requests::applyLevelValues(Generation::Long64, 1, 20, 40),
       {{0, 1}, {1, 1}, {2, 7}, {3, 1}, {4, 20}, {5, 40}, {63, 0x01 ^ 0x07 ^ 0x01 ^ 20 ^ 40}},
       kNoReply},
      {"apply configuration",
       requests::applyConfiguration(Generation::Long64),
       {{0, 1}, {1, 1}, {2, 4}, {63, 5}},
       kNoReply},
      {"set lift",
       requests::setLiftValue(Generation::Long64, 0x12F5),
       {{0, 1}, {1, 1}, {2, 7}, {3, 3}, {4, 2}, {5, 0xF5}, {6, 0x12}, {9, 0x12}, {63, 0xf2}},
       10},
      {"begin lift",
       requests::beginLiftCalibration(Generation::Long64),
       {{0, 1}, {1, 1}, {2, 7}, {3, 3}, {4, 1}, {63, 4}},
       10},
      {"end lift keep 1",
       requests::endLiftCalibration(Generation::Long64, 1),
       {{0, 1}, {1, 1}, {2, 7}, {3, 3}, {5, 1}, {63, 4}},
       10},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.request.waitMs, c.waitMs) << c.name;
    ASSERT_TRUE(frameRequest(c.request.report.bytes()));
    ASSERT_EQ(c.request.report.size(), 64u);
    for (size_t i = 0; i < 64; ++i) {
      auto it = c.nonZero.find(i);
      EXPECT_EQ(c.request.report[i], it == c.nonZero.end() ? 0 : it->second) << c.name << " byte " << i;
    }
  }
}

TEST(Requests, Long64BlockWriteCarriesDataFromByte6) {
  const uint8_t data[3] = {0xA1, 0xB2, 0xC3};
  Request r = requests::long64WriteBlock(0x0123, data);
  EXPECT_EQ(r.waitMs, kNoReply);
  ASSERT_TRUE(frameRequest(r.report.bytes()));
  EXPECT_EQ(toHex(r.report.bytes().first(10)), "01 01 03 23 01 03 a1 b2 c3 00");
  EXPECT_EQ(r.report[63], 0x01 ^ 0x03 ^ 0x23 ^ 0x01 ^ 0x03 ^ 0xA1 ^ 0xB2 ^ 0xC3);
}

TEST(Requests, Short9StagingOfEightBytesReusesTheFirstPacketsTail) {
  const uint8_t data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  auto packets = requests::short9Staging(data);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(toHex(packets[0].bytes()), "00 09 00 11 22 33 44 55 66");
  EXPECT_EQ(toHex(packets[1].bytes()), "00 09 06 77 88 33 44 55 66");
  const uint8_t three[3] = {1, 2, 3};
  auto single = requests::short9Staging(three);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(toHex(single[0].bytes()), "00 09 00 01 02 03 00 00 00");
}

}  // namespace
}  // namespace qkal::device
